#include "engine/anim/Ease.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sr {
namespace {

struct EaseCase {
  Ease ease;
  float t;
  float expected;
};

// Expected values come from the textbook curves, worked out by hand.
TEST(EaseTest, CurvesMatchTheirFormulas) {
  const float s = 1.70158f;  // the usual back-out overshoot constant
  const EaseCase cases[] = {
      {Ease::Linear, 0.0f, 0.0f},
      {Ease::Linear, 0.25f, 0.25f},
      {Ease::Linear, 0.5f, 0.5f},
      {Ease::Linear, 1.0f, 1.0f},
      {Ease::QuadraticInOut, 0.0f, 0.0f},
      {Ease::QuadraticInOut, 0.25f, 0.125f},  // 2t^2
      {Ease::QuadraticInOut, 0.5f, 0.5f},
      {Ease::QuadraticInOut, 0.75f, 0.875f},  // 1 - 2(1-t)^2
      {Ease::QuadraticInOut, 1.0f, 1.0f},
      {Ease::BackOut, 0.0f, 0.0f},
      {Ease::BackOut, 0.5f, 1.0f + (s + 1.0f) * -0.125f + s * 0.25f},
      {Ease::BackOut, 1.0f, 1.0f},
      {Ease::BounceOut, 0.0f, 0.0f},
      {Ease::BounceOut, 0.2f, 7.5625f * 0.04f},
      {Ease::BounceOut, 0.5f, 7.5625f * (0.5f - 1.5f / 2.75f) * (0.5f - 1.5f / 2.75f) + 0.75f},
      {Ease::BounceOut, 1.0f, 1.0f},
      // Progress outside [0, 1] is clamped.
      {Ease::Linear, -0.5f, 0.0f},
      {Ease::BackOut, 1.5f, 1.0f},
      {Ease::BounceOut, 3.0f, 1.0f},
  };
  for (const EaseCase& c : cases) {
    SCOPED_TRACE("ease " + std::to_string(static_cast<int>(c.ease)) + " t " + std::to_string(c.t));
    EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5f);
  }
}

TEST(EaseTest, BackOutOvershootsBeforeSettling) {
  float highest = 0.0f;
  for (int i = 0; i <= 100; ++i)
    highest = std::fmax(highest, EaseValue(Ease::BackOut, static_cast<float>(i) / 100.0f));
  EXPECT_GT(highest, 1.05f);
  EXPECT_NEAR(EaseValue(Ease::BackOut, 1.0f), 1.0f, 1e-6f);
}

// The bounce touches 1 at the end of each arc and rises monotonically within the first arc and
// towards the end of each later one.
TEST(EaseTest, BounceOutTouchesOneAtEachLandingAndDipsBetween) {
  const float landings[] = {1.0f / 2.75f, 2.0f / 2.75f, 2.5f / 2.75f, 1.0f};
  for (float landing : landings)
    EXPECT_NEAR(EaseValue(Ease::BounceOut, landing), 1.0f, 1e-4f) << landing;
  EXPECT_LT(EaseValue(Ease::BounceOut, 1.5f / 2.75f), 0.76f);
  EXPECT_LT(EaseValue(Ease::BounceOut, 2.25f / 2.75f), 0.94f);
  float previous = -1.0f;
  for (int i = 0; i <= 36; ++i) {
    const float value = EaseValue(Ease::BounceOut, static_cast<float>(i) / 100.0f);
    EXPECT_GT(value, previous);
    previous = value;
  }
}

}  // namespace
}  // namespace sr
