/*
 * Loads a one-plate scene from JSON and follows the plate's yaw through one full swing period,
 * keeping the lowest and highest values seen.
 */
#include "dressing/Turntable.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/EngineTest.h"

namespace spellrun {
namespace {

class TurntableTest : public sr::test::EngineTest {};

TEST_F(TurntableTest, SwingsBothWaysByItsAmplitudeAroundItsStartingHeading) {
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [{"name": "Plate", "rotation": [0, 90, 0],
    "components": [{"type": "Turntable", "fields": {"swingDegrees": 40, "period": 4}}]}]})"));
  Step();
  const sr::Transform& plate = FindAnywhere("Plate")->GetTransform();
  float lowest = 1e9f, highest = -1e9f;
  for (int frame = 0; frame < 4 * 60; ++frame) {
    Step();
    const float yaw = plate.LocalEulerAngles().y;
    lowest = std::min(lowest, yaw);
    highest = std::max(highest, yaw);
    EXPECT_NEAR(plate.LocalEulerAngles().x, 0.0f, 1e-3f);
  }
  // From a starting yaw of 90 degrees and a swing of 40, the extremes are 90 - 40 = 50 and 90 + 40
  // = 130.
  EXPECT_NEAR(lowest, 50.0f, 0.5f);
  EXPECT_NEAR(highest, 130.0f, 0.5f);
}

}  // namespace
}  // namespace spellrun
