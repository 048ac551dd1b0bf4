/*
 * Tests copying of templates and scene objects: where a copy is placed, when its behaviours wake
 * and where its references lead. Templates are written as files in SetUp, copies are made by
 * Instantiate or by loading a scene, and the tests compare pointers, the hook calls gathered in
 * HookSpy::calls and the log. A reference inside the copied tree has to lead into the copy, while
 * one that leaves the tree keeps its target. The later tests nest templates, override parts of an
 * instance and use ids such as "10/3" that reach inside one.
 */
#include "engine/data/AssetDatabase.h"
#include "engine/data/DataTestTypes.h"
#include "engine/data/Instantiate.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

// Turning and scaling leave rounding errors in the floats, so positions are compared by their
// distance and not for equality.
bool Near(Vec3 a, Vec3 b) {
  return glm::length(a - b) < 1e-4f;
}

// Same rotation (q and -q are the same turn).
bool SameTurn(Quat a, Quat b) {
  // For unit quaternions the dot product is the cosine of half the angle between them, so this
  // limit lets about half a degree pass. std::abs makes q and -q equal.
  return std::abs(glm::dot(a, b)) > 1.0f - 1e-5f;
}

// "Pair": a root whose Linker points at the root itself and into its child, plus a spy that the
// template keeps disabled.
constexpr const char* kPair = R"({"root": {"id": 1, "name": "Pair",
    "components": [
      {"type": "Linker", "id": 2, "fields": {"object": 3, "transform": 1, "receiver": 4,
          "many": [1, 3], "onClick": [{"target": 4, "method": "Click"}]}},
      {"type": "HookSpy", "id": 5, "enabled": false}],
    "children": [{"id": 3, "name": "Partner", "position": [0, 1, 0],
                  "components": [{"type": "Receiver", "id": 4}]}]}})";

class InstantiateTest : public EngineTest {
 protected:
  void SetUp() override {
    RegisterDataTestTypes();
    WriteAsset("templates/Pair.json", kPair);
  }

  // The name must be that of a template that loads, since the root is dereferenced in any case.
  // EXPECT_NE is used because ASSERT_NE works only in functions returning void.
  const SceneObject& TemplateRoot(const char* name) {
    const TemplateAsset* asset = AssetDatabase::Current().GetTemplate(name);
    EXPECT_NE(asset, nullptr);
    return *asset->root;
  }

  // Checks that every reference of a copy of "Pair" points into that copy.
  static void ExpectSelfContained(SceneObject& copy) {
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    const Linker* linker = copy.GetComponent<Linker>();
    ASSERT_NE(linker, nullptr);
    ASSERT_EQ(copy.GetTransform().ChildCount(), 1u);
    SceneObject& partner = copy.GetTransform().GetChild(0)->GetObject();
    // In kPair, 3 is the partner object, 1 the root and 4 the partner's Receiver. Pointers are
    // compared because names and values are the same in the template and in every copy.
    EXPECT_EQ(linker->object.Get(), &partner);
    EXPECT_EQ(linker->transform.Get(), &copy.GetTransform());
    EXPECT_EQ(linker->receiver.Get(), partner.GetComponent<Receiver>());
    ASSERT_EQ(linker->many.size(), 2u);
    // Id 1 gave a Transform above and gives the object here: the type of the field decides what an
    // object's id turns into.
    EXPECT_EQ(linker->many[0].Get(), &copy);
    EXPECT_EQ(linker->many[1].Get(), &partner);
    ASSERT_EQ(linker->onClick.calls.size(), 1u);
    // Targets of event calls are references too and have to be moved to the copy like the fields.
    EXPECT_EQ(linker->onClick.calls[0].target.Get(), partner.GetComponent<Receiver>());
  }
};

