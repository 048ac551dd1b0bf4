/*
 * Checks which lifecycle hooks a behaviour gets, in what order and in which frame. Spies append
 * each hook call to one shared list, and a test changes the scene, advances it with Step and
 * compares what Take returns. Changes made through SetActive, SetEnabled or Add show up in the
 * list at once, while starts, physics, frame calls, deferred destruction and app events wait for
 * Step. Because Take empties the list, each comparison covers just the calls since the previous
 * one.
 */
#include "engine/core/Behaviour.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "support/EngineTest.h"
#include "support/HookSpy.h"
#include "support/ScriptedSpy.h"

namespace sr::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Calls = std::vector<std::string>;

class BehaviourTest : public EngineTest {
 protected:
  // The calls recorded since the last Take().
  Calls Take() {
    // The list is shared by all the spies, so it is copied out before being cleared. Tests also
    // call Take with the result unused, to drop the calls made during setup.
    Calls taken = *HookSpy::calls;
    HookSpy::calls->clear();
    return taken;
  }
};

TEST_F(BehaviourTest, ActiveObjectGetsCreateThenEnableAtOnceAndStartNextFrame) {
  Add<HookSpy>(Create("a"));
  EXPECT_THAT(Take(), ElementsAre("a.OnCreate", "a.OnEnable"));
  Step();
  EXPECT_THAT(Take(), ElementsAre("a.OnStart", "a.OnFrame", "a.OnLateFrame"));
  // A frame adds 1/60 s, about 0.0167, which is less than the 0.02 s physics step, so the first
  // frame had none. The second brings the total to 0.0333 and runs one.
  Step();
  EXPECT_THAT(Take(), ElementsAre("a.OnPhysicsStep", "a.OnFrame", "a.OnLateFrame"));
}

TEST_F(BehaviourTest, InactiveObjectGetsNothingUntilFirstActivated) {
  SceneObject& a = Create("a");
  // Switched off before the spy is added, so the spy has no active moment in which to be created.
  a.SetActive(false);
  auto& spy = Add<HookSpy>(a);
  Step(3);
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_FALSE(spy.IsActiveAndEnabled());
  a.SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("a.OnCreate", "a.OnEnable"));
  Step();
  // Only the first call is compared, since this fourth frame also has enough banked time for a
  // physics step.
  EXPECT_EQ(Take().front(), "a.OnStart");
}

TEST_F(BehaviourTest, ChildUnderInactiveParentWaitsForTheParent) {
  SceneObject& parent = Create("p");
  parent.SetActive(false);
  SceneObject& child = Create("c", &parent.GetTransform());
  Add<HookSpy>(child);
  EXPECT_TRUE(child.ActiveSelf());
  EXPECT_FALSE(child.ActiveInHierarchy());
  EXPECT_THAT(Take(), IsEmpty());
  // The child's own flag was on all along; turning the parent on is enough to create and enable
  // it, without a Step.
  parent.SetActive(true);
  EXPECT_TRUE(child.ActiveInHierarchy());
  EXPECT_THAT(Take(), ElementsAre("c.OnCreate", "c.OnEnable"));
}

TEST_F(BehaviourTest, StartsRunInCreationOrderBeforeThatFramesPhysicsAndFrame) {
  Step();  // one frame of game time is banked, so the next frame runs a physics step
  Add<HookSpy>(Create("b"));
  Add<HookSpy>(Create("a"));
  Add<HookSpy>(Create("c"));
  // Drops the create and enable calls, leaving just the frame under test. The names are out of
  // alphabetical order, so the expected list shows creation order, and each stage passes over all
  // three before the next begins.
  Take();
  Step();
  EXPECT_THAT(Take(), ElementsAre("b.OnStart", "a.OnStart", "c.OnStart", "b.OnPhysicsStep",
                                  "a.OnPhysicsStep", "c.OnPhysicsStep", "b.OnFrame", "a.OnFrame",
                                  "c.OnFrame", "b.OnLateFrame", "a.OnLateFrame", "c.OnLateFrame"));
}

TEST_F(BehaviourTest, BehaviourCreatedDuringAFrameStartsInTheNextFrame) {
  auto& maker = Add<ScriptedSpy>(Create("maker"));
  // Adding from inside a frame call creates and enables the newcomer right there, between the
  // maker's OnFrame and OnLateFrame. The newcomer joins that frame's late pass but not its frame
  // pass, so its OnLateFrame comes before its OnStart.
  maker.onFrame = [this](ScriptedSpy& self) {
    Add<HookSpy>(Create("late"));
    // Limits the hook to one run; otherwise every later frame would add another object.
    self.onFrame = nullptr;
  };
  Step();
  EXPECT_THAT(Take(), ElementsAre("maker.OnCreate", "maker.OnEnable", "maker.OnStart",
                                  "maker.OnFrame", "late.OnCreate", "late.OnEnable",
                                  "maker.OnLateFrame", "late.OnLateFrame"));
  Step();
  const Calls next = Take();
  ASSERT_FALSE(next.empty());
  EXPECT_EQ(next.front(), "late.OnStart");
}

