// PhysicsWorld::Raycast: the nearest collider along a ray, triggers included.

#include <gtest/gtest.h>

#include <string>

#include "engine/physics/PhysicsFixture.h"

namespace sr::test {
namespace {

class RaycastTest : public PhysicsTest {
 protected:
  template <class Shape>
  Shape& Place(const std::string& name, Vec3 position) {
    SceneObject& object = Create(name);
    object.GetTransform().SetLocalPosition(position);
    return Add<Shape>(object);
  }
  // The name of what a ray from the origin along +z hits, or "" for nothing.
  std::string Hit(Vec3 origin = Vec3(0.0f), Vec3 direction = {0, 0, 1}, float reach = 100.0f) {
    RaycastHit hit;
    const bool found = World().Raycast(origin, direction, reach, hit);
    // The return value and the filled collider must agree; hit is new for each call, so nothing is
    // left over from an earlier ray.
    EXPECT_EQ(found, hit.collider != nullptr);
    return found ? hit.collider->GetObject().Name() : "";
  }
};

TEST_F(RaycastTest, FindsTheNearestColliderTriggersIncludedBeforeAnyStep) {
  Place<BoxCollider>("far box", {0, 0, 20});
  Place<SphereCollider>("near trigger", {0, 0, 10}).SetTrigger(true);
  // No step has run: what code placed this frame is found all the same.
  EXPECT_EQ(Hit(), "near trigger");
  RaycastHit hit;
  // The direction has length 2, yet distance is in world units: the sphere's near side is at 10 -
  // 0.5 = 9.5, where a multiple of the direction would give 4.75.
  ASSERT_TRUE(World().Raycast(Vec3(0.0f), {0, 0, 2}, 100.0f, hit));
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
  EXPECT_NEAR(hit.point.z, 9.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
}

TEST_F(RaycastTest, MissesWhatIsDisabledMovedAwayOrOutOfReach) {
  BoxCollider& box = Place<BoxCollider>("box", {0, 0, 10});
  Step();
  // The box's near face is at z = 9.5, half a unit past this reach.
  EXPECT_EQ(Hit({0, 0, 0}, {0, 0, 1}, 9.0f), "") << "out of reach";
  EXPECT_EQ(Hit({0, 0, 0}, {0, 0, -1}), "") << "behind the ray";
  EXPECT_EQ(Hit({0, 0, 0}, {0, 0, 0}), "") << "no direction";
  // No step runs from here on, so each cast must see the disabling, enabling and move by itself.
  box.SetEnabled(false);
  EXPECT_EQ(Hit(), "");
  box.SetEnabled(true);
  box.GetTransform().SetLocalPosition({5, 0, 10});
  EXPECT_EQ(Hit(), "") << "moved this frame, out of the ray's way";
  EXPECT_EQ(Hit({5, 0, 0}), "box");
}

TEST_F(RaycastTest, ACompoundBodyNamesTheChildColliderThatWasHit) {
  SceneObject& body = Create("body");
  body.GetTransform().SetLocalPosition({0, 0, 10});
  RigidBody& rb = Add<RigidBody>(body);
  // Kinematic, so that gravity does not pull the body off the rays' height during the step.
  rb.SetKinematic(true);
  SceneObject& left = Create("left part", &body.GetTransform());
  left.GetTransform().SetLocalPosition({-2, 0, 0});
  Add<BoxCollider>(left);
  SceneObject& right = Create("right part", &body.GetTransform());
  right.GetTransform().SetLocalPosition({2, 0, 0});
  Add<BoxCollider>(right);
  Step();
  EXPECT_EQ(Hit({-2, 0, 0}), "left part");
  EXPECT_EQ(Hit({2, 0, 0}), "right part");
  // The parts span x from -2.5 to -1.5 and from 1.5 to 2.5; the body has no collider of its own,
  // so the middle is open.
  EXPECT_EQ(Hit({0, 0, 0}), "");
}

}  // namespace
}  // namespace sr::test
