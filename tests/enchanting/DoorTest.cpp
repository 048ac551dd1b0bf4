/*
 * Checks a door that, once enchanted, swings half round, falls flat and then works as a
 * springboard. Enchant() only starts the swing; IsEnchanted turns true when both phases are over,
 * so tests that need the flat door call SecondsToEnchanted() first. The door learns about the
 * character through DoorRider, which TestRider answers with values set by the test while counting
 * the jumps requested. Pitch() turns the door's pose into one angle, so that a flip shows up as a
 * falling number.
 */
#include "enchanting/Door.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "enchanting/DoorRider.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "hazards/ImpulsePushableItem.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

using sr::Vec3;

/// A character as the door sees it, with the answers a test sets and the jumps it was asked for.
class TestRider final : public sr::Behaviour, public DoorRider {
 public:
  // The answers start as a runner on foot who is not to be launched, so a test has to ask for a
  // launch explicitly.
  bool onFoot = true;
  bool launchable = false;
  int doorJumps = 0;
  bool IsRunningOnFoot() const override { return onFoot; }
  bool CanBeLaunchedByDoor() const override { return launchable; }
  void DoorJump() override { ++doorJumps; }
};

class DoorTest : public sr::test::EngineTest {
 protected:
  /// A door like the shipped one: a slab below a root with a trigger box, a kinematic body, a
  /// pushable item and a parked enchant effect.
  Door& MakeDoor(Vec3 position = Vec3(0.0f, 2.0f, 10.0f)) {
    sr::SceneObject& object = Create("Door");
    object.SetTag("Door");
    object.GetTransform().SetPosition(position);
    Add<sr::RigidBody>(object).SetKinematic(true);
    auto& box = Add<sr::BoxCollider>(object);
    box.SetTrigger(true);
    box.SetSize(Vec3(3.0f, 3.0f, 1.0f));
    // With a height of 3 around 1.9, the box reaches from 0.4 to 3.4 above the door's root while
    // the door stands upright.
    box.SetCenter(Vec3(0.0f, 1.9f, 0.0f));
    pushable = &Add<ImpulsePushableItem>(object);
    Door& door = Add<Door>(object);
    auto& slab = Add<sr::MeshRenderer>(Create("Slab", &object.GetTransform()));
    slab.SetSharedMaterial(wood);
    sr::SceneObject& burst = Create("Burst", &object.GetTransform());
    door.enchantPS = &Add<sr::ParticleSystem>(burst);
    burst.SetActive(false);
    door.enemy = hostile;
    return door;
  }
  /// A character body tagged "Player" with its answers for the door.
  TestRider& MakeRider(Vec3 position) {
    sr::SceneObject& object = Create("Runner");
    object.SetTag("Player");
    object.GetTransform().SetPosition(position);
    Add<sr::RigidBody>(object).SetKinematic(true);
    Add<sr::SphereCollider>(object).SetRadius(0.4f);
    return Add<TestRider>(object);
  }
  /// Game seconds until the door's swing completes (at most `limit`).
  double SecondsToEnchanted(const Door& door, double limit = 2.0) {
    double seconds = 0.0;
    // The limit ends the loop for a door that never finishes: 2 s is about 120 steps, and the
    // result is then roughly the limit itself.
    while (!door.IsEnchanted && seconds < limit) {
      Step();
      seconds += 1.0 / 60.0;
    }
    return seconds;
  }
  /// The tilt about x of a door turned half round: 0 upright, 90 lying flat towards -z, negative
  /// past upright.
  static float Pitch(const Door& door) {
    const Vec3 up = door.GetTransform().Up();
    // The minus makes a fall towards -z positive: an up vector of (0, 0, -1) gives atan2(1, 0) =
    // 90 degrees, and (0, 1, 0) gives 0.
    return glm::degrees(std::atan2(-up.z, up.y));
  }

  sr::MaterialRef wood = sr::Material::Make(sr::Color{0.6f, 0.4f, 0.2f, 1.0f});
  sr::MaterialRef hostile = sr::Material::Make(sr::Color{0.9f, 0.1f, 0.4f, 1.0f});
  ImpulsePushableItem* pushable = nullptr;
};