TEST_F(InstantiateTest, EachCopysReferencesPointIntoThatCopy) {
  // Both copies exist before either is checked, so a reference that leads into the wrong one is
  // noticed.
  SceneObject* first = Instantiate(TemplateRef{"Pair"}, Vec3(0), Quat(1, 0, 0, 0));
  SceneObject* second = Instantiate(TemplateRef{"Pair"}, Vec3(5, 0, 0), Quat(1, 0, 0, 0));
  ASSERT_TRUE(first && second);
  ASSERT_NE(first, second);
  ExpectSelfContained(*first);
  ExpectSelfContained(*second);

  first->GetComponent<Linker>()->onClick.Invoke();
  Receiver& firstPartner = *first->GetTransform().GetChild(0)->GetObject().GetComponent<Receiver>();
  Receiver& secondPartner =
      *second->GetTransform().GetChild(0)->GetObject().GetComponent<Receiver>();
  const SceneObject& original = TemplateRoot("Pair");
  EXPECT_EQ(firstPartner.clicks, 1);
  EXPECT_EQ(secondPartner.clicks, 0);
  // The template's own Receiver must stay at 0 as well: a call still bound to the original would
  // be counted there and reach no copy.
  EXPECT_EQ(original.GetTransform().GetChild(0)->GetObject().GetComponent<Receiver>()->clicks, 0);
}

TEST_F(InstantiateTest, InstancesInASceneFileReferToTheirOwnCopies) {
  // The scene's ids 1 and 2 are also used inside Pair, for its root and its Linker. They do not
  // clash, because ids inside an instance are apart from those of the file that holds it.
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [
      {"id": 1, "template": "Pair", "name": "One"}, {"id": 2, "template": "Pair", "name": "Two"}]})"));
  SceneObject* one = GetScene().Find("One");
  SceneObject* two = GetScene().Find("Two");
  ASSERT_TRUE(one && two);
  ExpectSelfContained(*one);
  ExpectSelfContained(*two);
  // Two instances of two objects each; the template they come from is not counted.
  EXPECT_EQ(GetScene().ObjectCount(), 4u);
}

TEST_F(InstantiateTest, CopyIsPlacedAtTheWorldPositionAndRotationUnderTheParent) {
  SceneObject& parent = Create("Parent");
  parent.GetTransform().SetLocalPosition(Vec3(10, 0, 0));
  parent.GetTransform().SetLocalRotation(EulerDegrees(Vec3(0, 90, 0)));
  parent.GetTransform().SetLocalScale(Vec3(2));
  // Under a parent that is moved, turned and scaled, world and local values differ. The offset
  // from the parent is (0, 3, 5); turned back by 90° and halved it gives the local position (-2.5,
  // 1.5, 0). A copy that took the world values as local ones would end up elsewhere.
  const Vec3 where(10, 3, 5);
  const Quat turn = EulerDegrees(Vec3(30, 45, 0));

  SceneObject* copy = Instantiate(TemplateRef{"Pair"}, where, turn, &parent.GetTransform());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetTransform().Parent(), &parent.GetTransform());
  EXPECT_TRUE(Near(copy->GetTransform().Position(), where));
  EXPECT_TRUE(SameTurn(copy->GetTransform().Rotation(), turn));
  EXPECT_TRUE(copy->IsInScene());

  // Without a parent the copy becomes a root, where world and local placement are the same.
  SceneObject* loose = Instantiate(TemplateRef{"Pair"}, where, turn);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->GetTransform().Parent(), nullptr);
  EXPECT_TRUE(Near(loose->GetTransform().Position(), where));
  EXPECT_TRUE(SameTurn(loose->GetTransform().Rotation(), turn));
  // The child keeps its local placement under the copy.
  const Transform& partner = *loose->GetTransform().GetChild(0);
  // The partner's local (0, 1, 0) turns with the root before it is added. Nothing scales it, as
  // neither the template nor the call gives a scale.
  EXPECT_TRUE(Near(partner.Position(), where + turn * Vec3(0, 1, 0)));
}

