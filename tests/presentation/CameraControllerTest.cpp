/*
 * Checks where the follow camera stands from frame to frame: rigidly at a fixed offset from its
 * target, or in a transition that may smooth first and then catches up. The fixture builds a
 * camera, a runner and a pointer; a typical test calls Setup, runs one frame to start, switches
 * with SetFollow and moves the transforms between frames. Several rigid checks demand exact
 * equality, while recomputed paths go through ExpectNear. Damped recomputes the smoothing step in
 * double precision and is the yardstick both for the camera's smooth phase and for the engine's
 * SmoothDamp.
 */
#include "presentation/CameraController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "enchanting/CastPointer.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "player/PlayerController.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

using sr::Vec3;
using Mode = CameraController::FollowMode;

// Above the target and behind it on z, since the runner runs towards +z. With x at zero, a
// sideways move of the camera can only come from its target.
const Vec3 kOffset{0.0f, 9.5f, -9.0f};

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " x";
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " y";
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what << " z";
}

/// The critically damped step as the design gives it, in double precision, as a reference.
struct Damped {
  double c[3], v[3];
  // Moves c towards t and updates v by one step of dt. The polynomial in e stands in for an
  // exponential decay. The axes are independent up to the overshoot test, which judges the vector
  // as a whole.
  void Step(const double t[3], double smoothTime, double dt) {
    // The floor keeps omega finite when the smoothing time is zero, as in the last case of the
    // formula test.
    const double s = std::max(smoothTime, 0.0001);
    const double omega = 2.0 / s;
    const double x = omega * dt;
    const double e = 1.0 / (1.0 + x + 0.48 * x * x + 0.235 * x * x * x);
    // The new position is held in p because the overshoot test still needs the old one in c.
    double p[3];
    for (int i = 0; i < 3; ++i) {
      const double d = c[i] - t[i];
      const double k = (v[i] + omega * d) * dt;
      v[i] = (v[i] - omega * k) * e;
      p[i] = t[i] + (d + k) * e;
    }
    // The dot product is positive when the step ends beyond the target as seen from its start; the
    // step then stops on the target with no velocity. With c = 0, t = 1, v = 100, smoothing time
    // 0.3 and dt 0.1, e is about 0.513 and p about 5.27, so passed is about 4.27 and c becomes 1.
    double passed = 0.0;
    for (int i = 0; i < 3; ++i)
      passed += (t[i] - c[i]) * (p[i] - t[i]);
    for (int i = 0; i < 3; ++i) {
      c[i] = passed > 0.0 ? t[i] : p[i];
      if (passed > 0.0) v[i] = 0.0;
    }
  }
};

/// A camera with its follow behaviour, a bare character and a bare pointer whose transforms the
/// tests move by hand.
class CameraControllerTest : public sr::test::EngineTest {
 protected:
  CameraControllerTest() { MakeRig(); }

  void MakeRig() {
    sr::SceneObject& cameraObject = Create("Main Camera");
    cameraObject.SetTag(sr::Camera::kMainCameraTag);
    Add<sr::Camera>(cameraObject);
    follow = &Add<CameraController>(cameraObject);
    // Both values must be in place before the first frame, when the camera takes its orientation.
    follow->offsetNormal = kOffset;
    follow->rotationNormal = sr::EulerDegrees(Vec3(35.0f, 0.0f, 0.0f));
    player = &Add<PlayerController>(Create("Runner"));
    pointer = &Add<CastPointer>(Create("Pointer"));
    pointer->GetTransform().SetPosition(Vec3(2.0f, 0.2f, 6.0f));
  }

  void Setup(bool active = true) { follow->SetupCamera(player, pointer, active); }
  Vec3 At() const { return follow->GetTransform().Position(); }
  void PlaceCamera(Vec3 position) { follow->GetTransform().SetPosition(position); }
  void MoveRunner(Vec3 position) { player->GetTransform().SetPosition(position); }

  CameraController* follow = nullptr;
  PlayerController* player = nullptr;
  CastPointer* pointer = nullptr;
};

// --- Rigid following and Active -------------------------------------------------------------

