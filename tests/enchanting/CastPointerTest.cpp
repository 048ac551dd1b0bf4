#include "enchanting/CastPointer.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/math/Math.h"
#include "player/PlayerTestScene.h"

namespace spellrun {
namespace {

using sr::Vec2;
using sr::Vec3;
using test::ExpectNear;

constexpr Vec2 kUp{0.0f, 1.0f};
constexpr float kSpeed = 8.0f;  // the test pointer's speed

class CastPointerTest : public test::PlayerScene {
 protected:
  sr::RigidBody& PointerBody() { return *Pointer().GetComponent<sr::RigidBody>(); }
  Vec3 PointerAt() { return Pointer().GetTransform().Position(); }
  /// Enough frames for a physics step in slow motion (one per 0.08 real s).
  void StepSlowed() { Step(6); }
};

TEST_F(CastPointerTest, ItAppearsAtTheRunnerPlusItsOffsetEachTimeItIsEnabled) {
  BuildAndStart();
  Swipe(kUp);
  ExpectNear(PointerAt(), Position() + Vec3(0.0f, 0.2f, 3.0f), 1e-5f, "first cast");
  DragTo(kUp + Vec2(1.0f, 0.0f));
  Simulate(1.0);
  EXPECT_GT(PointerAt().x, 1.0f) << "steered away";
  Release();
  Simulate(1.0);

  Swipe(kUp);
  ExpectNear(PointerAt(), Position() + Vec3(0.0f, 0.2f, 3.0f), 1e-5f, "placed anew");
}

TEST_F(CastPointerTest, TheCastJoystickSetsTheVelocityOverTheFloorPlane) {
  struct Case {
    Vec2 drag;  // joystick radii from where slow motion began
    Vec3 velocity;
  };
  const Case cases[] = {
      {{1.0f, 0.0f}, {kSpeed, 0, 0}},
      {{0.0f, 1.0f}, {0, 0, kSpeed}},
      {{-0.6f, 0.8f}, {-0.6f * kSpeed, 0, 0.8f * kSpeed}},
      {{0.0f, -2.0f}, {0, 0, -kSpeed}},
      {{0.25f, -0.5f}, {0.25f * kSpeed, 0, -0.5f * kSpeed}},
  };
  BuildAndStart();
  Swipe(kUp);
  for (const Case& c : cases) {
    DragTo(kUp + c.drag);
    StepSlowed();
    ExpectNear(PointerBody().Velocity(), c.velocity, 1e-4f,
               "drag " + std::to_string(c.drag.x) + ", " + std::to_string(c.drag.y));
    EXPECT_NEAR(PointerAt().y, 0.2f, 1e-5f) << "the height never changes";
  }
  DragTo(kUp);  // back where slow motion began: no deflection
  StepSlowed();
  ExpectNear(PointerBody().Velocity(), Vec3(0.0f), 1e-6f, "at rest");
  const Vec3 resting = PointerAt();
  StepSlowed();
  ExpectNear(PointerAt(), resting, 1e-6f, "and it stays");
}

TEST_F(CastPointerTest, ItsSpeedCountsGameTimeSoSlowMotionQuartersIt) {
  BuildAndStart();
  Swipe(kUp);
  DragTo(kUp + Vec2(1.0f, 0.0f));
  StepSlowed();
  const Vec3 start = PointerAt();
  Simulate(2.0);
  // 2 real s at a quarter speed, give or take one fixed step.
  EXPECT_NEAR(PointerAt().x - start.x, 2.0f * 0.25f * kSpeed, kSpeed * 0.02f + 1e-4f);
  EXPECT_NEAR(PointerAt().z, start.z, 1e-4f);
}

}  // namespace
}  // namespace spellrun