TEST_F(InstantiateTest, CopiesWakeWhenInstancedAndStartNextFrame) {
  // No step has run when the calls are compared: creating and enabling happen within Instantiate,
  // the root before its child.
  SceneObject* copy = Instantiate(TemplateRef{"Pair"}, Vec3(0), Quat(1, 0, 0, 0));
  ASSERT_NE(copy, nullptr);
  // The root's spy is disabled in the template: it is created with its object but not enabled.
  EXPECT_EQ(*HookSpy::calls,
            (std::vector<std::string>{"Pair.OnCreate", "Partner.OnCreate", "Partner.OnEnable"}));
  Step();
  ASSERT_GE(HookSpy::calls->size(), 4u);
  // Three calls came before the step, so index 3 is the first one it made. The disabled spy on the
  // root does not start ahead of the partner.
  EXPECT_EQ(HookSpy::calls->at(3), "Partner.OnStart");
}

TEST_F(InstantiateTest, ACopyUnderAnInactiveParentSleepsUntilTheParentWakes) {
  SceneObject& parent = Create("Parent");
  parent.SetActive(false);
  SceneObject* copy =
      Instantiate(TemplateRef{"Pair"}, Vec3(0), Quat(1, 0, 0, 0), &parent.GetTransform());
  ASSERT_NE(copy, nullptr);
  Step();
  // Not even OnCreate has run: below an inactive parent it waits, although the copy itself exists.
  EXPECT_TRUE(HookSpy::calls->empty());
  // The partner exists too, but Find passes over objects that are inactive in the hierarchy.
  EXPECT_EQ(GetScene().Find("Partner"), nullptr);
  parent.SetActive(true);
  // Waking needs no step: SetActive makes the waiting calls itself, in the same order as for a
  // copy that starts out active.
  EXPECT_EQ(*HookSpy::calls,
            (std::vector<std::string>{"Pair.OnCreate", "Partner.OnCreate", "Partner.OnEnable"}));
}

TEST_F(InstantiateTest, AnInactiveTemplateRootGivesInactiveCopies) {
  WriteAsset("templates/Sleeper.json", R"({"root": {"name": "Sleeper", "active": false,
      "components": [{"type": "HookSpy"}]}})");
  SceneObject* copy = Instantiate(TemplateRef{"Sleeper"}, Vec3(0), Quat(1, 0, 0, 0));
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->ActiveSelf());
  Step();
  EXPECT_TRUE(HookSpy::calls->empty());
  // An inactive object still counts as part of the scene.
  EXPECT_EQ(GetScene().ObjectCount(), 1u);
  copy->SetActive(true);
  // OnCreate was put off until now and runs just before OnEnable.
  EXPECT_EQ(*HookSpy::calls, (std::vector<std::string>{"Sleeper.OnCreate", "Sleeper.OnEnable"}));
}

TEST_F(InstantiateTest, ComponentsAddedToAnInstanceInTheSceneReachInsideIt) {
  // Components listed on an instance are added to those of its template. "10/3" is id 3 inside
  // instance 10, here the partner, "10/4" its Receiver, and a plain 10 the root of the instance.
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [{"id": 10, "template": "Pair", "components": [
      {"type": "Linker", "id": 20, "fields": {"object": "10/3", "receiver": "10/4",
                                              "transform": 10}}]}]})"));
  SceneObject* pair = GetScene().Find("Pair");
  ASSERT_NE(pair, nullptr);
  std::vector<Linker*> linkers;
  pair->GetComponents<Linker>(linkers);
  ASSERT_EQ(linkers.size(), 2u);
  SceneObject& partner = pair->GetTransform().GetChild(0)->GetObject();
  // Index 0 is the Linker from the template and index 1 the one added by the scene, so the
  // components of the template come first.
  EXPECT_EQ(linkers[1]->object.Get(), &partner);
  EXPECT_EQ(linkers[1]->receiver.Get(), partner.GetComponent<Receiver>());
  EXPECT_EQ(linkers[1]->transform.Get(), &pair->GetTransform());
}

