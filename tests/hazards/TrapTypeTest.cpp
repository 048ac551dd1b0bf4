/*
 * Checks how TrapType gets its kind from scene data, how RecursiveFindTrap climbs from a transform
 * to the nearest kind, and that the shipped trap templates fit both. The data tests load small
 * scenes whose kind is an integer or a name, and the search tests build short parent chains by
 * hand. The template test takes each shipped trap through a full cycle in one scene: held still,
 * started by the broadcast, touched by a victim, then removed before the next one is made.
 */
#include "hazards/TrapType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/EnumNames.h"
#include "engine/data/Instantiate.h"
#include "game/GameController.h"
#include "hazards/HazardTestScene.h"

namespace spellrun {
namespace {

using sr::SceneObject;
using Kind = TrapType::Type;

class TrapTypeTest : public test::HazardTest {};

TEST_F(TrapTypeTest, TheKindIsGrinderUnlessDataSetsItsInteger) {
  struct Case {
    const char* fields;
    Kind expected;
  };
  // An integer without a matching name, such as 5, is kept as it is, whereas an unknown name is
  // refused in a later test.
  for (const Case& c : {Case{"{}", Kind::Grinder}, Case{R"({"type": 1})", Kind::RotatingSpikes},
                        Case{R"({"type": 2})", Kind::BigSpikeyWalls},
                        Case{R"({"type": 5})", static_cast<Kind>(5)}}) {
    SCOPED_TRACE(c.fields);
    StartRun();
    // The case text is pasted in as the value of "fields", so it has to be a complete JSON object,
    // even when it is empty.
    LoadScene(std::string(R"({"id": 10, "name": "Trap", "components": [{"type": "TrapType",
        "fields": )") +
              c.fields + "}]}");
    EXPECT_EQ(GetScene().Find("Trap")->GetComponent<TrapType>()->type, c.expected);
  }
}

TEST_F(TrapTypeTest, DataMayNameTheKind) {
  for (const Kind kind : {Kind::Grinder, Kind::RotatingSpikes, Kind::BigSpikeyWalls}) {
    // The name comes from the same enum name table that error messages and data rely on, so this
    // checks that a written name reads back as its own kind.
    const std::string name(sr::NameOf(kind));
    SCOPED_TRACE(name);
    StartRun();
    LoadScene(R"({"id": 10, "name": "Trap", "components": [{"type": "TrapType",
        "fields": {"type": ")" +
              name + R"("}}]})");
    EXPECT_EQ(GetScene().Find("Trap")->GetComponent<TrapType>()->type, kind);
  }
}

TEST_F(TrapTypeTest, AnUnknownKindNameIsAnErrorNamingFileAndPath) {
  EXPECT_FALSE(LoadSceneJson(R"({"objects": [{"id": 10, "name": "Trap", "components": [
      {"type": "TrapType", "fields": {"type": "Spikes"}}]}]})",
                             "BadTrap"));
  // The path counts from zero: first object, first component, field "type". On failure the last
  // log line is printed, and the guard is there because back() must not be called on an empty log.
  EXPECT_TRUE(
      Log().Contains("BadTrap.json: /objects/0/components/0/fields/type: unknown name "
                     "\"Spikes\"; expected one of Grinder, RotatingSpikes, BigSpikeyWalls"))
      << (Log().Lines().empty() ? "" : Log().Lines().back().text);
}

TEST_F(TrapTypeTest, RecursiveFindTrapTakesTheNearestKindOnTheWayUp) {
  SceneObject& top = Create("Root");
  SceneObject& middle = Create("Middle", &top.GetTransform());
  SceneObject& blade = Create("Blade", &middle.GetTransform());
  SceneObject& loose = Create("Loose");

  // With no TrapType up to the root the search ends in null, for a chain of three and for a lone
  // object alike.
  EXPECT_EQ(TrapType::RecursiveFindTrap(blade.GetTransform()), nullptr);
  EXPECT_EQ(TrapType::RecursiveFindTrap(loose.GetTransform()), nullptr);

  // Kinds are added from the top down, so each new one is nearer to the blade and must take over
  // from the one before. The object the search starts from counts too, as the calls on top and, at
  // the end, on blade show.
  TrapType& rootKind = Add<TrapType>(top);
  EXPECT_EQ(TrapType::RecursiveFindTrap(blade.GetTransform()), &rootKind);
  EXPECT_EQ(TrapType::RecursiveFindTrap(top.GetTransform()), &rootKind);

  TrapType& middleKind = Add<TrapType>(middle);
  EXPECT_EQ(TrapType::RecursiveFindTrap(blade.GetTransform()), &middleKind);

  TrapType& bladeKind = Add<TrapType>(blade);
  EXPECT_EQ(TrapType::RecursiveFindTrap(blade.GetTransform()), &bladeKind);
}

