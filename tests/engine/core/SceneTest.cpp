/*
 * Checks the life of scene objects: deferred and immediate destruction, lookups by name, tag and
 * component type, and scene loads. Most tests build a small tree, attach spies that log each hook
 * as "object.Hook", move frames on with Step and compare the log. The log is shared by all the
 * spies, so a test empties it with Take() before the action it wants to observe. Ref is used
 * wherever an object may be gone, since plain references dangle after destruction. SceneLoadTest
 * adds scene assets and registered component types for the load tests.
 */
#include "engine/core/Scene.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "engine/core/RunStatic.h"
#include "engine/data/TypeRegistry.h"
#include "support/EngineTest.h"
#include "support/HookSpy.h"
#include "support/ScriptedSpy.h"

namespace sr::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Calls = std::vector<std::string>;

class SceneTest : public EngineTest {
 protected:
  // Returns the calls logged since the last Take() and empties the log, so setup calls such as
  // those made on adding a spy do not leak into the next check.
  Calls Take() {
    Calls taken = *HookSpy::calls;
    HookSpy::calls->clear();
    return taken;
  }
  // Matches whole entries, and objects of one name share them: two spies on "a" both log
  // "a.OnFrame".
  int CountOf(const Calls& calls, const std::string& call) {
    int n = 0;
    for (const std::string& c : calls)
      n += c == call ? 1 : 0;
    return n;
  }
};

// --- Deferred destruction ---------------------------------------------------------------------

TEST_F(SceneTest, DestroyedTreeStaysAliveFindableAndReachableUntilTheEndOfTheFrame) {
  SceneObject& parent = Create("parent");
  SceneObject& child = Create("child", &parent.GetTransform());
  auto& spy = Add<ScriptedSpy>(Create("watcher"));
  const Ref<SceneObject> parentRef(parent);
  const Ref<SceneObject> childRef(child);
  bool checkedLate = false;
  spy.onFrame = [&](ScriptedSpy&) { GetScene().Destroy(parent); };
  spy.onLateFrame = [&](ScriptedSpy& self) {
    // Destroyed in this frame's OnFrame: still there for the rest of the frame.
    EXPECT_EQ(GetScene().Find("parent"), parentRef.Get());
    EXPECT_EQ(GetScene().Find("child"), childRef.Get());
    EXPECT_NE(childRef, nullptr);
    EXPECT_TRUE(parentRef->IsDestroyPending());
    checkedLate = true;
    self.onFrame = nullptr;
    self.onLateFrame = nullptr;
  };
  // Counted with the watcher included, so a drop of exactly two is the parent and the child it
  // takes along.
  const size_t before = GetScene().ObjectCount();
  Step();
  EXPECT_TRUE(checkedLate);
  EXPECT_EQ(parentRef, nullptr);
  EXPECT_EQ(childRef, nullptr);
  EXPECT_EQ(GetScene().Find("parent"), nullptr);
  EXPECT_EQ(GetScene().Find("child"), nullptr);
  EXPECT_EQ(GetScene().ObjectCount(), before - 2);
}

TEST_F(SceneTest, DestroyImmediateDestroysAtOnce) {
  SceneObject& a = Create("a");
  Add<HookSpy>(a);
  const Ref<SceneObject> ref(a);
  Take();
  GetScene().DestroyImmediate(a);
  EXPECT_EQ(ref, nullptr);
  EXPECT_EQ(GetScene().Find("a"), nullptr);
  // The object was active, so it is disabled before it is destroyed, all inside the call.
  EXPECT_THAT(Take(), ElementsAre("a.OnDisable", "a.OnDestroy"));
}

TEST_F(SceneTest, RefsStayNullAfterTheirSlotIsReused) {
  SceneObject& doomed = Create("doomed");
  const Ref<SceneObject> ref(doomed);
  const Ref<HookSpy> spyRef(Add<HookSpy>(doomed));
  // The raw handle is kept because its index is what shows when the slot comes round again.
  const Handle old = ref.GetHandle();
  GetScene().Destroy(doomed);
  Step();
  bool reused = false;
  std::vector<Ref<SceneObject>> fresh;
  // Each new object stays alive and holds its slot, so the loop works through the free slots until
  // the old index turns up. It stops there, which makes fresh.back() the object now living in the
  // old slot.
  for (int i = 0; i < 200 && !reused; ++i) {
    SceneObject& o = Create("fresh");
    Add<HookSpy>(o);
    fresh.emplace_back(o);
    reused = o.GetHandle().index == old.index;
  }
  ASSERT_TRUE(reused) << "the slot was never handed out again";
  EXPECT_EQ(ref, nullptr);
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_FALSE(spyRef);
  EXPECT_NE(fresh.back(), nullptr);
  // Both refs share a slot index here, yet they must not compare equal.
  EXPECT_FALSE(ref == fresh.back());
}