TEST_F(BehaviourTest, PhysicsStepOnlyOnceAFixedStepOfGameTimeHasBuiltUp) {
  Add<HookSpy>(Create("a"));
  // Take empties the list, so each call counts the physics steps of a single frame.
  auto physicsCalls = [&] {
    int n = 0;
    for (const std::string& call : Take())
      n += call == "a.OnPhysicsStep" ? 1 : 0;
    return n;
  };
  // Banked game time before each frame's steps, against 0.02 s steps: 0.0167, 0.0333, 0.03,
  // 0.0267, 0.0233, 0.02 (exactly one step: 0.1 s is 5 steps), then 0.0167 again.
  const std::vector<int> expected = {0, 1, 1, 1, 1, 1, 0, 1};
  for (size_t frame = 0; frame < expected.size(); ++frame) {
    Step();
    EXPECT_EQ(physicsCalls(), expected[frame]) << "frame " << frame + 1;
  }
}

TEST_F(BehaviourTest, DeactivatingAParentDisablesAndReenablesTheWholeTree) {
  SceneObject& top = Create("root");
  SceneObject& mid = Create("mid", &top.GetTransform());
  SceneObject& leaf = Create("leaf", &mid.GetTransform());
  for (SceneObject* o : {&top, &mid, &leaf})
    Add<HookSpy>(*o);
  Step();
  Take();

  // Only mid's own flag changes. The leaf is disabled because an ancestor is off, and its
  // ActiveSelf stays true, which is why it comes back with mid below. Both directions go from
  // parent to child.
  mid.SetActive(false);
  EXPECT_THAT(Take(), ElementsAre("mid.OnDisable", "leaf.OnDisable"));
  EXPECT_TRUE(top.ActiveInHierarchy());
  EXPECT_FALSE(mid.ActiveInHierarchy());
  EXPECT_FALSE(leaf.ActiveInHierarchy());
  EXPECT_TRUE(leaf.ActiveSelf());
  Step();
  EXPECT_THAT(Take(), ElementsAre("root.OnPhysicsStep", "root.OnFrame", "root.OnLateFrame"));

  mid.SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("mid.OnEnable", "leaf.OnEnable"));
  EXPECT_TRUE(leaf.ActiveInHierarchy());
  Step();
  // Already started: no second OnStart.
  EXPECT_THAT(Take(), ElementsAre("root.OnPhysicsStep", "mid.OnPhysicsStep", "leaf.OnPhysicsStep",
                                  "root.OnFrame", "mid.OnFrame", "leaf.OnFrame", "root.OnLateFrame",
                                  "mid.OnLateFrame", "leaf.OnLateFrame"));
}

