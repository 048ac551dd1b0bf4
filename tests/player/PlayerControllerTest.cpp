/*
 * Plays short touch scripts against a built scene and checks what the runner makes of them: its
 * state, facing, velocity, camera mode, joysticks and sounds. Input does nothing until the game is
 * active, so the tests either start it with the build or call Build and activate it themselves. A
 * touch is a press, drags and a release, and a later drag without a release still belongs to the
 * same touch. The time scale and the list of lit objects are global, and tests that loop over
 * cases call StartRun before each rebuild.
 */
#include "player/PlayerController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "player/PlayerTestScene.h"

namespace spellrun {
namespace {

using sr::Vec2;
using sr::Vec3;
using State = PlayerController::PlayerState;
using Mode = CameraController::FollowMode;
using test::ExpectNear;

// Adds facing checks to the shared scene. A facing is a turn state from -1 (45 degrees left)
// through 0 (ahead) to 1 (45 degrees right), the scale on which the turn speeds below are counted.
class PlayerControllerTest : public test::PlayerScene {
 protected:
  // The tests read a full left turn as 315, not -45, so compare with values from 0 to 360.
  float YawDegrees() { return sr::ToEulerDegrees(Player().GetTransform().Rotation()).y; }
  // The sign picks the side and the magnitude is the blend weight, hence the negation for left
  // turns: -0.5 blends halfway to -45 and gives 22.5 degrees left.
  static sr::Quat Facing(float state) {
    const sr::Quat forward = glm::identity<sr::Quat>();
    return state >= 0.0f ? sr::LerpRotation(forward, sr::EulerDegrees(Vec3(0, 45, 0)), state)
                         : sr::LerpRotation(forward, sr::EulerDegrees(Vec3(0, -45, 0)), -state);
  }
  // The angle between whole rotations also catches an unwanted tilt, which a yaw check would miss.
  // One frame of a one-second turn is about 45 / 60 = 0.75 degrees, so the 0.05 tolerance exposes
  // a turn that is a single frame off.
  void ExpectFacing(float state, const std::string& when) {
    EXPECT_LT(sr::AngleDegrees(Player().GetTransform().Rotation(), Facing(state)), 0.05f) << when;
  }
};

// --- Start and the game-start broadcast ----------------------------------------------------

TEST_F(PlayerControllerTest, StartWiresTheJoysticksAndWaitsForTheGameStart) {
  Build();
  EXPECT_EQ(Player().CurrentPlayerState, State::Moving);
  EXPECT_FALSE(Player().IsActive());
  EXPECT_EQ(Movement().sendEventJoystick.Get(), &Cast());
  EXPECT_TRUE(Cast().IsHidden());
  EXPECT_FALSE(Movement().IsHidden());
  EXPECT_FLOAT_EQ(Player().FullJumpDuration(), 1.0f);
  EXPECT_FALSE(Anim().GetBool("Active"));

  Controller().SetGameActive();
  EXPECT_TRUE(Player().IsActive());
  EXPECT_TRUE(Anim().GetBool("Active"));
}

TEST_F(PlayerControllerTest, BeforeTheGameStartsTheCharacterStandsStillAndIgnoresSwipes) {
  Build();
  // One touch tries both swipe directions: down would jump and up would slow time, so the state,
  // the time scale and the sound count together rule out both.
  Swipe(Vec2(0.0f, -1.0f));
  Simulate(0.5);
  DragTo(Vec2(0.0f, 1.0f));
  Simulate(0.5);
  EXPECT_EQ(Player().CurrentPlayerState, State::Moving);
  EXPECT_FLOAT_EQ(sr::Time::timeScale, 1.0f);
  ExpectNear(Position(), Vec3(0.0f), 1e-5f, "position");
  EXPECT_EQ(Plays("jump"), 0);
}

TEST_F(PlayerControllerTest, TheTouchThatEndsTheTutorialStartsPlayButIsNoSwipe) {
  Build();
  Controller().CheckForIntro();  // level 0: the tutorial
  ASSERT_EQ(Controller().CurrentGameState, GameController::GameState::Intro);

  Press();
  EXPECT_EQ(Controller().CurrentGameState, GameController::GameState::Active);
  EXPECT_TRUE(Player().IsActive());
  // This drag is long and straight enough for a jump, so only its belonging to the starting touch
  // can keep the runner in Moving.
  DragTo(Vec2(0.0f, -1.0f));
  EXPECT_EQ(Player().CurrentPlayerState, State::Moving) << "the starting touch is not a swipe";
  // The finger has to lift here, since the starting touch stays excluded until a new press.
  Release();

  Swipe(Vec2(0.0f, -1.0f));
  EXPECT_EQ(Player().CurrentPlayerState, State::Jump) << "the next touch is";
}

// Here the game is still in Menu, not Intro, so the press has no tutorial to end.
TEST_F(PlayerControllerTest, TouchesOutsideTheTutorialDoNotStartPlay) {
  Build();
  Press();
  Release();
  EXPECT_EQ(Controller().CurrentGameState, GameController::GameState::Menu);
  EXPECT_FALSE(Player().IsActive());
}

// --- Swipes --------------------------------------------------------------------------------

TEST_F(PlayerControllerTest, OnlyADragNearlyStraightUpOrDownIsASwipe) {
  struct Case {
    Vec2 drag;  // joystick radii from the press
    float threshold;
    State expected;
  };
  // The threshold is how far the drag may fall short of a full pull straight up or down. With 0.1,
  // 0.95 up counts and 0.85 does not, while 0.3 already admits 0.75. Sideways error counts too:
  // (0.13, 0.99) lies 0.13 from (0, 1) and stays Moving. Pulling past one radius does no harm, as
  // 1.6 up shows.
  const Case cases[] = {
      {{0.0f, 0.95f}, 0.1f, State::Slomo},   {{0.0f, 1.6f}, 0.1f, State::Slomo},
      {{0.06f, 0.96f}, 0.1f, State::Slomo},  {{0.0f, 0.85f}, 0.1f, State::Moving},
      {{0.13f, 0.99f}, 0.1f, State::Moving}, {{0.3f, 1.2f}, 0.1f, State::Moving},
      {{0.0f, -0.95f}, 0.1f, State::Jump},   {{0.05f, -1.5f}, 0.1f, State::Jump},
      {{0.0f, -0.85f}, 0.1f, State::Moving}, {{1.0f, 0.0f}, 0.1f, State::Moving},
      {{0.0f, 0.75f}, 0.3f, State::Slomo},   {{0.0f, -0.75f}, 0.3f, State::Jump},
      {{0.0f, 0.65f}, 0.3f, State::Moving},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh runner, because the one before may have ended in Jump or Slomo,
    // where swipes are not read.
    StartRun();
    BuildAndStart(
        {.fields = "\"distMoveToCastOrJumpThreshold\": " + std::to_string(c.threshold) + ","});
    Swipe(c.drag);
    EXPECT_EQ(Player().CurrentPlayerState, c.expected)
        << "drag (" << c.drag.x << ", " << c.drag.y << "), threshold " << c.threshold;
  }
}

TEST_F(PlayerControllerTest, SwipesCountOnlyWhileMoving) {
  struct Case {
    Vec2 first, second;  // the second drag follows the first without lifting the finger
    State expected;
  };
  // The first two cases try to change the state with the opposite swipe, and the third pulls
  // further the same way. The sound count also shows that the down drag in slow motion started no
  // jump.
  for (const Case& c : {Case{{0, -1}, {0, 1}, State::Jump}, Case{{0, 1}, {0, -1}, State::Slomo},
                        Case{{0, 1}, {0, 2}, State::Slomo}}) {
    StartRun();
    BuildAndStart();
    Swipe(c.first);
    DragTo(c.second);
    Step(3);
    EXPECT_EQ(Player().CurrentPlayerState, c.expected);
    EXPECT_EQ(Plays("jump"), c.expected == State::Jump ? 1 : 0);
  }
}

TEST_F(PlayerControllerTest, HoldingTheJoystickDownJumpsAgainAsSoonAsEachJumpLands) {
  BuildAndStart();
  Swipe(Vec2(0.0f, -1.0f));
  EXPECT_EQ(Plays("jump"), 1);
  // A jump lasts one second and the next starts one frame after the landing, so 2.5 s holds
  // landings near 1 s and 2 s and stops in the middle of the third flight.
  Simulate(2.5);  // two more landings
  EXPECT_EQ(Plays("jump"), 3);
  EXPECT_EQ(Player().CurrentPlayerState, State::Jump);
}

TEST_F(PlayerControllerTest, ReleasingWhileMovingOnlyEndsTheSwipe) {
  BuildAndStart();
  // A sideways drag never enters slow motion, so the release must cause none of its exit effects.
  Swipe(Vec2(1.0f, 0.0f));
  Release();
  EXPECT_EQ(Player().CurrentPlayerState, State::Moving);
  EXPECT_EQ(Plays("enchant"), 0);
  EXPECT_FALSE(SlomoSource().IsPlaying());
  EXPECT_FALSE(Pointer().GetObject().ActiveSelf());
  // A new press without a drag is not a swipe either.
  Press();
  EXPECT_EQ(Player().CurrentPlayerState, State::Moving);
}

// --- Slow motion ---------------------------------------------------------------------------

TEST_F(PlayerControllerTest, ASwipeUpEntersSlowMotion) {
  BuildAndStart();
  Swipe(Vec2(1.0f, 0.0f));
  // Without this turn the runner would already look ahead, and the facing check below could not
  // show the snap.
  Simulate(0.5);  // half a turn to the right
  DragTo(Vec2(0.0f, 1.0f));

  EXPECT_EQ(Player().CurrentPlayerState, State::Slomo);
  EXPECT_FLOAT_EQ(sr::Time::timeScale, 0.25f);
  EXPECT_FALSE(Cast().IsHidden());
  EXPECT_TRUE(Movement().IsHidden());
  ExpectFacing(0.0f, "the facing snaps forward");
  EXPECT_TRUE(Pointer().GetObject().ActiveSelf());
  ExpectNear(Pointer().GetTransform().Position(), Position() + Vec3(0, 0.2f, 3), 1e-4f,
             "pointer placed ahead of the runner");
  EXPECT_EQ(Follow().CurrentFollowMode(), Mode::PlayerToCast);
  // Entering switches the camera at once, whereas leaving slow motion starts a transition.
  EXPECT_FALSE(Follow().IsTransitioning());
  EXPECT_TRUE(SlomoSource().IsPlaying());
}

TEST_F(PlayerControllerTest, InSlowMotionTheRunnerGoesStraightAtAQuarterOfItsSpeedPerRealSecond) {
  BuildAndStart();
  Swipe(Vec2(0.0f, 1.0f));
  DragTo(Vec2(1.0f, 1.0f));  // sideways on the cast joystick steers nothing
  const Vec3 before = Position();
  // Simulate counts real seconds: 2 s at a time scale of 0.25 is 0.5 s of game time, and at speed
  // 5 that covers 2.5 units. The velocity itself stays 5 because it is measured in game time. A
  // 0.02 s physics step covers 0.1 units, which sets the tolerance.
  Simulate(2.0);
  ExpectNear(Body().Velocity(), Vec3(0, 0, 5), 1e-4f, "velocity");
  EXPECT_NEAR(Position().x, before.x, 1e-4f);
  EXPECT_NEAR(Position().z - before.z, 2.0f * 5.0f * 0.25f, 0.11f);  // ± one step
}

TEST_F(PlayerControllerTest, ReleasingInSlowMotionLeavesItAndTurnsTheCameraBack) {
  BuildAndStart();
  Swipe(Vec2(0.0f, 1.0f));
  Step(10);
  Release();

  EXPECT_EQ(Player().CurrentPlayerState, State::Moving);
  EXPECT_FLOAT_EQ(sr::Time::timeScale, 1.0f);
  EXPECT_TRUE(Cast().IsHidden());
  EXPECT_FALSE(Movement().IsHidden());
  EXPECT_FALSE(Pointer().GetObject().ActiveSelf());
  EXPECT_EQ(Follow().CurrentFollowMode(), Mode::CastToPlayer);
  EXPECT_TRUE(Follow().IsTransitioning());
  EXPECT_FALSE(SlomoSource().IsPlaying());
  EXPECT_EQ(Plays("enchant"), 0) << "nothing was lit";
  EXPECT_TRUE(EnchantHighlight::CurrentlyHighlighted().empty());
}

TEST_F(PlayerControllerTest, ReleasingEnchantsEveryLitCarOnceWithOneSound) {
  BuildAndStart();
  // Both cars stand where the pointer appears; the third stays out of its reach.
  Car& first = MakeCar(Vec3(0.5f, 0, kPointerOffsetZ + 0.5f), false);
  Car& second = MakeCar(Vec3(-0.5f, 0, kPointerOffsetZ + 0.5f), false);
  Car& unlit = MakeCar(Vec3(4.0f, 0, kPointerOffsetZ + 0.5f), false);
  Swipe(Vec2(0.0f, 1.0f));
  // Eight frames last 0.133 s, so at least one physics step falls inside them and the pointer can
  // find the cars.
  Step(8);  // a physics step comes every 0.08 real s in slow motion
  // An assertion, because the checks after the release mean nothing unless exactly the two near
  // cars are lit.
  ASSERT_EQ(EnchantHighlight::CurrentlyHighlighted().size(), 2u);

  Release();
  for (Car* car : {&first, &second}) {
    EXPECT_TRUE(car->IsEnchanted);
    EXPECT_TRUE(car->GetComponent<EnchantHighlight>()->IsEnchanted);
    EXPECT_EQ(car->renderers[0]->SharedMaterial(), car->standard);
    EXPECT_FALSE(car->GetComponent<EnchantHighlight>()->highlightPS->GetObject().ActiveSelf())
        << "the glow goes off";
  }
  EXPECT_FALSE(unlit.IsEnchanted);
  EXPECT_FALSE(unlit.GetComponent<EnchantHighlight>()->IsEnchanted);
  EXPECT_EQ(Plays("enchant"), 1);
  EXPECT_TRUE(EnchantHighlight::CurrentlyHighlighted().empty());
}

TEST_F(PlayerControllerTest, SlowMotionKeepsTheTurnStateForTheNextSteeringChange) {
  BuildAndStart();
  Swipe(Vec2(1.0f, 0.0f));
  // The turn state is now 1. Slow motion overrides the visible facing but leaves this stored value
  // alone.
  Simulate(1.0);  // fully turned right
  ExpectFacing(1.0f, "turned right");
  DragTo(Vec2(0.0f, 1.0f));
  ExpectFacing(0.0f, "slow motion looks ahead");
  Step(5);
  ExpectFacing(0.0f, "and keeps looking ahead");

  // The axis drops to 0: the turn back starts from the stored right turn, in a frame whose game
  // time was still slowed.
  Release();
  // The release frame still advances by a quarter of a frame: 1 - 0.25 / 60 is about 0.996. A turn
  // state reset on entering slow motion would show 0 here instead.
  ExpectFacing(1.0f - 0.25f * static_cast<float>(kFrame), "one frame into the turn back");
  Simulate(1.0);
  ExpectFacing(0.0f, "back ahead");
}

// --- Facing --------------------------------------------------------------------------------

TEST_F(PlayerControllerTest, EveryTurnFromASettledFacingTakesOneSecondOfGameTime) {
  BuildAndStart();
  Swipe(Vec2(1.0f, 0.0f));  // the drag frame already turns by one frame
  ExpectFacing(static_cast<float>(kFrame), "first frame");
  // With the drag frame this makes 30 frames, or 0.5 s. The later counts of 29 allow for the drag
  // frame in the same way.
  Step(29);
  ExpectFacing(0.5f, "half way after 0.5 s");
  EXPECT_NEAR(Player().RotationStateTarget(), 1.0f, 0.0f);
  Step(30);
  ExpectFacing(1.0f, "fully right after 1 s");
  EXPECT_NEAR(YawDegrees(), 45.0f, 0.01f);

  // The speed follows from the distance at the moment the target changes, so a full swing from 1
  // to -1 takes no longer than a turn from the middle.
  DragTo(Vec2(-1.0f, 0.0f));  // right to left: two units at two per second
  Step(29);
  ExpectFacing(0.0f, "passing ahead after 0.5 s");
  Step(30);
  ExpectFacing(-1.0f, "fully left after 1 s");
  EXPECT_NEAR(YawDegrees(), 315.0f, 0.01f);
}

TEST_F(PlayerControllerTest, ATurnSpeedFactorShortensEveryTurn) {
  BuildAndStart({.fields = "\"rotationSpeedBase\": 2,"});
  Swipe(Vec2(-1.0f, 0.0f));
  // 30 frames at two units per second cover exactly the one unit from 0 to -1.
  Step(29);
  ExpectFacing(-1.0f, "a whole turn in half a second");
}

// --- Running and walls ---------------------------------------------------------------------

TEST_F(PlayerControllerTest, SteeringAddsTheSidewaysSpeedToTheRun) {
  struct Case {
    Vec2 drag;
    float x;
  };
  BuildAndStart();
  Step();
  // Sideways speed is all or nothing here: the diagonal drag gives the full 5, not 3.5. The half
  // pull up is too short for a swipe, so the runner stays in Moving and simply runs straight.
  for (const Case& c : {Case{{1, 0}, 5.0f}, Case{{-1, 0}, -5.0f}, Case{{0.0f, 0.5f}, 0.0f},
                        Case{{0.7f, 0.7f}, 5.0f}}) {
    Press();
    DragTo(c.drag);
    // Two frames last 0.033 s, longer than a 0.02 s physics step, so the new steering has reached
    // the body.
    Step(2);
    ExpectNear(Body().Velocity(), Vec3(c.x, 0, 5), 1e-4f,
               "drag " + std::to_string(c.drag.x) + ", " + std::to_string(c.drag.y));
    Release();
  }
  const Vec3 before = Position();
  Simulate(1.0);
  EXPECT_NEAR(Position().z - before.z, 5.0f, 0.11f);  // ± one step
  EXPECT_NEAR(Position().y, 0.0f, 1e-5f);
}

TEST_F(PlayerControllerTest, AWallStopsOnlySteeringIntoIt) {
  BuildAndStart();
  Swipe(Vec2(-1.0f, 0.0f));
  // At 5 units per second the 5.6 units to the wall take 1.12 s, which leaves time to run along it
  // with the finger still pulling left.
  Simulate(1.5);  // reaches the left wall (inner face at -6) and runs along it
  const Vec3 atWall = Position();
  EXPECT_NEAR(atWall.x, -5.6f, 0.05f);
  EXPECT_NEAR(Body().Velocity().x, 0.0f, 1e-4f) << "no steering into the wall";
  Simulate(0.5);
  EXPECT_NEAR(Position().x, atWall.x, 0.02f);
  EXPECT_NEAR(Position().z - atWall.z, 2.5f, 0.11f) << "the run goes on";

  DragTo(Vec2(1.0f, 0.0f));
  Step(2);
  EXPECT_NEAR(Body().Velocity().x, 5.0f, 1e-4f) << "steering away at once";
  Simulate(1.0);
  EXPECT_GT(Position().x, atWall.x + 4.0f);
  // Back in the open, the same left drag must steer again; a wall contact that was still
  // remembered would hold the sideways speed at 0.
  DragTo(Vec2(-1.0f, 0.0f));
  Step(2);
  EXPECT_NEAR(Body().Velocity().x, -5.0f, 1e-4f) << "the left wall flag was cleared";
}

TEST_F(PlayerControllerTest, TheRightWallIsHandledLikeTheLeft) {
  BuildAndStart();
  Swipe(Vec2(1.0f, 0.0f));
  // Mirrors the left wall's numbers, so a mix-up of the two sides would show as a wrong position
  // or as blocked steering away.
  Simulate(1.5);
  EXPECT_NEAR(Position().x, 5.6f, 0.05f);
  EXPECT_NEAR(Body().Velocity().x, 0.0f, 1e-4f);
  DragTo(Vec2(-1.0f, 0.0f));
  Step(2);
  EXPECT_NEAR(Body().Velocity().x, -5.0f, 1e-4f);
}

}  // namespace
}  // namespace spellrun