TEST_F(SceneTest, DestroyingAComponentAloneKeepsItsObject) {
  SceneObject& a = Create("a");
  auto& first = Add<HookSpy>(a);
  Add<HookSpy>(a);
  const Ref<HookSpy> firstRef(first);
  Take();
  GetScene().Destroy(first);
  // The pending spy is still listed until the frame ends. The transform is not in this count: two
  // spies make two.
  EXPECT_EQ(a.Components().size(), 2u);
  Step();
  EXPECT_EQ(firstRef, nullptr);
  EXPECT_EQ(a.Components().size(), 1u);
  EXPECT_EQ(GetScene().Find("a"), &a);
  // The first spy gets its last frame, then goes; the second keeps running.
  EXPECT_EQ(CountOf(Take(), "a.OnDestroy"), 1);
  Step();
  // Both spies log under the same name, so a single entry means that only one of them still runs.
  EXPECT_EQ(CountOf(Take(), "a.OnFrame"), 1);
}

TEST_F(SceneTest, TransformCannotBeDestroyedOnItsOwn) {
  SceneObject& a = Create("a");
  GetScene().Destroy(a.GetTransform());
  GetScene().DestroyImmediate(a.GetTransform());
  Step();
  EXPECT_EQ(GetScene().Find("a"), &a);
  // Both the deferred and the immediate call are refused, with one error each.
  EXPECT_EQ(Log().Count(LogLevel::Error), 2u);
}

// Destroys other objects from inside the frame pass; the pass must neither skip the behaviours
// after it nor touch freed ones.
TEST_F(SceneTest, DestroyingOthersDuringOnFrameNeitherSkipsNorCrashesThePass) {
  struct Case {
    bool immediate;
    Calls expectedFrames;
  };
  const std::vector<Case> cases = {
      // Deferred: everyone, the destroyed ones included, gets this frame.
      {false, {"a.OnFrame", "b.OnFrame", "c.OnFrame", "d.OnFrame"}},
      // Immediate: the ones already gone are not called; the one after them still is.
      {true, {"a.OnFrame", "b.OnFrame", "d.OnFrame"}},
  };
  for (const Case& c : cases) {
    StartRun();
    SceneObject& a = Create("a");
    Add<HookSpy>(a);
    auto& killer = Add<ScriptedSpy>(Create("b"));
    SceneObject& victim = Create("c");
    Add<HookSpy>(victim);
    Add<HookSpy>(Create("d"));
    // Runs one ordinary frame first, so the objects are already started when the destroying frame
    // comes.
    Step();
    killer.onFrame = [&](ScriptedSpy& self) {
      if (c.immediate) {
        GetScene().DestroyImmediate(victim);
        // Object a stands before the killer and has already had its call, which is why "a.OnFrame"
        // is expected in both cases. Removing an entry behind the current position is what could
        // make a pass step over d.
        GetScene().DestroyImmediate(a);
      } else {
        GetScene().Destroy(victim);
        GetScene().Destroy(a);
      }
      self.onFrame = nullptr;
    };
    Take();
    Step();
    Calls frames;
    for (const std::string& call : Take()) {
      // Keeps the frame calls alone, as the destroyed objects also log OnDisable and OnDestroy.
      if (call.find(".OnFrame") != std::string::npos) frames.push_back(call);
    }
    EXPECT_EQ(frames, c.expectedFrames) << (c.immediate ? "immediate" : "deferred");
    EXPECT_EQ(GetScene().Find("c"), nullptr);
    EXPECT_EQ(GetScene().Find("a"), nullptr);
  }
}