TEST_F(InstantiateTest, ABehaviourDisabledInTheTemplateStaysDisabledInTheCopy) {
  SceneObject* copy = Instantiate(TemplateRef{"Pair"}, Vec3(0), Quat(1, 0, 0, 0));
  ASSERT_NE(copy, nullptr);
  // Two steps leave room for OnStart and OnFrame, so their absence means something.
  Step(2);
  std::vector<HookSpy*> spies;
  copy->GetComponents<HookSpy>(spies);
  ASSERT_EQ(spies.size(), 1u);  // Receiver is a HookSpy too, but lives on the child
  EXPECT_FALSE(spies[0]->IsEnabled());
  // The list also holds calls of the partner, and Pair.OnCreate is allowed, since a disabled
  // behaviour is still created with its object. Only the three hooks that need it enabled are
  // ruled out.
  for (const std::string& call : *HookSpy::calls) {
    EXPECT_NE(call, "Pair.OnEnable");
    EXPECT_NE(call, "Pair.OnStart");
    EXPECT_NE(call, "Pair.OnFrame");
  }
}

TEST_F(InstantiateTest, TheTemplateItselfNeverRunsAndIsNotInTheScene) {
  const SceneObject& original = TemplateRoot("Pair");
  EXPECT_TRUE(original.IsTemplate());
  EXPECT_FALSE(original.IsInScene());
  // The steps would start and run any spy that had been woken by loading the template.
  Step(3);
  EXPECT_TRUE(HookSpy::calls->empty());
  EXPECT_EQ(GetScene().Find("Pair"), nullptr);
  EXPECT_EQ(GetScene().Find("Partner"), nullptr);
  EXPECT_EQ(GetScene().ObjectCount(), 0u);

  Instantiate(TemplateRef{"Pair"}, Vec3(0), Quat(1, 0, 0, 0));
  // The copy of Pair and its partner; the template adds nothing to the count.
  EXPECT_EQ(GetScene().ObjectCount(), 2u);
  EXPECT_NE(GetScene().Find("Pair"), &original);
  // A template cannot be put into the scene as it is.
  GetScene().Attach(const_cast<SceneObject&>(original));
  // The count is unchanged, so Attach left the template out.
  EXPECT_EQ(GetScene().ObjectCount(), 2u);
}

TEST_F(InstantiateTest, ASceneObjectCanBeCopiedWithItsReferencesRemapped) {
  SceneObject* copy = Instantiate(TemplateRef{"Pair"}, Vec3(0), Quat(1, 0, 0, 0));
  ASSERT_NE(copy, nullptr);
  // The source here is an object in the scene whose references already lead into itself. They have
  // to be moved once more, or the new copy would point into the first one.
  SceneObject* again = Instantiate(*copy, Vec3(1, 2, 3), Quat(1, 0, 0, 0));
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again, copy);
  ExpectSelfContained(*again);
  EXPECT_TRUE(Near(again->GetTransform().Position(), Vec3(1, 2, 3)));
}

TEST_F(InstantiateTest, ReferencesOutsideTheCopiedTreeKeepTheirTarget) {
  // The list in "many" names the source itself and an object outside it, so a single field shows
  // both outcomes.
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [
      {"id": 1, "name": "Source", "components": [{"type": "Linker", "fields": {
          "object": 2, "many": [1, 2], "onClick": [{"target": 2, "method": "Click"}]}}]},
      {"id": 2, "name": "Outside", "components": [{"type": "Receiver"}]}]})"));
  SceneObject* source = GetScene().Find("Source");
  SceneObject* outside = GetScene().Find("Outside");
  ASSERT_TRUE(source && outside);
  SceneObject* copy = Instantiate(*source, Vec3(0), Quat(1, 0, 0, 0));
  ASSERT_NE(copy, nullptr);
  const Linker& linker = *copy->GetComponent<Linker>();
  EXPECT_EQ(linker.object.Get(), outside);
  ASSERT_EQ(linker.many.size(), 2u);
  // Id 1 was the source, the root of the copied tree, and so becomes the copy; the other entry
  // stays on Outside.
  EXPECT_EQ(linker.many[0].Get(), copy);
  EXPECT_EQ(linker.many[1].Get(), outside);
  linker.onClick.Invoke();
  // The copy's event still calls the one Receiver outside, which heard nothing before.
  EXPECT_EQ(outside->GetComponent<Receiver>()->clicks, 1);
}

