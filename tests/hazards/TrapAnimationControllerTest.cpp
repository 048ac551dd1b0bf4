/*
 * Checks that TrapAnimationController holds its Animator at speed 0 until the game start is
 * broadcast and then sets it to 1, after AnimationStartOffset seconds of game time. CreateTrap
 * builds a trap with a rotor child, and the tests read the animator's speed and the rotor's
 * rotation before and after the broadcast. The scene is stepped before each broadcast. The last
 * test replaces the direct broadcast with a whole level loaded from templates and started through
 * SetGameActive.
 */
#include "hazards/TrapAnimationController.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "game/GameController.h"
#include "hazards/HazardTestScene.h"

namespace spellrun {
namespace {

using sr::Animator;
using sr::Ref;
using sr::SceneObject;

// The rotor is created without a rotation, so finding exactly this value means that the spin has
// not touched it.
const sr::Quat kRest = glm::identity<sr::Quat>();

/// Spinning traps: an Animator turning a "Rotor" child, held by the controller under test.
class TrapAnimationControllerTest : public test::HazardTest {
 protected:
  // Refs are used because one test destroys a whole trap and another trap's controller, then asks
  // which parts are gone.
  struct Trap {
    Ref<SceneObject> object;
    Ref<Animator> animator;
    Ref<TrapAnimationController> controller;
    Ref<sr::Transform> rotor;
  };

  Trap CreateTrap(const std::string& name, float offset) {
    SceneObject& trapObject = Create(name);
    Animator& animator = Add<Animator>(trapObject);
    animator.defaultState = "spin";
    animator.speed = 2.0f;  // whatever the scene says, the trap waits for the game start
    SceneObject& rotor = Create("Rotor", &trapObject.GetTransform());
    auto& controller = Add<TrapAnimationController>(trapObject);
    controller.AnimationStartOffset = offset;
    return Trap{trapObject, animator, controller, rotor.GetTransform()};
  }
};

TEST_F(TrapAnimationControllerTest, TheTrapStandsStillUntilTheGameStartsAndThenRuns) {
  LoadScene();
  const Trap trap = CreateTrap("Spikes", 0.0f);
  Simulate(2.0);
  EXPECT_EQ(trap.animator->speed, 0.0f);
  EXPECT_EQ(trap.rotor->LocalRotation(), kRest);

  GameController::GameStartSendEvent();
  // At 60 frames a second, 15 frames are 0.25 s. One frame turns the rotor by 6 degrees, so the 2
  // degree tolerance below would already catch a start that is one frame off.
  Step(15);
  EXPECT_EQ(trap.animator->speed, 1.0f);
  // A quarter of the one-second spin: the rotor has turned about 90 degrees about y.
  EXPECT_NEAR(glm::degrees(glm::angle(trap.rotor->LocalRotation())), 90.0f, 2.0f);
}

TEST_F(TrapAnimationControllerTest, TheOffsetDelaysTheStartByThatMuchGameTime) {
  struct Case {
    float offset;
    float timeScale;
    int framesAfterBroadcast;  // 0: in the broadcast itself
  };
  // The frame count is offset / timeScale * 60: 1.5 s at full speed takes 90 frames, and at a
  // quarter of the speed it takes 6 s, or 360 frames. A negative offset acts like zero and starts
  // the trap within the broadcast call.
  for (const Case& c :
       {Case{0.0f, 1.0f, 0}, Case{-1.0f, 1.0f, 0}, Case{1.5f, 1.0f, 90}, Case{1.5f, 0.25f, 360}}) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", time scale " << c.timeScale);
    StartRun();
    LoadScene();
    const Trap trap = CreateTrap("Grinder", c.offset);
    Step();
    sr::Time::timeScale = c.timeScale;
    GameController::GameStartSendEvent();
    if (c.framesAfterBroadcast == 0) {
      EXPECT_EQ(trap.animator->speed, 1.0f);
      continue;
    }
    // Stopping one frame short and then taking the last frame alone pins the start to that exact
    // frame.
    Step(c.framesAfterBroadcast - 1);
    EXPECT_EQ(trap.animator->speed, 0.0f);
    Step();
    EXPECT_EQ(trap.animator->speed, 1.0f);
  }
}