TEST_F(SceneTest, BehaviourDestroyingItsObjectInOnCreate) {
  for (bool immediate : {false, true}) {
    StartRun();
    SceneObject& o = Create("self");
    // While the object is inactive OnCreate waits, which leaves time to set the callback;
    // SetActive(true) below then runs it.
    o.SetActive(false);
    auto& spy = Add<ScriptedSpy>(o);
    spy.onCreate = [&, immediate](ScriptedSpy& self) {
      if (immediate) {
        GetScene().DestroyImmediate(self.GetObject());
      } else {
        GetScene().Destroy(self.GetObject());
      }
    };
    const Ref<SceneObject> ref(o);
    o.SetActive(true);
    if (immediate) {
      EXPECT_EQ(ref, nullptr);
      // The object goes before it was ever enabled, so neither OnEnable nor OnDisable appears.
      EXPECT_THAT(Take(), ElementsAre("self.OnCreate", "self.OnDestroy"));
    }
    Step(2);
    EXPECT_EQ(ref, nullptr);
    const Calls calls = Take();
    // In the immediate case the Take() above already removed the OnDestroy entry, so 0 means it
    // did not come twice. In the deferred case the object lives on to the end of the first of the
    // two frames, and so gets one OnFrame before its OnDestroy.
    EXPECT_EQ(CountOf(calls, "self.OnDestroy"), immediate ? 0 : 1);
    EXPECT_EQ(CountOf(calls, "self.OnFrame"), immediate ? 0 : 1);
  }
}

TEST_F(SceneTest, BehaviourDestroyingItsObjectInOnDisable) {
  SceneObject& parent = Create("p");
  SceneObject& o = Create("self", &parent.GetTransform());
  Add<HookSpy>(Create("sibling", &parent.GetTransform()));
  auto& spy = Add<ScriptedSpy>(o);
  spy.onDisable = [&](ScriptedSpy& self) { GetScene().DestroyImmediate(self.GetObject()); };
  const Ref<SceneObject> ref(o);
  Take();
  // The walk over the children of p loses its first child while that child's own hook is running,
  // and must still reach the sibling.
  parent.SetActive(false);
  EXPECT_EQ(ref, nullptr);
  // A single self.OnDisable shows that destroying an object from its OnDisable does not call the
  // hook again.
  EXPECT_THAT(Take(), ElementsAre("self.OnDisable", "self.OnDestroy", "sibling.OnDisable"));
  parent.SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("sibling.OnEnable"));
}

TEST_F(SceneTest, BehaviourDestroyingAnEarlierComponentInOnDisable) {
  SceneObject& o = Create("o");
  auto& first = Add<HookSpy>(o);
  auto& second = Add<ScriptedSpy>(o);
  auto& third = Add<HookSpy>(o);
  // Removing first moves the later components forward while they are being walked; third must
  // still get its call.
  second.onDisable = [&](ScriptedSpy&) { GetScene().DestroyImmediate(first); };
  Take();
  o.SetActive(false);
  EXPECT_FALSE(third.IsActiveAndEnabled());
  // In order: first is disabled, second is disabled and destroys first from inside its hook, and
  // then third is disabled. The destroyed one gets no second OnDisable.
  EXPECT_THAT(Take(), ElementsAre("o.OnDisable", "o.OnDisable", "o.OnDestroy", "o.OnDisable"));
  Step();
  EXPECT_THAT(Take(), IsEmpty());
}

// A tree activated at once, whose first child destroys part of it from OnCreate: the walk must
// stop where the tree went away and go on over what is left, hookless objects included.
TEST_F(SceneTest, AnOnCreateDestroyingPartOfATreeBeingActivated) {
  struct Case {
    const char* destroyed;
    bool parentLives, laterSiblingCreated;
  };
  const Case cases[] = {
      {"p", false, false},   // the object whose children are being walked
      {"c", true, false},    // a later sibling, not reached yet
      {"b", true, true},     // a later sibling with nothing to call, just before c
      {"a", true, true},     // the child running the hook
      {"leaf", true, true},  // below the child, not reached yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destroyed);
    StartRun();
    SceneObject& p = Create("p");
    // Keeps the whole tree inactive while it is built, so that the single SetActive(true) below
    // creates everything in one walk.
    p.SetActive(false);
    SceneObject& a = Create("a", &p.GetTransform());
    SceneObject& leaf = Create("leaf", &a.GetTransform());
    SceneObject& b = Create("b", &p.GetTransform());
    SceneObject& later = Create("c", &p.GetTransform());
    Add<HookSpy>(later);
    SceneObject* doomed = nullptr;
    for (SceneObject* o : {&p, &a, &leaf, &b, &later}) {
      if (o->Name() == c.destroyed) doomed = o;
    }
    ASSERT_NE(doomed, nullptr);
    // The pointer is captured by value, since it is a local of this loop round; the hook itself
    // runs within SetActive(true) below.
    Add<ScriptedSpy>(a).onCreate = [&, doomed](ScriptedSpy&) {
      GetScene().DestroyImmediate(*doomed);
    };
    const Ref<SceneObject> parent(p);
    Take();
    p.SetActive(true);
    // Asked through the Ref, because p dangles in the case where it was the object destroyed.
    EXPECT_EQ(parent != nullptr, c.parentLives);
    EXPECT_EQ(CountOf(Take(), "c.OnCreate"), c.laterSiblingCreated ? 1 : 0);
    if (parent != nullptr) {
      EXPECT_TRUE(p.ActiveInHierarchy());
    }
    // A further frame runs over whatever is left of the tree, to show that nothing freed is still
    // being called.
    Step();
  }
}