TEST_F(CameraControllerTest, AtStartItTakesItsOrientationAndFollowsTheCharacterRigidly) {
  Setup();
  Step();
  EXPECT_EQ(follow->CurrentFollowMode(), Mode::CastToPlayer);
  EXPECT_FALSE(follow->IsTransitioning());
  EXPECT_LT(sr::AngleDegrees(follow->GetTransform().Rotation(), follow->rotationNormal), 1e-4f);
  // The last position lifts the runner to y = 4 and the offset must still be the plain one; only
  // transitions scale it with height.
  for (const Vec3 runner : {Vec3(0, 0, 1), Vec3(-3, 0, 7.5f), Vec3(1, 4, 9)}) {
    MoveRunner(runner);
    Step();
    EXPECT_EQ(At(), runner + kOffset) << "exactly, every frame";
  }
}

TEST_F(CameraControllerTest, WhileInactiveNothingMovesTheCamera) {
  Setup(false);
  PlaceCamera(Vec3(7.0f, 7.0f, 7.0f));
  Step();
  for (const Mode mode : {Mode::CastToPlayer, Mode::PlayerToCast, Mode::JumpToPlayer}) {
    // Only the jump gets a smoothing time, so the inactive camera is tried against transitions
    // with and without a smooth phase.
    follow->SetFollow(mode, mode == Mode::JumpToPlayer ? 0.5f : 0.0f);
    MoveRunner(Vec3(0.0f, 1.0f, 20.0f));
    Step(5);
    EXPECT_EQ(At(), Vec3(7.0f, 7.0f, 7.0f));
  }
}

TEST_F(CameraControllerTest, SetupTakesTwiceTheRunSpeedForTheCatchUpAndLeavesTheModeAlone) {
  player->forwardSpeed = 7.0f;
  // The first frame and a pending transition come before Setup, so the checks below would notice
  // if Setup reset the mode or the transition.
  Step();
  follow->SetFollow(Mode::JumpToPlayer, 1.0f);
  Setup();
  EXPECT_FLOAT_EQ(follow->MoveTowardsMinSpeed(), 14.0f);
  EXPECT_TRUE(follow->Active);
  EXPECT_EQ(follow->CurrentFollowMode(), Mode::JumpToPlayer);
  EXPECT_TRUE(follow->IsTransitioning());
  EXPECT_FALSE(follow->IsDampInFastRange());
}

TEST_F(CameraControllerTest, FollowingThePointerIsRigidFromTheFirstFrame) {
  Setup();
  Step();
  follow->SetFollow(Mode::PlayerToCast, 0.0f);
  EXPECT_FALSE(follow->IsTransitioning());
  // This mode starts no transition, so one frame is enough to bring the camera to the pointer's
  // offset.
  Step();
  EXPECT_EQ(At(), pointer->GetTransform().Position() + kOffset);
  pointer->GetTransform().SetPosition(Vec3(-1.0f, 0.2f, 9.0f));
  Step();
  EXPECT_EQ(At(), Vec3(-1.0f, 0.2f, 9.0f) + kOffset);
}

// --- Catch-up -------------------------------------------------------------------------------

TEST_F(CameraControllerTest, CatchUpMovesStraightAtATargetRaisedByTheDistance) {
  Setup();  // catch-up base speed 2 × 5
  Step();
  follow->SetFollow(Mode::PlayerToCast, 0.0f);
  Step();
  follow->SetFollow(Mode::CastToPlayer, 0.0f);
  EXPECT_TRUE(follow->IsDampInFastRange()) << "no smooth phase";

  // The runner stands still here, so the target can be computed once for all three frames.
  const Vec3 target = player->GetTransform().Position() + kOffset;
  for (int frame = 0; frame < 3; ++frame) {
    const Vec3 previous = At();
    const float d = glm::distance(previous, target);
    // The raise uses only the distance in x and z, while the speed uses the full distance d. At d
    // = 6 the speed is 10 × 7 = 70 units per second. Both shrink as the camera closes in, so the
    // raised target sinks back to the plain one.
    const float ground = glm::length(sr::Vec2(target.x - previous.x, target.z - previous.z));
    Step();
    // Every catch-up frame (the first included) moves at most 10 × (1 + d) per real second,
    // towards the target raised by its distance along the ground.
    const Vec3 expected = sr::MoveTowards(previous, target + sr::kUp * ground,
                                          10.0f * (1.0f + d) * static_cast<float>(kFrame));
    ExpectNear(At(), expected, 1e-4f, "catch-up frame " + std::to_string(frame));
  }
  EXPECT_TRUE(follow->IsTransitioning());
}