TEST_F(InstantiateTest, AMissingTemplateIsLoggedAndGivesNothing) {
  EXPECT_EQ(Instantiate(TemplateRef{"Nowhere"}, Vec3(0), Quat(1, 0, 0, 0)), nullptr);
  EXPECT_EQ(GetScene().ObjectCount(), 0u);
  // Two messages are expected: one names the file that was not found, the other the call that
  // could not be carried out.
  EXPECT_TRUE(Log().Contains("templates/Nowhere.json: no such file"));
  EXPECT_TRUE(Log().Contains("cannot instantiate template 'Nowhere'"));
}

// --- nested templates -------------------------------------------------------------------------

// "Orb": a root with fields and a child with a spy. "Cluster": two Orbs, the left one
// overridden, and a Linker reaching into it.
constexpr const char* kOrb = R"({"root": {"id": 1, "name": "Orb",
    "components": [{"type": "AllFields", "id": 2, "fields": {"count": 1, "label": "inner"}}],
    "children": [{"id": 3, "name": "Glow", "components": [{"type": "HookSpy", "id": 4}]}]}})";
// An override's target is an id from Orb's own file: 2 is its AllFields and 3 its Glow. The
// Linker's "10/3" and "11/3" mean Glow inside the left and the right instance, though the children
// come after the Linker in the file.
constexpr const char* kCluster = R"({"root": {"id": 1, "name": "Cluster",
    "components": [{"type": "Linker", "id": 2, "fields": {"object": "10/3", "many": ["11/3"]}}],
    "children": [
      {"id": 10, "template": "Orb", "name": "Left", "position": [-1, 0, 0], "overrides": [
          {"target": 2, "fields": {"count": 5}},
          {"target": 3, "name": "LeftGlow", "active": false, "position": [0, 2, 0]}]},
      {"id": 11, "template": "Orb", "name": "Right", "position": [1, 0, 0]}]}})";

class NestedTemplateTest : public EngineTest {
 protected:
  void SetUp() override {
    RegisterDataTestTypes();
    WriteAsset("templates/Orb.json", kOrb);
    WriteAsset("templates/Cluster.json", kCluster);
  }
  // The index has to be below the number of children, since the result is dereferenced directly.
  static SceneObject& Child(SceneObject& object, size_t index) {
    return object.GetTransform().GetChild(index)->GetObject();
  }
};

TEST_F(NestedTemplateTest, ANestedInstanceTakesFieldAndObjectOverrides) {
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [{"id": 1, "template": "Cluster"}]})"));
  SceneObject* left = GetScene().Find("Left");
  SceneObject* right = GetScene().Find("Right");
  ASSERT_TRUE(left && right);
  EXPECT_EQ(left->GetComponent<AllFields>()->count, 5);
  // The override names only count, so the label keeps the value from Orb: fields are changed one
  // by one, not replaced as a set.
  EXPECT_EQ(left->GetComponent<AllFields>()->label, "inner");
  EXPECT_EQ(right->GetComponent<AllFields>()->count, 1);
  EXPECT_TRUE(Near(left->GetTransform().LocalPosition(), Vec3(-1, 0, 0)));
  // The glow is fetched by index because the override made it inactive, and Find does not return
  // inactive objects.
  SceneObject& leftGlow = Child(*left, 0);
  EXPECT_EQ(leftGlow.Name(), "LeftGlow");
  EXPECT_FALSE(leftGlow.ActiveSelf());
  EXPECT_TRUE(Near(leftGlow.GetTransform().LocalPosition(), Vec3(0, 2, 0)));
  EXPECT_EQ(Child(*right, 0).Name(), "Glow");
  EXPECT_TRUE(Child(*right, 0).ActiveSelf());
  // The inner template itself is untouched by the overrides.
  const TemplateAsset* orb = AssetDatabase::Current().GetTemplate("Orb");
  ASSERT_NE(orb, nullptr);
  // Checked after the scene is built: an override that wrote into the shared template would change
  // every later Orb.
  EXPECT_EQ(orb->root->GetComponent<AllFields>()->count, 1);
  EXPECT_EQ(orb->root->GetTransform().GetChild(0)->GetObject().Name(), "Glow");
  // Only the right glow's spy woke.
  EXPECT_EQ(*HookSpy::calls, (std::vector<std::string>{"Glow.OnCreate", "Glow.OnEnable"}));
}