TEST_F(TrapAnimationControllerTest, TrapsRemovedBeforeTheStartAreSkippedAndTheOthersStillStart) {
  LoadScene();
  const Trap destroyed = CreateTrap("Destroyed", 0.0f);
  const Trap bare = CreateTrap("ControllerRemoved", 0.0f);
  const Trap kept = CreateTrap("Kept", 0.0f);
  Step();
  // One trap goes as a whole, the other loses just its controller and keeps its Animator, so both
  // kinds of stale listener are met by the broadcast.
  GetScene().Destroy(*destroyed.object);
  GetScene().Destroy(*bare.controller);
  Step();
  ASSERT_EQ(destroyed.object, nullptr);
  ASSERT_EQ(bare.controller, nullptr);

  GameController::GameStartSendEvent();
  // The animator was created with speed 2, so the 0 comes from its controller's hold during the
  // first step; with the controller gone, nothing raises it again.
  EXPECT_EQ(bare.animator->speed, 0.0f);
  EXPECT_EQ(kept.animator->speed, 1.0f);
}

TEST_F(TrapAnimationControllerTest, WithoutAnAnimatorItSaysSoOnceAndTheBroadcastIsUnaffected) {
  LoadScene();
  SceneObject& lonely = Create("StillTrap");
  Add<TrapAnimationController>(lonely);
  const Trap kept = CreateTrap("Kept", 0.0f);
  Step();
  GameController::GameStartSendEvent();
  Step();
  EXPECT_EQ(kept.animator->speed, 1.0f);
  // The count spans the step before the broadcast, the broadcast and the step after it, so a
  // repeated warning from any of them fails the test.
  EXPECT_EQ(Log().Count(sr::LogLevel::Warning), 1u);
  EXPECT_TRUE(Log().Contains("StillTrap"));
}

// The whole road: the controller builds a level holding a trap; the trap waits through the
// menu and runs once the play button's SetGameActive broadcasts.
TEST_F(TrapAnimationControllerTest, ATrapInALevelWaitsThroughTheMenuUntilPlayStarts) {
  WriteAsset("templates/SpinTrap.json", R"({"root": {"id": 1, "name": "SpinTrap", "components": [
      {"type": "TrapType", "fields": {"type": 1}},
      {"type": "Animator", "fields": {"defaultState": "spin"}},
      {"type": "TrapAnimationController", "fields": {"AnimationStartOffset": 0.5}}],
    "children": [{"id": 2, "name": "Rotor"}]}})");
  // The level refers to the trap by template name, so the trap arrives as a nested instance and is
  // later found under its own name, "SpinTrap".
  WriteAsset("templates/TrapLevel.json", R"({"root": {"id": 1, "name": "TrapLevel",
      "children": [{"id": 2, "template": "SpinTrap", "position": [0, 0, 20]}]}})");
  WriteAsset("templates/Runner.json", R"({"root": {"id": 1, "name": "Runner"}})");
  LoadScene(R"({"id": 10, "name": "GameController", "components": [{"type": "GameController",
      "fields": {"Levels": ["TrapLevel"], "LevelWinGold": [10], "Characters": ["Runner"]}}]})");
  Step();
  SceneObject* trap = GetScene().Find("SpinTrap");
  ASSERT_NE(trap, nullptr);
  Animator* animator = trap->GetComponent<Animator>();
  Simulate(3.0);
  EXPECT_EQ(animator->speed, 0.0f);
  // Built by the controller in the middle of a frame, it did not move even in that frame.
  EXPECT_EQ(GetScene().Find("Rotor")->GetTransform().LocalRotation(), kRest);

  GameController::Instance()->SetGameActive();
  // The template's offset is 0.5 s, or 30 frames. This runs 29 of them, so the speed must still be
  // 0, and the single step after it completes the delay.
  Simulate(0.5 - 1.0 / 60.0);
  EXPECT_EQ(animator->speed, 0.0f);
  Step();
  EXPECT_EQ(animator->speed, 1.0f);
}

}  // namespace
}  // namespace spellrun
