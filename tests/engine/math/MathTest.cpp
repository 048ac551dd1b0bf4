#include "engine/math/Math.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtx/euler_angles.hpp>

namespace sr {
namespace {

constexpr float kTolerance = 1e-4f;

::testing::AssertionResult VecNear(Vec3 actual, Vec3 expected, float tolerance = kTolerance) {
  if (glm::length(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x
         << ", " << expected.y << ", " << expected.z << ")";
}

// Same rotation, whatever the quaternion's sign: compare where two axes end up.
::testing::AssertionResult SameRotation(Quat actual, Quat expected) {
  ::testing::AssertionResult right = VecNear(actual * kRight, expected * kRight);
  if (!right) return right << " (image of +x)";
  ::testing::AssertionResult up = VecNear(actual * kUp, expected * kUp);
  if (!up) return up << " (image of +y)";
  return ::testing::AssertionSuccess();
}

// Shortest angular distance between two angles in degrees.
float AngleGap(float a, float b) {
  const float gap = std::fmod(std::fabs(a - b), 360.0f);
  return gap > 180.0f ? 360.0f - gap : gap;
}

Quat Yaw(float degrees) {
  return EulerDegrees(Vec3(0.0f, degrees, 0.0f));
}

const Quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);

// --- Color ----------------------------------------------------------------------------------

TEST(ColorLerp, BlendsEachComponentAndClampsT) {
  const Color from{0.0f, 0.25f, 0.5f, 1.0f};
  const Color to{1.0f, 0.75f, 0.0f, 0.5f};
  EXPECT_EQ(Lerp(from, to, 0.5f), (Color{0.5f, 0.5f, 0.25f, 0.75f}));
  EXPECT_EQ(Lerp(from, to, -3.0f), from);
  EXPECT_EQ(Lerp(from, to, 7.0f), to);
  EXPECT_FALSE(Lerp(from, to, 0.5f) == to);
  EXPECT_EQ(Color{}, (Color{1, 1, 1, 1}));
}

// --- Euler angles ---------------------------------------------------------------------------

// Hand-worked: roll first, then pitch, then yaw; positive yaw turns forward towards +x, positive
// pitch tips forward downwards.
struct EulerCase {
  Vec3 degrees;
  Vec3 input;
  Vec3 expected;
};

TEST(EulerDegrees, AppliesRollThenPitchThenYaw) {
  const std::vector<EulerCase> cases = {
      {{0, 90, 0}, kForward, kRight},
      {{90, 0, 0}, kForward, -kUp},
      {{0, 0, 90}, kRight, kUp},
      // Roll takes +x to +y, pitch then takes +y to +z; the other order would leave +y.
      {{90, 0, 90}, kRight, kForward},
      // Pitch leaves +x alone and yaw then takes it backwards.
      {{90, 90, 0}, kRight, -kForward},
      // Roll lifts +x to +y, which yaw leaves alone; yaw first would end at -z.
      {{0, 90, 90}, kRight, kUp},
  };
  for (const EulerCase& c : cases) {
    EXPECT_TRUE(VecNear(EulerDegrees(c.degrees) * c.input, c.expected))
        << "angles " << c.degrees.x << ", " << c.degrees.y << ", " << c.degrees.z;
  }
}

TEST(EulerDegrees, MatchesGlmEulerAngleYXZ) {
  for (float x = -170.0f; x <= 180.0f; x += 35.0f) {
    for (float y = -180.0f; y <= 180.0f; y += 50.0f) {
      for (float z = -90.0f; z <= 270.0f; z += 65.0f) {
        const Mat4 m = glm::eulerAngleYXZ(glm::radians(y), glm::radians(x), glm::radians(z));
        EXPECT_TRUE(SameRotation(EulerDegrees(Vec3(x, y, z)), glm::quat_cast(m)))
            << "angles " << x << ", " << y << ", " << z;
      }
    }
  }
}

TEST(EulerDegrees, SignFollowsTheAnglesNotTheRotation) {
  // Yaw 270 and yaw -90 are one rotation but opposite quaternions; the difference is visible
  // through LerpRotation.
  const Quat a = Yaw(270.0f);
  const Quat b = Yaw(-90.0f);
  EXPECT_TRUE(SameRotation(a, b));
  EXPECT_LT(a.w, 0.0f);
  EXPECT_GT(b.w, 0.0f);
}

TEST(ToEulerDegrees, RoundTripsManyAnglesIncludingPitchNearNinety) {
  const std::vector<float> pitches = {-90.0f, -89.999f, -89.9f, -60.0f, -1.0f, 0.0f,
                                      0.01f,  45.0f,    89.5f,  89.99f, 90.0f};
  for (float pitch : pitches) {
    for (float yaw = -180.0f; yaw <= 360.0f; yaw += 37.5f) {
      for (float roll = -135.0f; roll <= 315.0f; roll += 45.0f) {
        const Quat q = EulerDegrees(Vec3(pitch, yaw, roll));
        const Vec3 angles = ToEulerDegrees(q);
        SCOPED_TRACE(::testing::Message() << "angles " << pitch << ", " << yaw << ", " << roll);
        for (int i = 0; i < 3; ++i) {
          EXPECT_GE(angles[i], 0.0f);
          EXPECT_LT(angles[i], 360.0f);
        }
        EXPECT_TRUE(SameRotation(EulerDegrees(angles), q));
        if (std::fabs(pitch) < 89.0f) {
          EXPECT_LT(AngleGap(angles.x, pitch), 1e-3f);
          EXPECT_LT(AngleGap(angles.y, yaw), 1e-3f);
          EXPECT_LT(AngleGap(angles.z, roll), 1e-3f);
        }
      }
    }
  }
}

TEST(ToEulerDegrees, ReportsAnglesInZeroTo360) {
  EXPECT_TRUE(VecNear(ToEulerDegrees(EulerDegrees(Vec3(-30.0f, -90.0f, -1.0f))),
                      Vec3(330.0f, 270.0f, 359.0f), 1e-3f));
  // A hair below zero must not come back as 360.
  EXPECT_EQ(ToEulerDegrees(Yaw(-1e-6f)).y, 0.0f);
}

// --- Interpolation --------------------------------------------------------------------------

TEST(LerpRotation, InterpolatesComponentsNotAngles) {
  // Midway the blend agrees with a constant-speed turn; a quarter of the way it lags behind it:
  // 2 atan(0.25 sin 45 / (0.75 + 0.25 cos 45)) = 21.598 degrees rather than 22.5.
  EXPECT_TRUE(SameRotation(LerpRotation(kIdentity, Yaw(90.0f), 0.5f), Yaw(45.0f)));
  EXPECT_NEAR(ToEulerDegrees(LerpRotation(kIdentity, Yaw(90.0f), 0.25f)).y, 21.598f, 1e-3f);
  EXPECT_NEAR(glm::length(LerpRotation(kIdentity, Yaw(90.0f), 0.3f)), 1.0f, 1e-6f);
}

TEST(LerpRotation, DoesNotFlipToTheShorterArc) {
  // Yaw(270) has w < 0, so the blend goes the long way: halfway is yaw 135, not 315.
  EXPECT_NEAR(ToEulerDegrees(LerpRotation(kIdentity, Yaw(270.0f), 0.5f)).y, 135.0f, 1e-3f);
  EXPECT_NEAR(ToEulerDegrees(LerpRotation(kIdentity, Yaw(-90.0f), 0.5f)).y, 315.0f, 1e-3f);
}

TEST(LerpRotation, ClampsTAndSurvivesOppositeQuaternions) {
  const Quat a = EulerDegrees(Vec3(10.0f, 20.0f, 30.0f));
  const Quat b = EulerDegrees(Vec3(-40.0f, 100.0f, 0.0f));
  EXPECT_TRUE(SameRotation(LerpRotation(a, b, -1.0f), a));
  EXPECT_TRUE(SameRotation(LerpRotation(a, b, 5.0f), b));
  const Quat cancelled = LerpRotation(a, -a, 0.5f);
  EXPECT_FALSE(std::isnan(cancelled.w));
  EXPECT_TRUE(SameRotation(cancelled, a));
}

TEST(SlerpRotation, TurnsAtConstantSpeedAlongTheShorterArc) {
  EXPECT_NEAR(ToEulerDegrees(SlerpRotation(kIdentity, Yaw(90.0f), 0.25f)).y, 22.5f, 1e-3f);
  EXPECT_NEAR(ToEulerDegrees(SlerpRotation(kIdentity, Yaw(270.0f), 0.5f)).y, 315.0f, 1e-3f);
  EXPECT_TRUE(SameRotation(SlerpRotation(kIdentity, Yaw(90.0f), -2.0f), kIdentity));
  EXPECT_TRUE(SameRotation(SlerpRotation(kIdentity, Yaw(90.0f), 2.0f), Yaw(90.0f)));
}

// --- Angles and axes ------------------------------------------------------------------------

TEST(AngleAxisDegrees, TurnsAboutTheAxisWhateverItsLength) {
  EXPECT_TRUE(VecNear(AngleAxisDegrees(90.0f, kUp) * kForward, kRight));
  EXPECT_TRUE(VecNear(AngleAxisDegrees(90.0f, Vec3(0, 5, 0)) * kForward, kRight));
  EXPECT_TRUE(VecNear(AngleAxisDegrees(-90.0f, kRight) * kForward, kUp));
  EXPECT_EQ(AngleAxisDegrees(45.0f, Vec3(0.0f)), kIdentity);
}

TEST(AngleDegrees, MeasuresTheTurnBetweenRotations) {
  struct Case {
    Quat a, b;
    float expected;
  };
  const std::vector<Case> cases = {
      {kIdentity, Yaw(90.0f), 90.0f},   {Yaw(10.0f), Yaw(350.0f), 20.0f},
      {kIdentity, Yaw(180.0f), 180.0f}, {Yaw(30.0f), -Yaw(30.0f), 0.0f},
      {kIdentity, Yaw(0.01f), 0.01f},   {kIdentity, EulerDegrees(Vec3(90.0f, 90.0f, 0.0f)), 120.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(AngleDegrees(c.a, c.b), c.expected, 1e-3f) << "expected " << c.expected;
    EXPECT_NEAR(AngleDegrees(c.b, c.a), c.expected, 1e-3f) << "expected " << c.expected;
  }
}

// --- LookRotation ---------------------------------------------------------------------------

TEST(LookRotation, PointsForwardAlongTheDirectionWithUpAsUprightAsPossible) {
  const std::vector<Vec3> directions = {kForward,          -kForward,          kRight,
                                        Vec3(3, 4, 0),     Vec3(-1, -2, 0.5f), Vec3(0, -0.2f, 1),
                                        Vec3(0.01f, 1, 0), Vec3(2, 0, -7),     Vec3(-1, 0.3f, -3)};
  for (Vec3 f : directions) {
    const Quat q = LookRotation(f);
    SCOPED_TRACE(::testing::Message() << "forward " << f.x << ", " << f.y << ", " << f.z);
    const Vec3 n = glm::normalize(f);
    EXPECT_TRUE(VecNear(q * kForward, n));
    const Vec3 up = q * kUp;
    EXPECT_NEAR(glm::dot(up, n), 0.0f, kTolerance);
    // The best an up perpendicular to forward can do is lean sqrt(1 - (f.up)^2) towards +y.
    EXPECT_NEAR(glm::dot(up, kUp), std::sqrt(1.0f - n.y * n.y), kTolerance);
    EXPECT_GE(q.w, 0.0f);
  }
}

TEST(LookRotation, IsLeftHandedLikeTheWorld) {
  // Facing right is yaw 90, whose right hand points backwards.
  EXPECT_TRUE(SameRotation(LookRotation(kRight), Yaw(90.0f)));
  EXPECT_TRUE(VecNear(LookRotation(kRight) * kRight, -kForward));
  EXPECT_TRUE(SameRotation(LookRotation(kForward), kIdentity));
}

TEST(LookRotation, HonoursACustomUp) {
  const Quat q = LookRotation(kForward, kRight);
  EXPECT_TRUE(VecNear(q * kForward, kForward));
  EXPECT_TRUE(VecNear(q * kUp, kRight));
}

TEST(LookRotation, FallsBackWhenForwardIsZeroOrParallelToUp) {
  EXPECT_EQ(LookRotation(Vec3(0.0f)), kIdentity);
  const Quat skyward = LookRotation(Vec3(0, 3, 0));
  EXPECT_TRUE(VecNear(skyward * kForward, kUp));
  EXPECT_TRUE(VecNear(skyward * kUp, -kForward));
  const Quat downward = LookRotation(-kUp);
  EXPECT_TRUE(VecNear(downward * kForward, -kUp));
  EXPECT_TRUE(VecNear(downward * kUp, kForward));
  const Quat zeroUp = LookRotation(kRight, Vec3(0.0f));
  EXPECT_TRUE(VecNear(zeroUp * kForward, kRight));
  EXPECT_FALSE(std::isnan(zeroUp.w));
}

// --- MoveTowards ----------------------------------------------------------------------------

TEST(MoveTowards, StepsByAtMostMaxDeltaAndLandsExactlyOnTheTarget) {
  struct Case {
    Vec3 current, target;
    float maxDelta;
    Vec3 expected;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {10, 0, 0}, 3.0f, {3, 0, 0}},
      {{1, 1, 1}, {1, 4, 5}, 2.5f, {1, 2.5f, 3}},
      {{0, 0, 0}, {0.1f, 0.2f, 0.3f}, 1.0f, {0.1f, 0.2f, 0.3f}},
      {{2, 2, 2}, {2, 2, 2}, 1.0f, {2, 2, 2}},
      {{0, 0, 0}, {0, 0, 4}, 0.0f, {0, 0, 0}},
      {{0, 0, 1}, {0, 0, 4}, -2.0f, {0, 0, -1}},  // negative delta backs away
      {{0, 3, 0}, {0, 4, 0}, -2.0f, {0, 1, 0}},   // even when nearer than |delta|
      {{5, 0, 0}, {5, 0, 0}, -2.0f, {5, 0, 0}},   // no direction to back away in
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(VecNear(MoveTowards(c.current, c.target, c.maxDelta), c.expected, 1e-6f))
        << "max delta " << c.maxDelta;
  }
  // Arrival must be exact, not the target plus rounding of current + direction * distance.
  const Vec3 target(0.1f, 0.7f, -0.3f);
  EXPECT_EQ(MoveTowards(Vec3(0.3f, 0.2f, 0.9f), target, 10.0f), target);
}

TEST(MoveTowards, ScalarFollowsTheSameRules) {
  struct Case {
    float current, target, maxDelta, expected;
  };
  const std::vector<Case> cases = {
      {0.0f, 10.0f, 3.0f, 3.0f}, {0.0f, -10.0f, 3.0f, -3.0f}, {0.3f, 0.7f, 1.0f, 0.7f},
      {2.0f, 2.0f, 1.0f, 2.0f},  {1.0f, 4.0f, -2.0f, -1.0f},  {4.0f, 1.0f, -2.0f, 6.0f},
      {3.0f, 4.0f, -2.0f, 1.0f}, {5.0f, 5.0f, -2.0f, 5.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MoveTowards(c.current, c.target, c.maxDelta), c.expected)
        << c.current << " -> " << c.target << " by " << c.maxDelta;
  }
}

// --- SmoothDamp -----------------------------------------------------------------------------

struct DampCase {
  Vec3 current, target, velocity;
  float smoothTime, deltaTime;
  Vec3 expectedPosition, expectedVelocity;
};

TEST(SmoothDamp, MatchesHandComputedSteps) {
  // With S = 1 and dt = 0.1: x = 0.2, e = 1 / 1.22108 = 0.8189472.
  const std::vector<DampCase> cases = {
      // From rest 10 units short: p = 10 - 12e, v = 4e.
      {{0, 0, 0}, {10, 0, 0}, {0, 0, 0}, 1.0f, 0.1f, {0.1726341f, 0, 0}, {3.2757886f, 0, 0}},
      // S = 0.25, dt = 0.02, already moving away from the target.
      {{2, 0, 0}, {-1, 0, 0}, {3, 0, 0}, 0.25f, 0.02f, {2.0172583f, 0, 0}, {-1.1250794f, 0, 0}},
      // At the target but moving: it drifts and is pulled back.
      {{0, 5, 0}, {0, 5, 0}, {0, -4, 0}, 0.5f, 0.1f, {0, 4.7318747f, 0}, {0, -1.6087516f, 0}},
      // The x axis overshoots but the step as a whole has not passed the target: no clamp.
      {{0, 0, 0},
       {1, 10, 0},
       {100, 0, 0},
       1.0f,
       0.1f,
       {8.2067350f, 0.1726341f, 0},
       {65.843352f, 3.2757886f, 0}},
      // A zero smoothing time is floored at 0.0001 s rather than dividing by zero.
      {{0, 0, 0},
       {0, 0, 10},
       {0, 0, 0},
       0.0f,
       1.0f / 60.0f,
       {0, 0, 9.9996182f},
       {0, 0, 7.6126344f}},
  };
  for (const DampCase& c : cases) {
    Vec3 velocity = c.velocity;
    const Vec3 position = SmoothDamp(c.current, c.target, velocity, c.smoothTime, c.deltaTime);
    EXPECT_TRUE(VecNear(position, c.expectedPosition)) << "smooth time " << c.smoothTime;
    EXPECT_TRUE(VecNear(velocity, c.expectedVelocity, 1e-3f)) << "smooth time " << c.smoothTime;
  }
}

TEST(SmoothDamp, StopsOnTheTargetInsteadOfPassingIt) {
  // Unclamped the step would end at 1 + 8.8e, beyond the target.
  Vec3 velocity(100, 0, 0);
  EXPECT_EQ(SmoothDamp(Vec3(0.0f), Vec3(1, 0, 0), velocity, 1.0f, 0.1f), Vec3(1, 0, 0));
  EXPECT_EQ(velocity, Vec3(0.0f));
}

TEST(SmoothDamp, ZeroDeltaTimeChangesNothing) {
  Vec3 velocity(1, 2, 3);
  EXPECT_EQ(SmoothDamp(Vec3(4, 5, 6), Vec3(0.0f), velocity, 0.3f, 0.0f), Vec3(4, 5, 6));
  EXPECT_EQ(velocity, Vec3(1, 2, 3));
}

TEST(SmoothDamp, ApproachesFromRestWithoutOvershoot) {
  Vec3 position(0.0f);
  Vec3 velocity(0.0f);
  const Vec3 target(3, -4, 12);
  float previousGap = glm::length(target - position);
  for (int frame = 0; frame < 120; ++frame) {
    position = SmoothDamp(position, target, velocity, 0.25f, 1.0f / 60.0f);
    const float gap = glm::length(target - position);
    ASSERT_LE(gap, previousGap) << "frame " << frame;
    ASSERT_GE(glm::dot(target - position, target), 0.0f) << "passed the target at " << frame;
    previousGap = gap;
  }
  EXPECT_LT(previousGap, 0.01f);
}

// --- View and projection --------------------------------------------------------------------

class ViewportTest : public ::testing::Test {
 protected:
  // A 90 degree square view, so a point at depth d and offset d lands on the edge.
  static Mat4 ViewProj(Vec3 eye, Vec3 centre) {
    return PerspectiveLH(90.0f, 1.0f, 0.1f, 100.0f) * LookAtLH(eye, centre, kUp);
  }
};

TEST_F(ViewportTest, WorldRightAndUpAppearRightAndUp) {
  const Mat4 viewProj = ViewProj(Vec3(0.0f), kForward);
  EXPECT_TRUE(VecNear(WorldToViewport(viewProj, Vec3(0, 0, 5)), Vec3(0.5f, 0.5f, 5.0f)));
  EXPECT_TRUE(VecNear(WorldToViewport(viewProj, Vec3(1, 0, 2)), Vec3(0.75f, 0.5f, 2.0f)));
  EXPECT_TRUE(VecNear(WorldToViewport(viewProj, Vec3(0, 4, 4)), Vec3(0.5f, 1.0f, 4.0f)));
  EXPECT_TRUE(VecNear(WorldToViewport(viewProj, Vec3(-3, -3, 6)), Vec3(0.25f, 0.25f, 6.0f)));
}

TEST_F(ViewportTest, FollowsATurnedCamera) {
  // Looking along +x from x = -10, the camera's right is world -z.
  const Mat4 viewProj = ViewProj(Vec3(-10, 0, 0), Vec3(0.0f));
  const Vec3 right = WorldToViewport(viewProj, Vec3(0, 0, -2));
  const Vec3 above = WorldToViewport(viewProj, Vec3(0, 2, 0));
  EXPECT_GT(right.x, 0.5f);
  EXPECT_NEAR(right.z, 10.0f, kTolerance);
  EXPECT_GT(above.y, 0.5f);
  EXPECT_NEAR(above.x, 0.5f, kTolerance);
}

TEST_F(ViewportTest, DepthIsNegativeBehindAndUndefinedInTheCameraPlane) {
  const Mat4 viewProj = ViewProj(Vec3(0.0f), kForward);
  EXPECT_NEAR(WorldToViewport(viewProj, Vec3(1, 1, -3)).z, -3.0f, kTolerance);
  EXPECT_EQ(WorldToViewport(viewProj, Vec3(2, 0, 0)), Vec3(0.5f, 0.5f, 0.0f));
}

TEST(PerspectiveLH, MapsNearAndFarToOpenGLClipDepth) {
  const Mat4 projection = PerspectiveLH(60.0f, 1.5f, 0.5f, 50.0f);
  const Vec4 nearPoint = projection * Vec4(0, 0, 0.5f, 1);
  const Vec4 farPoint = projection * Vec4(0, 0, 50.0f, 1);
  EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, kTolerance);
  EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, kTolerance);
  // The top edge of a 60 degree view at depth 1 is tan(30) above the axis.
  const Vec4 top = projection * Vec4(0, std::tan(glm::radians(30.0f)), 1, 1);
  EXPECT_NEAR(top.y / top.w, 1.0f, kTolerance);
}

}  // namespace
}  // namespace sr