TEST_F(NestedTemplateTest, PathIdsReachInsideInstancesFromTemplatesAndScenes) {
  // An id is read from left to right, one instance at a time: "1/10/3" goes from scene object 1,
  // the Cluster, to its instance 10, the left Orb, and there to id 3, the glow. The override
  // target "10/2" begins inside the Cluster, because it belongs to that instance.
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [
      {"id": 1, "template": "Cluster", "overrides": [{"target": "10/2", "fields": {"label": "deep"}}]},
      {"id": 20, "template": "Orb", "name": "Loose"},
      {"name": "Watcher", "components": [{"type": "Linker", "fields": {
          "object": "1/10/3", "transform": "20/3", "many": ["1/11", "1/10/2"]}}]}]})"));
  SceneObject* cluster = GetScene().Find("Cluster");
  SceneObject* left = GetScene().Find("Left");
  SceneObject* right = GetScene().Find("Right");
  SceneObject* loose = GetScene().Find("Loose");
  SceneObject* watcher = GetScene().Find("Watcher");
  ASSERT_TRUE(cluster && left && right && loose && watcher);
  EXPECT_EQ(left->GetComponent<AllFields>()->label, "deep");
  // Both layers hold: the Cluster's override set count to 5, and the scene's override of the same
  // component changed only the label.
  EXPECT_EQ(left->GetComponent<AllFields>()->count, 5);

  const Linker& inner = *cluster->GetComponent<Linker>();
  EXPECT_EQ(inner.object.Get(), &Child(*left, 0));
  ASSERT_EQ(inner.many.size(), 1u);
  EXPECT_EQ(inner.many[0].Get(), &Child(*right, 0));

  const Linker& outer = *watcher->GetComponent<Linker>();
  // The same glow that the Cluster's Linker calls "10/3": seen from the scene, the path has the
  // Cluster's own id in front.
  EXPECT_EQ(outer.object.Get(), &Child(*left, 0));
  EXPECT_EQ(outer.transform.Get(), &Child(*loose, 0).GetTransform());
  ASSERT_EQ(outer.many.size(), 2u);
  // "1/11" ends at an instance and gives its root object.
  EXPECT_EQ(outer.many[0].Get(), right);
  // "1/10/2" names a component, but the field holds objects, so it gives the object that carries
  // the component.
  EXPECT_EQ(outer.many[1].Get(), left);
}

// The expected text is looked for in the log as it stands, with no path put in front, so a case
// can name the scene file or a template file.
struct NestedFault {
  const char* scene;
  const char* expected;
};