TEST_F(CameraControllerTest, TheCatchUpEndsWithinTheThresholdWithoutAMoveThenFollowsRigidly) {
  Setup();
  Step();
  // The camera already follows the runner, yet asking for the same mode again starts a catch-up;
  // without one, the next frame would move the camera rigidly.
  follow->SetFollow(Mode::CastToPlayer, 0.0f);
  // The character comes to the camera: its target is 0.08 from where the camera is.
  const Vec3 camera = At();
  MoveRunner(camera - kOffset + Vec3(0.0f, 0.0f, 0.08f));
  Step();
  EXPECT_FALSE(follow->IsTransitioning());
  EXPECT_EQ(At(), camera) << "the frame that ends the catch-up does not move the camera";
  Step();
  EXPECT_EQ(At(), camera + Vec3(0.0f, 0.0f, 0.08f)) << "then rigid, at the plain offset";
}

TEST_F(CameraControllerTest, CatchingUpWithARunningCharacterEndsInRigidFollowing) {
  Setup();
  Step();
  Vec3 runner = player->GetTransform().Position();
  for (const float runSpeed : {5.0f, 10.0f}) {  // running, and boosted by a car
    SCOPED_TRACE(testing::Message() << "running at " << runSpeed);
    follow->SetFollow(Mode::PlayerToCast, 0.0f);
    Step();  // the camera is at the pointer, ahead and to the side
    follow->SetFollow(Mode::CastToPlayer, 0.0f);
    int frames = 0;
    // The limit of 600 frames lets the test fail instead of hanging if the catch-up never ends. At
    // 10 units per second the runner matches the base catch-up speed, so only the part that grows
    // with distance closes the gap.
    while (follow->IsTransitioning() && frames < 600) {
      runner.z += runSpeed * static_cast<float>(kFrame);  // the run goes on meanwhile
      MoveRunner(runner);
      Step();
      ++frames;
    }
    EXPECT_LT(frames, 120) << "the catch-up should end within two seconds";
    // The frame that ends the catch-up leaves the camera where it is, so one more frame is needed
    // to see rigid following.
    runner.z += runSpeed * static_cast<float>(kFrame);
    MoveRunner(runner);
    Step();
    ExpectNear(At(), runner + kOffset, 1e-4f, "rigid again");
  }
}

TEST_F(CameraControllerTest, ANegativeSmoothingTimeSkipsTheSmoothPhaseLikeZero) {
  Setup();
  Step();
  // No frame runs before the checks: SetFollow itself must skip to the catch-up.
  follow->SetFollow(Mode::JumpToPlayer, -1.0f);
  EXPECT_TRUE(follow->IsTransitioning());
  EXPECT_TRUE(follow->IsDampInFastRange());
}

TEST_F(CameraControllerTest, TransitionTargetsRiseWithTheCharactersHeight) {
  Setup();
  Step();
  MoveRunner(Vec3(0.0f, 2.0f, 4.0f));  // in the air: the offset × (1 + 2 × 0.1)
  follow->SetFollow(Mode::JumpToPlayer, 3.0f);
  // Stops just before the 3 s smooth phase ends. The scaled offset is (0, 11.4, -10.8), so the
  // camera should be at (0, 13.4, -6.8), against (0, 11.5, -5) once it is rigid.
  Simulate(2.9);
  ExpectNear(At(), Vec3(0.0f, 2.0f, 4.0f) + 1.2f * kOffset, 1e-3f,
             "smoothed onto the raised target");
  Simulate(0.2);  // the catch-up finds it there and ends; then rigid, unscaled
  EXPECT_FALSE(follow->IsTransitioning());
  EXPECT_EQ(At(), Vec3(0.0f, 2.0f, 4.0f) + kOffset);
}

// --- Smooth phase ---------------------------------------------------------------------------