TEST_F(SceneTest, DestroyingTwiceInAFrameDestroysOnce) {
  SceneObject& a = Create("a");
  Add<HookSpy>(a);
  GetScene().Destroy(a);
  GetScene().Destroy(a);
  Step();
  EXPECT_EQ(CountOf(Take(), "a.OnDestroy"), 1);
}

// --- Finding ----------------------------------------------------------------------------------

TEST_F(SceneTest, FindByNameAndTagSeesActiveObjectsOnly) {
  // Created before the active "x", so a search that overlooked activity would return this one
  // first.
  SceneObject& hidden = Create("x");
  hidden.SetTag("enemy");
  hidden.SetActive(false);
  SceneObject& parent = Create("p");
  SceneObject& child = Create("x", &parent.GetTransform());
  child.SetTag("enemy");
  SceneObject& other = Create("y");
  other.SetTag("enemy");
  SceneObject& offParent = Create("off");
  offParent.SetActive(false);
  // This object is itself switched on but sits under an inactive parent, which is enough to hide
  // it from both kinds of search.
  Create("z", &offParent.GetTransform()).SetTag("enemy");

  EXPECT_EQ(GetScene().Find("x"), &child);
  EXPECT_EQ(GetScene().Find("z"), nullptr);
  EXPECT_EQ(GetScene().Find("nobody"), nullptr);
  EXPECT_EQ(GetScene().FindWithTag("enemy"), &child);
  std::vector<SceneObject*> all;
  GetScene().FindAllWithTag("enemy", all);
  EXPECT_THAT(all, ElementsAre(&child, &other));
  hidden.SetActive(true);
  // With both active, the one created first wins again.
  EXPECT_EQ(GetScene().Find("x"), &hidden);
}

class Marker : public Behaviour {};
class SpecialMarker final : public Marker {};

// A plain component that asks to hear when its object's presence changes.
class PresenceSpy final : public Component {
 public:
  PresenceSpy() { HearPresence(); }
  int notices = 0;

 private:
  void OnPresenceChanged() override { ++notices; }
};

TEST_F(SceneTest, ComponentsThatAskHearActivationChangesAndTheirDestroy) {
  SceneObject& top = Create("top");
  SceneObject& child = Create("child", &top.GetTransform());
  auto& spy = Add<PresenceSpy>(child);
  auto& deaf = Add<Marker>(child);  // a behaviour that did not ask
  EXPECT_EQ(spy.notices, 0);
  EXPECT_FALSE(deaf.HearsPresence());

  top.SetActive(false);  // through an ancestor
  EXPECT_EQ(spy.notices, 1);
  child.SetActive(false);  // already inactive in the hierarchy: nothing changes
  EXPECT_EQ(spy.notices, 1);
  // Only the child's own flag changes here, as top is still off. Activity in the hierarchy returns
  // with the next line, so the two calls together give one notice.
  child.SetActive(true);
  top.SetActive(true);
  EXPECT_EQ(spy.notices, 2);

  GetScene().Destroy(spy);
  // The notice comes with the Destroy call itself, not at the end of the frame. It has to be read
  // before Step, which frees spy.
  EXPECT_EQ(spy.notices, 3);
  Step(1);
  EXPECT_EQ(child.GetComponent<PresenceSpy>(), nullptr);
}