TEST_F(NestedTemplateTest, BadInstancesAreRefused) {
  // Self contains itself directly, Ping only by way of Pong. Both have to end in an error, as
  // building them would go on without end.
  WriteAsset("templates/Self.json",
             R"({"root": {"id": 1, "name": "Self", "children": [{"template": "Self"}]}})");
  WriteAsset("templates/Ping.json",
             R"({"root": {"id": 1, "name": "Ping", "children": [{"template": "Pong"}]}})");
  WriteAsset("templates/Pong.json",
             R"({"root": {"id": 1, "name": "Pong", "children": [{"template": "Ping"}]}})");
  // Ghost and Phantom are both missing files; one case looks for the scene's message, the other
  // for the file's. In Orb, id 1 is an object, which takes no "fields", and id 2 a component,
  // which takes no "name". AllFields is a plain Component and not a Behaviour, so it has no
  // "enabled" either. In the last two cases "1/9" asks for an id that Orb lacks, and "1/1" tries
  // to reach into an object that is no instance.
  const NestedFault cases[] = {
      {R"({"objects": [{"template": "Self"}]})",
       "templates/Self.json: template 'Self' contains an instance of itself"},
      {R"({"objects": [{"template": "Ping"}]})",
       "templates/Ping.json: template 'Ping' contains an instance of itself"},
      {R"({"objects": [{"template": "Ghost"}]})",
       "scenes/Bad.json: /objects/0/template: template 'Ghost' could not be loaded"},
      {R"({"objects": [{"template": "Phantom"}]})", "templates/Phantom.json: no such file"},
      {R"({"objects": [{"template": "../scenes/Bad"}]})",
       "../scenes/Bad: not a valid template name"},
      {R"({"objects": [{"template": 3}]})",
       "scenes/Bad.json: /objects/0/template: expected a template name, found an integer"},
      {R"({"objects": [{"template": "Orb", "overrides": [{"target": 9, "name": "X"}]}]})",
       "/objects/0/overrides/0/target: template 'Orb' has no id 9"},
      {R"({"objects": [{"template": "Orb", "overrides": [{"name": "X"}]}]})",
       "/objects/0/overrides/0/target: expected the id of an object"},
      {R"({"objects": [{"template": "Orb", "overrides": {"target": 1}}]})",
       "/objects/0/overrides: expected an array, found an object"},
      {R"({"objects": [{"template": "Orb", "overrides": [{"target": 2, "name": "X"}]}]})",
       "/objects/0/overrides/0/name: unknown key 'name'"},
      {R"({"objects": [{"template": "Orb", "overrides": [{"target": 1, "fields": {}}]}]})",
       "/objects/0/overrides/0/fields: unknown key 'fields'"},
      {R"({"objects": [{"template": "Orb", "overrides": [{"target": 2, "fields": {"count": "x"}}]}]})",
       "/objects/0/overrides/0/fields/count: expected an integer, found a string"},
      {R"({"objects": [{"template": "Orb", "overrides": [{"target": 2, "fields": {"nope": 1}}]}]})",
       "/objects/0/overrides/0/fields/nope: 'AllFields' has no field 'nope'"},
      {R"({"objects": [{"template": "Orb", "overrides": [{"target": 2, "enabled": false}]}]})",
       "/objects/0/overrides/0/enabled: 'AllFields' cannot be disabled"},
      {R"({"objects": [{"id": 1, "template": "Orb"}, {"name": "W", "components": [
           {"type": "Linker", "fields": {"object": "1/9"}}]}]})",
       "/objects/1/components/0/fields/object: no object or component has id 1/9"},
      {R"({"objects": [{"id": 1, "name": "Plain"}, {"name": "W", "components": [
           {"type": "Linker", "fields": {"object": "1/1"}}]}]})",
       "/objects/1/components/0/fields/object: no object or component has id 1/1"},
  };
  for (const NestedFault& c : cases) {
    SCOPED_TRACE(c.scene);
    // Without this, a message from an earlier case could pass for the one expected here.
    Log().Clear();
    const size_t before = GetScene().ObjectCount();
    EXPECT_FALSE(LoadSceneJson(c.scene, "Bad"));
    // A refused load must not leave half-built objects behind, whatever was in the scene before.
    EXPECT_EQ(GetScene().ObjectCount(), before);
    EXPECT_TRUE(Log().Contains(c.expected));
  }
}

TEST_F(NestedTemplateTest, ARefusedTemplateIsReportedOnceAndThenCountsAsMissing) {
  WriteAsset("templates/Self.json",
             R"({"root": {"id": 1, "name": "Self", "children": [{"template": "Self"}]}})");
  EXPECT_EQ(AssetDatabase::Current().GetTemplate("Self"), nullptr);
  // The number of errors is taken after the first request, as one refusal may log several. What
  // matters is that the second request adds none.
  const size_t errors = Log().Count(LogLevel::Error);
  EXPECT_GT(errors, 0u);
  EXPECT_EQ(AssetDatabase::Current().GetTemplate("Self"), nullptr);
  // The refusal is remembered by name, so asking again gives null without a new report.
  EXPECT_EQ(Log().Count(LogLevel::Error), errors);
}

}  // namespace
}  // namespace sr::test