TEST_F(CameraControllerTest, TheSmoothPhaseIsTheCriticallyDampedStepWithATighteningTime) {
  for (const float timeScale : {1.0f, 0.25f}) {
    StartRun();
    MakeRig();
    Setup();
    Step();
    // The runner stays at height zero, so the transition target uses the unscaled offset.
    MoveRunner(Vec3(3.0f, 0.0f, 12.0f));
    sr::Time::timeScale = timeScale;
    // At 60 frames a second, 29 frames make 0.483 s and 30 make 0.5 s, so the phase ends in the
    // 30th frame, clear of an exact tie.
    follow->SetFollow(Mode::JumpToPlayer, 0.49f);
    const Vec3 start = At();
    const Vec3 target = Vec3(3.0f, 0.0f, 12.0f) + kOffset;
    Damped reference{{start.x, start.y, start.z}, {0.0, 0.0, 0.0}};
    const double t[3] = {target.x, target.y, target.z};
    double accelerator = 1.0;
    const std::string label = "time scale " + std::to_string(timeScale);
    for (int frame = 1; frame <= 30; ++frame) {
      ASSERT_FALSE(follow->IsDampInFastRange()) << label << ", frame " << frame;
      Step();
      // The phase's timers run in real time; the step itself in game time.
      accelerator += kFrame;
      // The smoothing time is 0.25 divided by the accelerator: about 0.246 in the first frame and
      // 0.167 in the 30th, when the accelerator has reached 1.5.
      reference.Step(t, 0.5 / (accelerator * 2.0), kFrame * timeScale);
      ExpectNear(At(), Vec3(reference.c[0], reference.c[1], reference.c[2]), 2e-3f,
                 label + ", frame " + std::to_string(frame));
    }
    EXPECT_TRUE(follow->IsDampInFastRange()) << label << ": catch-up after 0.49 real s";
    // Shows that the smooth phase ended by its timer and not by arriving.
    EXPECT_GT(glm::distance(At(), target), 0.1f) << label << ": not there yet";
  }
}

TEST_F(CameraControllerTest, TheEnginesSmoothingStepIsTheDesignsFormula) {
  struct Case {
    Vec3 current, target, velocity;
    float smoothTime, dt;
  };
  for (const Case& c : {Case{{0, 0, 0}, {10, 0, 0}, {0, 0, 0}, 0.25f, 1.0f / 60},
                        Case{{1, 2, 3}, {-4, 6, 0}, {3, -1, 2}, 0.1f, 0.05f},
                        Case{{0, 0, 0}, {1, 0, 0}, {100, 0, 0}, 0.3f, 0.1f},  // overshoots
                        Case{{0, 0, 0}, {0, 0, 5}, {0, 0, 0}, 0.0f, 1.0f / 60}}) {
    // SmoothDamp updates the velocity in place, so it gets a copy and the case keeps its start
    // value for the reference.
    Vec3 velocity = c.velocity;
    const Vec3 result = sr::SmoothDamp(c.current, c.target, velocity, c.smoothTime, c.dt);
    Damped reference{{c.current.x, c.current.y, c.current.z},
                     {c.velocity.x, c.velocity.y, c.velocity.z}};
    const double t[3] = {c.target.x, c.target.y, c.target.z};
    reference.Step(t, c.smoothTime, c.dt);
    ExpectNear(result, Vec3(reference.c[0], reference.c[1], reference.c[2]), 1e-4f, "position");
    ExpectNear(velocity, Vec3(reference.v[0], reference.v[1], reference.v[2]), 1e-3f, "velocity");
  }
}

TEST_F(CameraControllerTest, SpeedChangesScaleTheJumpSmoothingAndTheCatchUpAndUndoExactly) {
  Setup();
  const float smoothing = follow->baseSmoothDampJumpToPlayer;
  const float catchUp = follow->MoveTowardsMinSpeed();
  follow->PlayerSpeedChanged(2.0f);
  EXPECT_FLOAT_EQ(follow->baseSmoothDampJumpToPlayer, smoothing / 2.0f);
  EXPECT_FLOAT_EQ(follow->MoveTowardsMinSpeed(), catchUp * 2.0f);
  // The factor applies to the current values, not to the original ones: 2 and then 0.5 multiply to
  // 1, which restores both.
  follow->PlayerSpeedChanged(0.5f);
  EXPECT_FLOAT_EQ(follow->baseSmoothDampJumpToPlayer, smoothing);
  EXPECT_FLOAT_EQ(follow->MoveTowardsMinSpeed(), catchUp);
}

}  // namespace
}  // namespace spellrun
