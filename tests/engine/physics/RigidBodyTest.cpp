/*
 * Checks how RigidBody moves its object: under gravity, added acceleration and constraints,
 * against a wall, when kinematic or teleported, and with fields loaded from JSON. The free-motion
 * tests build a sphere body, run a fixed number of physics steps and compare the transform with a
 * closed formula, so expected values scale with Time::fixedDeltaTime. Behaviours that act in
 * OnPhysicsStep feed a body again in each step. The wall test instead simulates a time span and
 * reads the contact log, which each Take() empties.
 */
#include "engine/physics/RigidBody.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/PhysicsFixture.h"

namespace sr::test {
namespace {

using ::testing::ElementsAre;

class RigidBodyTest : public PhysicsTest {
 protected:
  RigidBody& Body(const std::string& name, Vec3 position) {
    SceneObject& object = Create(name);
    object.GetTransform().SetPosition(position);
    Add<SphereCollider>(object);
    return Add<RigidBody>(object);
  }
};

// Steers like the running character: sets its velocity in every physics step.
class Steering final : public Behaviour {
 public:
  Vec3 velocity{0.0f};
  // Overwriting the velocity each step discards what friction and contacts did to it in the step
  // before, so the body keeps pressing. The object needs a RigidBody already.
  void OnPhysicsStep() override { GetObject().GetComponent<RigidBody>()->SetVelocity(velocity); }
};

// Semi-implicit Euler, as Bullet integrates: after n steps of dt from rest under a, the
// displacement is a dt² n(n+1)/2.
float FallAfter(int steps, float acceleration) {
  // For 10 steps the factor is 10 · 11 / 2 = 55, so the fall is 55 a dt², against 50 a dt² for the
  // continuous formula.
  const float dt = Time::fixedDeltaTime;
  return acceleration * dt * dt * static_cast<float>(steps * (steps + 1)) / 2.0f;
}

TEST_F(RigidBodyTest, GravityPullsOnlyBodiesThatUseIt) {
  RigidBody& falling = Body("falling", Vec3(0, 10, 0));
  RigidBody& floating = Body("floating", Vec3(5, 10, 0));
  floating.SetUseGravity(false);
  Steps(10);
  EXPECT_NEAR(falling.GetTransform().Position().y, 10.0f - FallAfter(10, 9.81f), 1e-3f);
  EXPECT_NEAR(falling.Velocity().y, -9.81f * 10 * Time::fixedDeltaTime, 1e-3f);
  EXPECT_FLOAT_EQ(floating.GetTransform().Position().y, 10.0f);
}

TEST_F(RigidBodyTest, WorldGravityCanBeChangedWhileBodiesFall) {
  RigidBody& body = Body("body", Vec3(0, 0, 0));
  // Set after the body was made: the change must reach bodies already there. The whole vector is
  // replaced, hence no fall along y.
  World().SetGravity(Vec3(0, 0, 2));
  Steps(10);
  EXPECT_NEAR(body.GetTransform().Position().z, FallAfter(10, 2.0f), 1e-4f);
  EXPECT_NEAR(body.GetTransform().Position().y, 0.0f, 1e-6f);
  EXPECT_EQ(World().Gravity(), Vec3(0, 0, 2));
}

TEST_F(RigidBodyTest, AddedAccelerationIsIndependentOfMassAndLastsOneStep) {
  struct Pusher final : Behaviour {
    void OnPhysicsStep() override {
      // Added anew in each step because one call lasts a single step; ten steps then match a
      // constant acceleration of 3.
      GetObject().GetComponent<RigidBody>()->AddAcceleration(Vec3(0, 3, 0));
    }
  };
  RigidBody& light = Body("light", Vec3(0, 0, 0));
  RigidBody& heavy = Body("heavy", Vec3(5, 0, 0));
  light.SetUseGravity(false);
  heavy.SetUseGravity(false);
  heavy.SetMass(50.0f);
  Add<Pusher>(light.GetObject());
  Add<Pusher>(heavy.GetObject());
  Steps(10);
  EXPECT_NEAR(light.GetTransform().Position().y, FallAfter(10, 3.0f), 1e-4f);
  EXPECT_NEAR(heavy.GetTransform().Position().y, FallAfter(10, 3.0f), 1e-4f);
  // Once a step passes without it, the body coasts.
  light.AddAcceleration(Vec3(0, 0, 100));
  // The Pusher still pushes along y, so only z shows the single call: one step at 100 gives 100
  // dt.
  Steps(1);
  const Vec3 coasting = light.Velocity();
  EXPECT_NEAR(coasting.z, 100 * Time::fixedDeltaTime, 1e-4f);
}

struct ConstraintCase {
  int constraints;
  bool heightKept;
  bool rotationKept;
};

class ConstraintTest : public RigidBodyTest,
                       public ::testing::WithParamInterface<ConstraintCase> {};

TEST_P(ConstraintTest, LockedAxesIgnoreGravityVelocityAndSpin) {
  const ConstraintCase& c = GetParam();
  RigidBody& body = Body("body", Vec3(0, 5, 0));
  body.SetConstraints(c.constraints);
  // No case locks x or z, so 25 steps at 2 and 3 must cover the full distance in every case; y
  // starts at rest and changes through gravity alone.
  body.SetVelocity(Vec3(2, 0, 3));
  body.SetAngularVelocity(Vec3(1, 2, 3));
  Steps(25);
  const Vec3 p = body.GetTransform().Position();
  EXPECT_NEAR(p.x, 2 * 25 * Time::fixedDeltaTime, 1e-3f);
  EXPECT_NEAR(p.z, 3 * 25 * Time::fixedDeltaTime, 1e-3f);
  if (c.heightKept) {
    EXPECT_FLOAT_EQ(p.y, 5.0f);
  } else {
    EXPECT_NEAR(p.y, 5.0f - FallAfter(25, 9.81f), 1e-3f);
  }
  const float turned = AngleDegrees(body.GetTransform().Rotation(), Quat(1, 0, 0, 0));
  if (c.rotationKept) {
    EXPECT_NEAR(turned, 0.0f, 1e-3f);
  } else {
    EXPECT_GT(turned, 10.0f);
  }
}

// By these expectations 112 holds the rotation alone and 116, which is 4 more, the height too;
// kFreezePositionY holds the height and lets the body spin.
INSTANTIATE_TEST_SUITE_P(Flags, ConstraintTest,
                         ::testing::Values(ConstraintCase{0, false, false},
                                           ConstraintCase{116, true, true},
                                           ConstraintCase{112, false, true},
                                           ConstraintCase{kFreezePositionY, true, false}));

TEST_F(RigidBodyTest, SolidBodySteeredIntoAWallStopsAndSlidesAlongIt) {
  SceneObject& character = Create("character");
  Add<CapsuleCollider>(character);
  RigidBody& rb = Add<RigidBody>(character);
  rb.SetUseGravity(false);
  rb.SetConstraints(116);
  Add<Steering>(character).velocity = Vec3(4, 0, 5);
  Add<ContactSpy>(character);
  SceneObject& wall = Create("WallRight");
  wall.GetTransform().SetPosition(Vec3(3, 0, 0));
  // The wall runs from z = -50 to 50, so the character cannot slide past its end within 10 units.
  Add<BoxCollider>(wall).SetSize(Vec3(1, 4, 100));

  Simulate(2.0);
  const Vec3 p = character.GetTransform().Position();
  // The wall's face is at x = 2.5 and the capsule's radius 0.5.
  EXPECT_NEAR(p.x, 2.0f, 0.05f);
  // Sliding on: 10 units free, a little less with the default friction of pressing into it.
  EXPECT_GT(p.z, 7.5f);
  EXPECT_FLOAT_EQ(p.y, 0.0f);
  // Two seconds of pressing yield a single Begin and no End; only the character carries a spy, so
  // the wall's side logs nothing.
  EXPECT_THAT(Take(), ElementsAre("character.CollisionBegin(WallRight)"));

  character.GetComponent<Steering>()->velocity = Vec3(-4, 0, 5);
  Simulate(0.5);
  // Half a second at -4 takes x from about 2 to about 0, well clear of the wall.
  EXPECT_LT(character.GetTransform().Position().x, 1.0f);
  EXPECT_THAT(Take(), ElementsAre("character.CollisionEnd(WallRight)"));
}

TEST_F(RigidBodyTest, KinematicBodyMovesOnlyWhereCodePutsIt) {
  RigidBody& body = Body("body", Vec3(0, 0, 0));
  body.SetKinematic(true);
  body.SetVelocity(Vec3(5, 0, 0));
  Steps(5);
  // Compared exactly: neither velocity nor gravity may leave a trace on a kinematic body.
  EXPECT_EQ(body.GetTransform().Position(), Vec3(0, 0, 0));
  body.GetTransform().SetPosition(Vec3(1, 2, 3));
  Steps(2);
  EXPECT_EQ(body.GetTransform().Position(), Vec3(1, 2, 3));
}

TEST_F(RigidBodyTest, DynamicBodyTeleportedByCodeContinuesFromThere) {
  RigidBody& body = Body("body", Vec3(0, 0, 0));
  body.SetUseGravity(false);
  body.SetVelocity(Vec3(1, 0, 0));
  Steps(5);
  // Written to the transform only; the simulation must take it over and keep the velocity, giving
  // 10 + 5 dt instead of 10 dt.
  body.GetTransform().SetPosition(Vec3(10, 0, 0));
  Steps(5);
  EXPECT_NEAR(body.GetTransform().Position().x, 10.0f + 5 * Time::fixedDeltaTime, 1e-4f);
}

TEST_F(RigidBodyTest, DataSetsTheFieldsByName) {
  RegisterPhysicsTypes();
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [{"id": 1, "name": "Player", "components": [
      {"type": "RigidBody", "fields": {"mass": 70, "isKinematic": false, "useGravity": false,
                                       "constraints": 116}},
      {"type": "CapsuleCollider", "fields": {"isTrigger": true, "center": [0, 1, 0],
                                             "radius": 0.3, "height": 1.8, "direction": 1}},
      {"type": "BoxCollider", "fields": {"enabled": false, "size": [1, 2, 3]}},
      {"type": "SphereCollider", "fields": {"radius": 2}}]}]})"));
  SceneObject* player = GetScene().Find("Player");
  ASSERT_NE(player, nullptr);
  const RigidBody& rb = *player->GetComponent<RigidBody>();
  EXPECT_EQ(rb.Mass(), 70.0f);
  EXPECT_FALSE(rb.UseGravity());
  EXPECT_EQ(rb.Constraints(), 116);
  const CapsuleCollider& capsule = *player->GetComponent<CapsuleCollider>();
  EXPECT_TRUE(capsule.IsTrigger());
  EXPECT_EQ(capsule.Center(), Vec3(0, 1, 0));
  EXPECT_FLOAT_EQ(capsule.Height(), 1.8f);
  EXPECT_FALSE(player->GetComponent<BoxCollider>()->IsEnabled());
  EXPECT_EQ(player->GetComponent<BoxCollider>()->Size(), Vec3(1, 2, 3));
  EXPECT_EQ(player->GetComponent<SphereCollider>()->Radius(), 2.0f);
  Steps(1);
  EXPECT_EQ(World().ColliderCount(), 2u);  // the disabled box is not in the world
  // Not kinematic, so only useGravity = false from the data keeps it at the origin.
  EXPECT_EQ(player->GetTransform().Position(), Vec3(0, 0, 0));
}

}  // namespace
}  // namespace sr::test