// Passes that deliver one hook skip objects whose behaviours override none of it.
TEST_F(SceneTest, BehaviourHooksUniteTheObjectsBehavioursUntilOneIsDestroyed) {
  struct Stays final : Behaviour {
    void OnTriggerStay(Collider&) override {}
  };
  struct Ends final : Behaviour {
    void OnCollisionEnd(Collider&) override {}
  };
  SceneObject& object = Create("object");
  EXPECT_EQ(object.BehaviourHooks(), 0u);
  Add<PresenceSpy>(object);  // not a behaviour
  auto& stays = Add<Stays>(object);
  auto& ends = Add<Ends>(object);
  ends.SetEnabled(false);  // disabled behaviours still count: each is checked when called
  // The result is the union of one bit per overridden hook; the PresenceSpy adds nothing to it.
  EXPECT_EQ(object.BehaviourHooks(), kHookTriggerStay | kHookCollisionEnd);
  GetScene().DestroyImmediate(stays);
  // The trigger bit goes because no remaining behaviour overrides that hook, while the bit of the
  // disabled one stays.
  EXPECT_EQ(object.BehaviourHooks(), kHookCollisionEnd);
}

TEST_F(SceneTest, ComponentsInChildrenAndParent) {
  SceneObject& top = Create("top");
  SceneObject& off = Create("off", &top.GetTransform());
  SceneObject& deep = Create("deep", &off.GetTransform());
  SceneObject& on = Create("on", &top.GetTransform());
  auto& deepMarker = Add<SpecialMarker>(deep);
  auto& onMarker = Add<Marker>(on);
  off.SetActive(false);

  // Depth first: "off" comes before "on", but is skipped unless inactive ones are wanted.
  EXPECT_EQ(top.GetComponentInChildren<Marker>(), &onMarker);
  EXPECT_EQ(top.GetComponentInChildren<Marker>(true), &deepMarker);
  // The only SpecialMarker sits below the inactive "off", so the default search does not see it.
  EXPECT_EQ(top.GetComponentInChildren<SpecialMarker>(), nullptr);
  std::vector<Marker*> found;
  top.GetComponentsInChildren(found);
  EXPECT_THAT(found, ElementsAre(&onMarker));
  found.clear();
  top.GetComponentsInChildren(found, true);
  EXPECT_THAT(found, ElementsAre(&deepMarker, &onMarker));

  auto& topMarker = Add<Marker>(top);
  // The search begins with the object itself, so its own marker comes before those of its
  // children.
  EXPECT_EQ(top.GetComponentInChildren<Marker>(), &topMarker);
  // The upward search also begins at the object itself. Since deep is inactive through its parent,
  // the flag is needed to find its marker.
  EXPECT_EQ(deep.GetComponentInParent<Marker>(true), &deepMarker);
  EXPECT_EQ(on.GetComponentInParent<SpecialMarker>(), nullptr);
  GetScene().DestroyImmediate(onMarker);
  // With its own marker gone, the search climbs to the parent.
  EXPECT_EQ(on.GetComponentInParent<Marker>(), &topMarker);
  // The search over the whole scene skips inactive objects too; switching "off" on below brings
  // the marker into reach.
  EXPECT_EQ(GetScene().FindComponent<SpecialMarker>(), nullptr);
  off.SetActive(true);
  EXPECT_EQ(GetScene().FindComponent<SpecialMarker>(), &deepMarker);
}

// An interface a component implements beside its Behaviour base, so that it sits at an offset
// inside the component rather than at its start.
class Numbered {
 public:
  virtual ~Numbered() = default;
  virtual int Number() const = 0;
};
class NumberedMarker final : public Marker, public Numbered {
 public:
  int Number() const override { return 7; }
};