TEST_F(TrapTypeTest, RecursiveFindTrapSeesKindsOnInactiveAncestors) {
  SceneObject& top = Create("Root");
  SceneObject& blade = Create("Blade", &top.GetTransform());
  TrapType& kind = Add<TrapType>(top);
  // The root is deactivated after its kind is attached; the search must still return that kind
  // rather than treat the chain as having none.
  top.SetActive(false);
  EXPECT_EQ(TrapType::RecursiveFindTrap(blade.GetTransform()), &kind);
}

// --- The shipped trap templates ---------------------------------------------------------------

/// The shipped assets with their own effect pool and sound service in the scene.
class ShippedTrapTest : public test::HazardTest {
 protected:
  // The shipped assets are selected first because the two services are instantiated from them. The
  // step at the end lets both settle before a test creates its first trap.
  ShippedTrapTest() {
    UseShippedAssets();
    for (const char* service : {"GameObjectPool", "AudioPlayer"})
      sr::Instantiate(sr::TemplateRef{service}, sr::Vec3(0.0f), glm::identity<sr::Quat>());
    Step();
  }
};

// Two results for the same trap can be compared element by element as long as its hierarchy does
// not change in between. Motion is judged by rotation alone, so a shipped trap has to turn at
// least one of its transforms.
std::vector<sr::Quat> LocalRotations(const SceneObject& root) {
  std::vector<sr::Transform*> all;
  root.GetComponentsInChildren<sr::Transform>(all);
  std::vector<sr::Quat> rotations;
  for (const sr::Transform* t : all)
    rotations.push_back(t->LocalRotation());
  return rotations;
}

TEST_F(ShippedTrapTest, EachTrapHasItsKindTaggedTriggersThatKillAndAMotionHeldUntilTheStart) {
  struct Case {
    const char* name;
    Kind kind;
  };
  for (const Case& c :
       {Case{"traps/Grinder", Kind::Grinder}, Case{"traps/RotatingSpikes", Kind::RotatingSpikes},
        Case{"traps/BigSpikeyWalls", Kind::BigSpikeyWalls}}) {
    SCOPED_TRACE(c.name);
    const sr::Vec3 at(0.0f, 0.0f, 30.0f);
    SceneObject* trap = sr::Instantiate(sr::TemplateRef{c.name}, at, glm::identity<sr::Quat>());
    ASSERT_NE(trap, nullptr);
    const sr::Ref<SceneObject> trapRef(trap);
    const TrapType* kind = trap->GetComponent<TrapType>();
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->type, c.kind);
    ASSERT_NE(trap->GetComponent<TrapAnimationController>(), nullptr);
    ASSERT_NE(trap->GetComponent<sr::Animator>(), nullptr);

    std::vector<sr::Collider*> colliders;
    trap->GetComponentsInChildren<sr::Collider>(colliders);
    ASSERT_FALSE(colliders.empty());
    for (const sr::Collider* collider : colliders) {
      EXPECT_TRUE(collider->IsTrigger());
      EXPECT_EQ(collider->GetObject().Tag(), "Trap");
      // This compares with the root's own component, so a second TrapType between a collider and
      // the root would fail here, because the nearer one wins.
      EXPECT_EQ(TrapType::RecursiveFindTrap(collider->GetTransform()), kind);
      EXPECT_EQ(collider->AttachedRigidBody(), nullptr);
    }

    Step();
    // The resting pose is taken after one step, so anything set up in the first frame is already
    // part of it.
    const std::vector<sr::Quat> rest = LocalRotations(*trap);
    Simulate(1.0);
    EXPECT_EQ(LocalRotations(*trap), rest) << "the trap moved before the game started";
    GameController::GameStartSendEvent();
    // The trap must have turned within this half second, so a start offset in a shipped template
    // has to be shorter than that.
    Simulate(0.5);
    EXPECT_NE(LocalRotations(*trap), rest) << "the trap does not move after the start";

    // A destructible object with the default flags, dropped onto the first trap collider.
    const sr::Collider& first = *colliders.front();
    // Center is in the collider's local space. TransformPoint gives its world position as it is
    // now, after the trap has already turned for half a second.
    const sr::Vec3 hit = first.GetTransform().TransformPoint(first.Center());
    SceneObject& victim = CreateBody("Victim", hit, 0.3f);
    Add<OnStaticTrapTriggerDestroy>(victim);
    const sr::Ref<SceneObject> victimRef(victim);
    Step(2);
    // With the default flags a grinder spares the victim, spikes and walls destroy it, and the
    // trap survives in all three cases.
    EXPECT_EQ(victimRef == nullptr, c.kind != Kind::Grinder);
    EXPECT_NE(trapRef, nullptr);
    // The cases share one scene without a new StartRun, so the surviving victim and the trap are
    // removed here; otherwise the next trap would be built at the same spot among them.
    if (victimRef != nullptr) GetScene().Destroy(*victimRef);
    GetScene().Destroy(*trap);
    Step();
  }
}

}  // namespace
}  // namespace spellrun