TEST_F(DoorTest, TheEasingCurvesStartAtZeroEndAtOneAndOvershootOrBounceAsDrawn) {
  EXPECT_NEAR(Door::EasedOutBack(0.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(Door::EasedOutBack(1.0f), 1.0f, 1e-6f);
  float peak = 0.0f;
  for (int i = 0; i <= 100; ++i)
    peak = std::max(peak, Door::EasedOutBack(static_cast<float>(i) / 100.0f));
  // The curve has to rise about a tenth above its end value before settling back to 1.
  EXPECT_NEAR(peak, 1.1f, 0.01f);
  EXPECT_NEAR(Door::EasedInQuad(0.5f), 0.25f, 1e-6f);
  EXPECT_NEAR(Door::EasedOutBounce(0.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(Door::EasedOutBounce(1.0f), 1.0f, 1e-6f);
  // The bounce is built from pieces that meet at these points. Comparing a value just before each
  // with the one at it catches a jump; the tolerance leaves room for the slope across that small
  // gap.
  for (const float breakpoint : {1.0f / Door::d1, 2.0f / Door::d1, 2.5f / Door::d1}) {
    EXPECT_NEAR(Door::EasedOutBounce(breakpoint - 1e-4f), Door::EasedOutBounce(breakpoint), 2e-3f)
        << "continuous at " << breakpoint;
  }
}

TEST_F(DoorTest, ADoorStartsUprightAtItsHeightWhateverTheScene) {
  Door& door = MakeDoor(Vec3(1.0f, 2.0f, 10.0f));
  Step();
  // The door is placed at y = 2 but has to move to HEIGHT_NORMAL on its own, keeping x and z.
  EXPECT_EQ(door.GetTransform().Position(), Vec3(1.0f, Door::HEIGHT_NORMAL, 10.0f));
}

TEST_F(DoorTest, EnchantingSwingsAHalfTurnThenFallsFlatAndBecomesASpringboard) {
  Door& door = MakeDoor();
  Step();
  door.Enchant();
  EXPECT_EQ(door.GetObject().GetComponentInChildren<sr::Renderer>()->SharedMaterial(), hostile);
  EXPECT_TRUE(door.enchantPS->IsPlaying());
  EXPECT_FALSE(door.IsEnchanted);

  // The half turn overshoots 180° on its way.
  float maxYaw = 0.0f;
  // Six frames are 0.1 s, about the length of the half turn alone.
  for (int i = 0; i < 6; ++i) {
    Step();
    maxYaw = std::max(maxYaw, door.GetTransform().EulerAngles().y);
  }
  // Relies on EulerAngles() giving a yaw past the half turn as more than 180 and not as a negative
  // angle. The margin allows for frames that miss the very peak.
  EXPECT_GT(maxYaw, 185.0f);
  EXPECT_TRUE(pushable->IsPushable) << "still pushable while it swings";

  // The 0.1 stands for the six frames already stepped above.
  const double seconds = 0.1 + SecondsToEnchanted(door);
  EXPECT_NEAR(seconds, 0.2, 0.04) << "both phases take about 0.1 s";
  EXPECT_TRUE(door.IsEnchanted);
  EXPECT_FALSE(pushable->IsPushable);
  // Close to flat and raised, but the last pose drawn is the one before t reached 1.
  EXPECT_GT(Pitch(door), 60.0f);
  EXPECT_LT(Pitch(door), 90.0f);
  EXPECT_NEAR(glm::distance(door.GetTransform().Right(), Vec3(-1.0f, 0.0f, 0.0f)), 0.0f, 1e-4f)
      << "turned half round";
  // HEIGHT_NORMAL is negative, or this bound and the next could not both hold: the door has risen
  // more than halfway towards 0 without reaching it.
  EXPECT_GT(door.GetTransform().Position().y, Door::HEIGHT_NORMAL * 0.5f);
  EXPECT_LT(door.GetTransform().Position().y, 0.0f);
}

TEST_F(DoorTest, DuringTheSwingASlidingDoorLeavesItsTrailingSideAlone) {
  struct Case {
    float doorVz;
    float otherZ;  // relative to the door
    bool swinging;
    bool pushes;
  };
  // While swinging, a door moving along z pushes just what lies ahead of it; something level with
  // it counts as trailing. A door with no speed along z, or one not swinging, pushes on either
  // side.
  const Case cases[] = {
      {5.0f, -1.0f, true, false}, {5.0f, 0.0f, true, false},  {5.0f, 1.0f, true, true},
      {-5.0f, 1.0f, true, false}, {-5.0f, 0.0f, true, false}, {-5.0f, -1.0f, true, true},
      {0.0f, -1.0f, true, true},  {5.0f, -1.0f, false, true},
  };
  for (const Case& c : cases) {
    StartRun();
    Door& door = MakeDoor();
    sr::SceneObject& otherObject = Create("Other");
    auto& other = Add<ImpulsePushableItem>(otherObject);
    Step();
    // Placed after the Step() and relative to the door, because the door changes its height when
    // it starts.
    otherObject.GetTransform().SetPosition(door.GetTransform().Position() +
                                           Vec3(0.0f, 0.0f, c.otherZ));
    if (c.swinging) door.Enchant();
    // Set last and queried without another Step(), so the answer depends on exactly this velocity.
    pushable->Velocity = Vec3(0.0f, 0.0f, c.doorVz);
    EXPECT_EQ(pushable->OnPushableTriggerDoesAffectOther(other), c.pushes)
        << "door vz " << c.doorVz << ", other at " << c.otherZ
        << (c.swinging ? " while swinging" : " upright");
  }
}

TEST_F(DoorTest, TheRunnerSteppingOntoTheFlatDoorFlipsItUpWithAnOvershoot) {
  Door& door = MakeDoor();
  TestRider& rider = MakeRider(Vec3(0.0f, 0.5f, 0.0f));
  Step();
  door.Enchant();
  SecondsToEnchanted(door);
  ASSERT_TRUE(door.IsEnchanted);
  const float flat = Pitch(door);
  const float height = door.GetTransform().Position().y;

  // The flat door stretches from its root at z = 10 towards -z, so a runner at z = 9 stands on it.
  rider.GetTransform().SetPosition(Vec3(0.0f, 0.3f, 9.0f));
  Step(2);
  EXPECT_NE(Pitch(door), flat) << "the flip has begun";
  // Starts at lying flat, so any frame of the flip can lower it; a negative result means the door
  // went past upright.
  float lowest = 90.0f;
  for (int i = 0; i < 25; ++i) {
    Step();
    lowest = std::min(lowest, Pitch(door));
  }
  EXPECT_LT(lowest, -5.0f) << "it swings past upright";
  EXPECT_EQ(door.GetTransform().Position().y, height) << "the flip keeps the height";
  EXPECT_EQ(rider.doorJumps, 0) << "the launch belongs to the character's own contact";
}

TEST_F(DoorTest, OnlyAnEnchantedDoorFlipsAndOnlyForARunnerOnFoot) {
  struct Case {
    bool enchanted;
    bool onFoot;
    std::string tag;
    bool flips;
  };
  // The first case meets every condition, and each of the others breaks exactly one: on foot,
  // enchanted, tag.
  const Case cases[] = {
      {true, true, "Player", true},
      {true, false, "Player", false},
      {false, true, "Player", false},
      {true, true, "Enemy", false},
  };
  for (const Case& c : cases) {
    StartRun();
    Door& door = MakeDoor();
    TestRider& rider = MakeRider(Vec3(0.0f, 0.5f, 0.0f));
    rider.GetObject().SetTag(c.tag);
    rider.onFoot = c.onFoot;
    Step();
    if (c.enchanted) {
      door.Enchant();
      SecondsToEnchanted(door);
    }
    // Taken after the swing has finished, so that a difference later can come only from the flip.
    const sr::Quat before = door.GetTransform().Rotation();
    rider.GetTransform().SetPosition(Vec3(0.0f, 0.3f, 9.0f));
    Step(3);
    EXPECT_EQ(door.GetTransform().Rotation() != before, c.flips)
        << c.tag << (c.enchanted ? " enchanted" : "") << (c.onFoot ? " on foot" : " in the air");
  }
}

TEST_F(DoorTest, ARunnerInsideWhenTheSwingCompletesIsLaunchedByTheDoor) {
  for (const bool launchable : {true, false}) {
    StartRun();
    Door& door = MakeDoor();
    // The rider stands 30 units from the door, out of reach of its trigger box, so no contact
    // plays a part and the launch hangs on what CanBeLaunchedByDoor() answers.
    TestRider& rider = MakeRider(Vec3(0.0f, 0.5f, 40.0f));
    rider.launchable = launchable;
    Step();
    door.Enchant();
    SecondsToEnchanted(door);
    EXPECT_EQ(rider.doorJumps, launchable ? 1 : 0);
    const float flat = Pitch(door);
    Step(3);
    // A launch has to lower the pitch by more than a degree within three frames; without one the
    // door must stay as it lay.
    EXPECT_EQ(Pitch(door) < flat - 1.0f, launchable) << "the door flips when it launches";
  }
}

}  // namespace
}  // namespace spellrun