TEST_F(SceneTest, LookupsByClassAndByInterfaceFindWhatTheComponentsAre) {
  SceneObject& object = Create("object");
  auto& plain = Add<Marker>(object);
  auto& numbered = Add<NumberedMarker>(object);
  SceneObject& other = Create("other");
  auto& special = Add<SpecialMarker>(other);
  Numbered* const asNumbered = &numbered;
  // Compared as void pointers, because comparing the typed ones would convert one to the other and
  // hide the offset. Were the addresses equal, a lookup that forgot to adjust the pointer would
  // pass unnoticed.
  ASSERT_NE(static_cast<void*>(asNumbered), static_cast<void*>(&numbered));
  // The second pass is answered from what the first one learnt about each type.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(object.GetComponent<Numbered>(), asNumbered);
    // A virtual call through the result would go astray if the pointer were not adjusted to the
    // interface part.
    EXPECT_EQ(object.GetComponent<Numbered>()->Number(), 7);
    // NumberedMarker is a Marker as well, so two components match and the one added first is
    // returned.
    EXPECT_EQ(object.GetComponent<Marker>(), &plain);
    EXPECT_EQ(object.GetComponent<NumberedMarker>(), &numbered);
    EXPECT_EQ(object.GetComponent<SpecialMarker>(), nullptr);
    EXPECT_EQ(other.GetComponent<Numbered>(), nullptr);
    EXPECT_EQ(other.GetComponent<Marker>(), &special);
    std::vector<Marker*> markers;
    object.GetComponents(markers);
    EXPECT_THAT(markers, ElementsAre(&plain, &numbered));
  }
}

// --- Scene loads ------------------------------------------------------------------------------

class CreateCounter final : public Behaviour {
 public:
  // Counts creations over a whole run, across scene loads; a new run starts it again from zero.
  static inline RunStatic<int> creates;
  void OnCreate() override { ++*creates; }
};

RunStatic<int> loadsSeen(0);

class SceneLoadTest : public SceneTest {
 protected:
  SceneLoadTest() {
    // Scene files name components by these strings. "No" is deliberately absent, which is what
    // makes Broken.json fail to load.
    TypeRegistry::Global().Register<HookSpy>("HookSpy");
    TypeRegistry::Global().Register<CreateCounter>("CreateCounter");
    WriteAsset("scenes/Next.json",
               R"({"objects":[{"name":"N","components":[{"type":"HookSpy"}]}]})");
    WriteAsset("scenes/Broken.json", R"({"objects":[{"name":"B","components":[{"type":"No"}]}]})");
  }
};

TEST_F(SceneLoadTest, LoadTakesEffectAtTheEndOfTheFrame) {
  ASSERT_TRUE(
      LoadSceneJson(R"({"objects":[{"name":"Old","components":[{"type":"HookSpy"}]}]})", "First"));
  EXPECT_EQ(GetScene().Name(), "First");
  Step();
  Take();
  auto& trigger = Add<ScriptedSpy>(Create("trigger"));
  trigger.onFrame = [&](ScriptedSpy&) {
    GetScene().LoadScene("Next");
    // The call only asks for the load: the old objects can still be found right after it and in
    // this frame's OnLateFrame.
    EXPECT_NE(GetScene().Find("Old"), nullptr);
  };
  bool sawOldLate = false;
  trigger.onLateFrame = [&](ScriptedSpy&) { sawOldLate = GetScene().Find("Old") != nullptr; };
  Step();
  EXPECT_TRUE(sawOldLate);
  EXPECT_EQ(GetScene().Name(), "Next");
  EXPECT_EQ(GetScene().Find("Old"), nullptr);
  EXPECT_EQ(GetScene().Find("trigger"), nullptr);
  ASSERT_NE(GetScene().Find("N"), nullptr);
  const Calls calls = Take();
  EXPECT_EQ(CountOf(calls, "Old.OnDestroy"), 1);
  EXPECT_EQ(CountOf(calls, "N.OnCreate"), 1);
  // The new objects are created as the frame ends, so OnStart has to wait for the next frame.
  EXPECT_EQ(CountOf(calls, "N.OnStart"), 0);
  Step();
  EXPECT_EQ(CountOf(Take(), "N.OnStart"), 1);
}

// Records what a system finds in the scene when it hears of a load.
class LoadListener final : public FrameSystem {
 public:
  explicit LoadListener(Scene& watched) : scene(watched) {}
  void SceneLoaded() override {
    ++loads;
    sawNew = scene.Find("N") != nullptr;
    sawOld = scene.Find("Old") != nullptr;
  }
  Scene& scene;
  int loads = 0;
  // Both flags start at the value the test does not want, so a listener that is never called fails
  // the checks.
  bool sawNew = false, sawOld = true;
};