TEST_F(BehaviourTest, ChildDeactivatedOnItsOwnStaysOffWhenTheParentComesBack) {
  SceneObject& parent = Create("p");
  SceneObject& child = Create("c", &parent.GetTransform());
  Add<HookSpy>(child);
  // The child's own flag is cleared first and must outlast the parent being switched off and on.
  child.SetActive(false);
  parent.SetActive(false);
  Take();
  parent.SetActive(true);
  EXPECT_FALSE(child.ActiveInHierarchy());
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(BehaviourTest, DisablingBeforeStartDelaysStartUntilReenabled) {
  auto& spy = Add<HookSpy>(Create("a"));
  spy.SetEnabled(false);
  // Three frames pass without OnStart: a start still pending does not run while the behaviour is
  // disabled, and it is not lost either.
  Step(3);
  EXPECT_THAT(Take(), ElementsAre("a.OnCreate", "a.OnEnable", "a.OnDisable"));
  spy.SetEnabled(true);
  EXPECT_THAT(Take(), ElementsAre("a.OnEnable"));
  Step();
  EXPECT_THAT(Take(), ElementsAre("a.OnStart", "a.OnPhysicsStep", "a.OnFrame", "a.OnLateFrame"));
  // Both calls fall between two frames and are still recorded one by one. OnStart has already run,
  // so it does not come again.
  spy.SetEnabled(false);
  spy.SetEnabled(true);
  Step();
  EXPECT_THAT(Take(), ElementsAre("a.OnDisable", "a.OnEnable", "a.OnPhysicsStep", "a.OnFrame",
                                  "a.OnLateFrame"));
}

TEST_F(BehaviourTest, DisabledBehaviourOnActiveObjectIsCreatedButNotEnabled) {
  SceneObject& a = Create("a");
  a.SetActive(false);
  auto& spy = Add<HookSpy>(a);
  // Disabled while its object is still inactive. Activation then shows that OnCreate depends on
  // the object alone, and OnEnable on the behaviour's own flag too.
  spy.SetEnabled(false);
  a.SetActive(true);
  EXPECT_THAT(Take(), ElementsAre("a.OnCreate"));
  EXPECT_FALSE(spy.IsActiveAndEnabled());
  Step();
  EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(BehaviourTest, DestroyCallsOnDestroyOnlyForCreatedBehaviours) {
  SceneObject& parent = Create("p");
  SceneObject& dormant = Create("dormant", &parent.GetTransform());
  dormant.SetActive(false);
  Add<HookSpy>(parent);
  Add<HookSpy>(dormant);
  Take();
  // Takes effect inside the call, with no Step. The dormant child goes with its parent but was
  // never active, so it had no OnCreate and gets no OnDestroy.
  GetScene().DestroyImmediate(parent);
  EXPECT_THAT(Take(), ElementsAre("p.OnDisable", "p.OnDestroy"));
}

TEST_F(BehaviourTest, DestroyedObjectIsDisabledThenDestroyedInTreeOrder) {
  SceneObject& parent = Create("p");
  Add<HookSpy>(parent);
  Add<HookSpy>(Create("c", &parent.GetTransform()));
  Take();
  // Unlike DestroyImmediate, this waits for the end of the frame, so both objects still get their
  // start and a full frame. The whole tree is then disabled before the first OnDestroy.
  GetScene().Destroy(parent);
  Step();
  EXPECT_THAT(Take(), ElementsAre("p.OnStart", "c.OnStart", "p.OnFrame", "c.OnFrame",
                                  "p.OnLateFrame", "c.OnLateFrame", "p.OnDisable", "c.OnDisable",
                                  "p.OnDestroy", "c.OnDestroy"));
}

// Only OnFrame overridden.
class FrameOnly : public Behaviour {
 public:
  void OnFrame() override {}
};
// Inherits its parent's override and adds one of its own.
class FrameAndPause final : public FrameOnly {
 public:
  void OnAppPause(bool paused) override { (void)paused; }
};
// Overrides nothing.
class Inert final : public Behaviour {};

TEST_F(BehaviourTest, HookMaskHoldsExactlyTheHooksAClassOverrides) {
  SceneObject& a = Create("a");
  EXPECT_EQ(Add<FrameOnly>(a).Hooks(), uint32_t{kHookFrame});
  // An override inherited from a base class counts as well, so the mask holds both bits.
  EXPECT_EQ(Add<FrameAndPause>(a).Hooks(), uint32_t{kHookFrame | kHookAppPause});
  EXPECT_EQ(Add<Inert>(a).Hooks(), 0u);
  // Sets every bit up to and including kHookDestroy; if that bit were 8, the result would be 15.
  // This relies on kHookDestroy being the highest hook, so a new hook above it means changing this
  // line. The hooks masked off below are the ones HookSpy does not override.
  const uint32_t all = (kHookDestroy << 1) - 1;
  EXPECT_EQ(Add<HookSpy>(a).Hooks(),
            all & ~uint32_t{kHookTriggerEnter | kHookTriggerStay | kHookTriggerExit |
                            kHookCollisionBegin | kHookCollisionEnd | kHookGui});
}

TEST_F(BehaviourTest, AppEventsArriveAtTheStartOfTheNextFrameForLiveBehavioursOnly) {
  Add<HookSpy>(Create("live"));
  auto& disabled = Add<HookSpy>(Create("disabled"));
  disabled.SetEnabled(false);
  SceneObject& off = Create("off");
  Add<HookSpy>(off);
  off.SetActive(false);
  Step();
  Take();

  // Notifications are queued in the order sent, with repeated kinds kept apart, and nothing is
  // delivered until the next frame.
  GetScene().NotifyAppPause(true);
  GetScene().NotifyAppFocus(false);
  GetScene().NotifyAppPause(false);
  GetScene().NotifyAppFocus(true);
  GetScene().NotifyAppQuit();
  EXPECT_THAT(Take(), IsEmpty());
  Step();
  EXPECT_THAT(Take(),
              ElementsAre("live.OnAppPause(true)", "live.OnAppFocus(false)",
                          "live.OnAppPause(false)", "live.OnAppFocus(true)", "live.OnAppQuit",
                          "live.OnPhysicsStep", "live.OnFrame", "live.OnLateFrame"));
  Step();
  // Delivery empties the queue, so the following frame must bring no app event.
  for (const std::string& call : Take())
    EXPECT_EQ(call.find("OnApp"), std::string::npos) << call << " delivered twice";
}

TEST_F(BehaviourTest, AppEventReachesABehaviourBeforeItsFirstStart) {
  // Sent before the behaviour exists. It still arrives, so receivers are chosen at delivery and
  // not when the event is sent.
  GetScene().NotifyAppFocus(false);
  Add<HookSpy>(Create("a"));
  Take();
  Step();
  EXPECT_THAT(Take(),
              ElementsAre("a.OnAppFocus(false)", "a.OnStart", "a.OnFrame", "a.OnLateFrame"));
}

}  // namespace
}  // namespace sr::test
