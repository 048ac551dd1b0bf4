/*
 * Checks the runner's jump as a fixed curve: apex, duration and forward speed are given, and
 * launch speed and extra downward pull are derived from them. Most tests launch with a downward
 * swipe, while the last two call DoorJump directly. They then count 60 frames to the second and
 * look at the body in flight or at the landing. A finger still held down at the landing jumps
 * again one frame later, so tests that need a single jump release first or stop counting in time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "player/PlayerController.h"
#include "player/PlayerTestScene.h"

namespace spellrun {
namespace {

using sr::Vec2;
using sr::Vec3;
using State = PlayerController::PlayerState;
using Mode = CameraController::FollowMode;
using test::ExpectNear;

constexpr Vec2 kDown{0.0f, -1.0f};

// Adds a recorded swipe jump to the shared scene, so that flights under different settings can be
// compared frame by frame.
class PlayerJumpTest : public test::PlayerScene {
 protected:
  /// Heights after each frame of a swipe jump (from the frame after the swipe up to the frame
  /// before the landing), the frames from the swipe to the landing and the forward distance.
  struct Flight {
    std::vector<float> heights;
    float forward = 0.0f;
    int frames = 0;  // frames from the swipe to the landing
  };
  // The runner must be in Moving, or the drag is no swipe. The release takes one frame, so
  // counting starts at 1 and heights[i] is the height i + 1 frames after the launch.
  Flight SwipeJump() {
    Flight flight;
    Press();
    const float startZ = Position().z;
    DragTo(kDown);
    Release();  // one jump only
    EXPECT_EQ(Player().CurrentPlayerState, State::Jump);
    // The cap of 200 frames ends the loop if the runner never lands; the caller then sees a wrong
    // frame count instead of a hang.
    for (flight.frames = 1; Player().CurrentPlayerState == State::Jump && flight.frames < 200;
         ++flight.frames) {
      flight.heights.push_back(Position().y);
      Step();
    }
    flight.forward = Position().z - startZ;
    return flight;
  }
};

TEST_F(PlayerJumpTest, ASwipeJumpFollowsTheSameParabolaWhateverTheGravity) {
  std::vector<float> reference;
  // The first gravity supplies the reference flight. Zero and 2 need more extra pull than usual,
  // and 30 needs less.
  for (const float g : {9.81f, 30.0f, 0.0f, 2.0f}) {
    StartRun();
    BuildAndStart();
    // Gravity changes after the build but before the swipe, so the pull has to be worked out at
    // launch and not once at the start.
    GetRuntime().Physics().SetGravity(Vec3(0.0f, -g, 0.0f));
    Step();
    const Flight flight = SwipeJump();
    const std::string label = "gravity " + std::to_string(g);
    EXPECT_EQ(flight.frames, 60) << label << ": lands after one second";
    // Must stop the test on failure, since fixed indices are read below. Landing in frame 60
    // leaves 59 heights in the air.
    ASSERT_EQ(flight.heights.size(), 59u);
    // At 0.5 s the apex, 5 up (the fixed steps' explicit integration undershoots by v·dt/2).
    EXPECT_NEAR(flight.heights[29], 5.0f, 0.25f) << label;
    // The curve is 4 * 5 * t * (1 - t), so t = 0.25 gives 3.75.
    EXPECT_NEAR(flight.heights[14], 3.75f, 0.25f) << label << ": a quarter in, 3/4 of the apex";
    EXPECT_NEAR(flight.forward, 10.0f, 0.25f) << label << ": 10 forward in the second";
    if (reference.empty()) {
      reference = flight.heights;
      continue;
    }
    // Until the last steps, where the floor may catch a deep dip, the flights are the same.
    for (size_t i = 0; i < 54; ++i)
      EXPECT_NEAR(flight.heights[i], reference[i], 1e-3f) << label << " frame " << i;
  }
}

TEST_F(PlayerJumpTest, AJumpClipTheAnimatorDoesNotListIsReportedAndTimesOneSecond) {
  test::RunnerOptions options;
  options.jumpSeconds = 0.6f;
  options.jumpClip = "leap";
  // The 0.6 s clip exists under a name the animator does not know, so its length must not be used.
  Build(options);
  EXPECT_TRUE(Log().Contains("no clip 'leap'"));
  EXPECT_FLOAT_EQ(Player().FullJumpDuration(), 1.0f);
}

TEST_F(PlayerJumpTest, TheLandingPutsTheRunnerExactlyOnTheFloorHeight) {
  for (const float floor : {0.0f, 0.25f}) {
    StartRun();
    BuildAndStart({.fields = "\"floorHeight\": " + std::to_string(floor) + ","});
    SwipeJump();
    // Compared exactly: the landing has to set the height itself, as a body merely settling on the
    // floor would end slightly off.
    EXPECT_EQ(Position().y, floor);
    EXPECT_EQ(Player().CurrentPlayerState, State::Moving);
    EXPECT_FALSE(Player().IsJumping);
    EXPECT_EQ(Body().Constraints(), PlayerController::constraintsNormal);
    EXPECT_FALSE(Body().UseGravity());
    Simulate(0.5);
    EXPECT_EQ(Position().y, floor) << "and stays there";
    EXPECT_NEAR(Body().Velocity().z, 5.0f, 1e-4f) << "running again";
  }
}

TEST_F(PlayerJumpTest, AJumpLaunchesAtFourApexesPerDurationWithTheRestOfThePullAdded) {
  BuildAndStart();
  Swipe(kDown);
  EXPECT_EQ(Body().Constraints(), PlayerController::constraintsJump);
  EXPECT_TRUE(Body().UseGravity());
  ExpectNear(Body().Velocity(), Vec3(0.0f, 20.0f, 10.0f), 1e-4f, "launch");
  // An apex of 5 in one second needs a total pull of 8 * 5 / 1² = 40. Gravity already supplies
  // 9.81, and only the rest is added.
  ExpectNear(Player().additionalGravity, Vec3(0.0f, -(40.0f - 9.81f), 0.0f), 1e-3f, "extra pull");
  EXPECT_TRUE(Player().IsJumping);
  EXPECT_EQ(Plays("jump"), 1);
  EXPECT_EQ(Plays("big_jump"), 0);
}

TEST_F(PlayerJumpTest, AJumpDropsSteeringAndLooksAhead) {
  BuildAndStart();
  Swipe(Vec2(1.0f, 0.0f));
  // Leaves the runner half turned and moving sideways, so both resets by the jump are visible.
  Simulate(0.5);
  DragTo(kDown);
  ExpectNear(Body().Velocity(), Vec3(0.0f, 20.0f, 10.0f), 1e-4f, "no sideways speed");
  EXPECT_LT(sr::AngleDegrees(Player().GetTransform().Rotation(), glm::identity<sr::Quat>()), 1e-3f);
}

TEST_F(PlayerJumpTest, TheJumpLastsAsLongAsTheJumpClip) {
  BuildAndStart({.jumpSeconds = 0.6f});
  EXPECT_FLOAT_EQ(Player().FullJumpDuration(), 0.6f);
  Swipe(kDown);
  Release();
  EXPECT_EQ(Follow().CurrentFollowMode(), Mode::JumpToPlayer);
  EXPECT_TRUE(Follow().IsTransitioning());
  EXPECT_FALSE(Follow().IsDampInFastRange()) << "smooth phase for the air time";
  // With the release frame these are 35 frames; the 36th completes 0.6 s.
  Step(34);  // 0.583 s after the swipe
  EXPECT_EQ(Player().CurrentPlayerState, State::Jump);
  EXPECT_TRUE(Player().IsJumping);
  Step();  // 0.6 s
  EXPECT_EQ(Player().CurrentPlayerState, State::Moving);
  EXPECT_FALSE(Player().IsJumping);
}

TEST_F(PlayerJumpTest, TheFlightCountsGameTime) {
  BuildAndStart();
  Swipe(kDown);
  sr::Time::timeScale = 0.5f;
  // At half speed one second of game time takes 120 frames, so the runner is still in the air
  // after 119.
  Step(119);
  EXPECT_EQ(Player().CurrentPlayerState, State::Jump);
  Step();
  EXPECT_EQ(Player().CurrentPlayerState, State::Moving);
}

TEST_F(PlayerJumpTest, ConsecutiveJumpsAlternateTheTwoAnimationsFlippingAtEachLanding) {
  BuildAndStart();
  Press();
  DragTo(kDown);  // held: each landing jumps again in the next frame
  struct Expect {
    bool jump, mirrored;
  };
  for (const Expect& e : {Expect{true, false}, Expect{false, true}, Expect{true, false}}) {
    EXPECT_EQ(Anim().GetBool("Jump"), e.jump);
    EXPECT_EQ(Anim().GetBool("JumpMirrored"), e.mirrored);
    // One round is 59 frames in the air, one for the landing and one for the next launch, so each
    // pass of the loop begins on a launch frame.
    Step(59);  // still in the air: nothing flips
    EXPECT_EQ(Anim().GetBool("Jump"), e.jump);
    EXPECT_EQ(Anim().GetBool("JumpMirrored"), e.mirrored);
    Step();  // landing
    EXPECT_FALSE(Anim().GetBool("Jump"));
    EXPECT_FALSE(Anim().GetBool("JumpMirrored"));
    Step();  // the held finger jumps again
    ASSERT_EQ(Player().CurrentPlayerState, State::Jump);
  }
}

TEST_F(PlayerJumpTest, ADoorJumpIsHigherFasterAndLouder) {
  BuildAndStart();
  Step();
  const float startZ = Position().z;
  Player().DoorJump();
  // The swipe jump's formula with an apex of 15: 4 * 15 / 1 = 60 upwards, in the same one second
  // of flight.
  ExpectNear(Body().Velocity(), Vec3(0.0f, 60.0f, 20.0f), 1e-3f, "launch");
  EXPECT_EQ(Plays("big_jump"), 1);
  EXPECT_EQ(Plays("jump"), 0);
  Step(30);
  EXPECT_NEAR(Position().y, 15.0f, 0.7f) << "apex after half the flight";
  Step(30);
  EXPECT_EQ(Player().CurrentPlayerState, State::Moving);
  EXPECT_EQ(Position().y, 0.0f);
  EXPECT_NEAR(Position().z - startZ, 20.0f, 0.5f);
}

TEST_F(PlayerJumpTest, TheDoorsRequestJumpsFromAnyState) {
  BuildAndStart();
  Swipe(Vec2(0.0f, 1.0f));
  ASSERT_EQ(Player().CurrentPlayerState, State::Slomo);
  // Swipes are ignored in slow motion, but the door's request does not depend on the state being
  // Moving.
  Player().DoorJump();
  EXPECT_EQ(Player().CurrentPlayerState, State::Jump);
  EXPECT_TRUE(Player().IsJumping);
}

}  // namespace
}  // namespace spellrun