TEST_F(SceneLoadTest, SystemsHearOfEachLoadOnceTheNewObjectsAreIn) {
  LoadListener listener(GetScene());
  GetScene().AddSystem(listener);
  Create("Old");
  GetScene().LoadScene("Next");
  Step();
  EXPECT_EQ(listener.loads, 1);
  EXPECT_TRUE(listener.sawNew);
  EXPECT_FALSE(listener.sawOld);
  // Loads within the call, without a Step, and the listener hears of it just the same.
  ASSERT_TRUE(GetScene().LoadSceneNow("Next"));
  EXPECT_EQ(listener.loads, 2);
  EXPECT_FALSE(GetScene().LoadSceneNow("Broken"));
  EXPECT_EQ(listener.loads, 2) << "a load that failed changed nothing to make ready for";
  // The scene refers to the listener, which is a local of this test, so it has to be taken out
  // before it goes out of scope.
  GetScene().RemoveSystem(listener);
}

TEST_F(SceneLoadTest, KeptObjectsSurviveWithoutBeingCreatedAgain) {
  SceneObject& keeper = Create("keeper");
  SceneObject& keptChild = Create("keptChild", &keeper.GetTransform());
  Add<CreateCounter>(keptChild);
  Add<HookSpy>(keeper);
  Add<HookSpy>(Create("dropped"));
  // Called on the child on purpose: what is kept is the whole tree under its root.
  GetScene().KeepAcrossLoads(keptChild);  // keeps its root, with a warning
  EXPECT_TRUE(Log().Contains("keeper"));
  Step();
  Take();
  ASSERT_EQ(*CreateCounter::creates, 1);
  const Ref<SceneObject> keptRef(keptChild);
  // Two loads show that being kept is lasting and not used up by the first one. Each load takes
  // one Step, which accounts for the two OnFrame calls expected at the end.
  for (int load = 0; load < 2; ++load) {
    GetScene().LoadScene("Next");
    Step();
  }
  EXPECT_EQ(keptRef.Get(), &keptChild);
  EXPECT_EQ(GetScene().Find("keptChild"), &keptChild);
  EXPECT_EQ(GetScene().Find("dropped"), nullptr);
  // Still the single creation from before the loads: a kept object is carried over, not built
  // anew.
  EXPECT_EQ(*CreateCounter::creates, 1);
  const Calls calls = Take();
  for (const char* hook : {"OnCreate", "OnEnable", "OnDisable", "OnStart", "OnDestroy"})
    EXPECT_EQ(CountOf(calls, std::string("keeper.") + hook), 0) << hook;
  EXPECT_EQ(CountOf(calls, "keeper.OnFrame"), 2);
}

TEST_F(SceneLoadTest, RunStaticsSurviveLoadsButNotANewRun) {
  *loadsSeen = 7;
  Add<CreateCounter>(Create("c"));
  GetScene().LoadScene("Next");
  Step();
  EXPECT_EQ(*loadsSeen, 7);
  // The load replaced the object that did the counting, but the count outlives it.
  EXPECT_EQ(*CreateCounter::creates, 1);
  EXPECT_EQ(HookSpy::calls->empty(), false);
  StartRun();
  EXPECT_EQ(*loadsSeen, 0);
  EXPECT_EQ(*CreateCounter::creates, 0);
  EXPECT_THAT(*HookSpy::calls, IsEmpty());
}

TEST_F(SceneLoadTest, SceneThatFailsToLoadLeavesTheCurrentSceneInPlace) {
  // Two ways to fail: Broken exists but names an unregistered component type, while Missing was
  // never written.
  for (const char* bad : {"Broken", "Missing"}) {
    SceneObject& stay = Create("stay");
    Add<HookSpy>(stay);
    // Cleared in each round, so the error found below belongs to this round's load.
    Log().Clear();
    Take();
    GetScene().LoadScene(bad);
    Step();
    EXPECT_EQ(GetScene().Find("stay"), &stay) << bad;
    EXPECT_EQ(GetScene().Find("B"), nullptr) << bad;
    EXPECT_GE(Log().Count(LogLevel::Error), 1u) << bad;
    EXPECT_EQ(CountOf(Take(), "stay.OnDestroy"), 0) << bad;
    Step();
    EXPECT_EQ(CountOf(Take(), "stay.OnFrame"), 1) << bad;
    // Removed at the end of the round, so that the next one finds its own "stay" and not this one.
    GetScene().DestroyImmediate(stay);
  }
  // The immediate form reports the failure through its return value.
  EXPECT_FALSE(GetScene().LoadSceneNow("Broken"));
}

}  // namespace
}  // namespace sr::test
