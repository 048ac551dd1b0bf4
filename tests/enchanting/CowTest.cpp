/*
 * Checks the charging cow: its change of look, its launch, its fire and what it destroys.
 * Enchant() works through the ImpulsePushableItem and OnStaticTrapTriggerDestroy on the same
 * object, so MakeCow() keeps pointers to both in the fixture for the tests to read. Those pointers
 * belong to the cow made last and are replaced by the next MakeCow(). The fire follows the motion:
 * it goes out when the cow hands its motion to a lighter item and is lit again by a touch from the
 * character.
 */
#include "enchanting/Cow.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "hazards/HazardTestScene.h"
#include "hazards/OnStaticTrapTriggerDestroy.h"
#include "hazards/TrapType.h"

namespace spellrun {
namespace {

using sr::Vec3;

void ExpectNear(Vec3 actual, Vec3 expected, const std::string& what) {
  // Measures the distance between the two points, so one tolerance covers all three axes together.
  EXPECT_NEAR(glm::distance(actual, expected), 0.0f, 1e-4f)
      << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

/// A cow facing the runner (-z) on the hazard stage, with its fire parked.
class CowTest : public test::HazardTest {
 protected:
  Cow& MakeCow(Vec3 position = Vec3(0.0f, 0.5f, 10.0f)) {
    sr::SceneObject& object = CreateBody("Cow", position, 0.5f, "Cow");
    object.GetTransform().SetForward(Vec3(0.0f, 0.0f, -1.0f));
    pushable = &Add<ImpulsePushableItem>(object);
    trap = &Add<OnStaticTrapTriggerDestroy>(object);
    trap->RollingGrinderDestroy = true;
    Cow& cow = Add<Cow>(object);
    Add<sr::MeshRenderer>(Create("Body", &object.GetTransform())).SetSharedMaterial(white);
    for (const char* name : {"Burst", "Fire"}) {
      sr::SceneObject& effect = Create(name, &object.GetTransform());
      auto& system = Add<sr::ParticleSystem>(effect);
      // A long life and no switching off at the end, so an effect found not playing was stopped
      // and did not just run out.
      system.lifetime = 30.0f;
      system.deactivateOnFinish = false;
      effect.SetActive(false);
      (name == std::string("Fire") ? cow.firePS : cow.enchantToEnemyPS) = &system;
    }
    cow.enemy = hostile;
    return cow;
  }
  /// A resting pushable body of rank `mass` at `position`.
  ImpulsePushableItem& MakeItem(int mass, Vec3 position) {
    sr::SceneObject& object = CreateBody("Item", position);
    auto& item = Add<ImpulsePushableItem>(object);
    item.MassIndex = mass;
    return item;
  }

  sr::MaterialRef white = sr::Material::Make(sr::Color{1.0f, 1.0f, 1.0f, 1.0f});
  sr::MaterialRef hostile = sr::Material::Make(sr::Color{0.9f, 0.1f, 0.2f, 1.0f});
  ImpulsePushableItem* pushable = nullptr;
  OnStaticTrapTriggerDestroy* trap = nullptr;
};

TEST_F(CowTest, EnchantingTurnsItHostileAndChargesItAwayFromItsFacing) {
  LoadScene();
  Cow& cow = MakeCow();
  Step();
  cow.Enchant();
  EXPECT_TRUE(cow.IsEnchanted);
  EXPECT_EQ(cow.GetObject().GetComponentInChildren<sr::Renderer>()->SharedMaterial(), hostile);
  EXPECT_TRUE(cow.enchantToEnemyPS->IsPlaying());
  EXPECT_TRUE(cow.firePS->GetObject().ActiveSelf());
  EXPECT_TRUE(cow.firePS->IsPlaying());
  // The cow faces -z, so the charge of 10 goes the opposite way, along +z.
  ExpectNear(pushable->Velocity, Vec3(0.0f, 0.0f, 10.0f), "charge");
  EXPECT_EQ(pushable->Timer, 5.0f);
  EXPECT_EQ(pushable->MassIndex, Cow::ENCHANTED_MASS_INDEX);
  EXPECT_TRUE(trap->RotatingSpikesDestroyOther);
  EXPECT_TRUE(trap->RollingGrinderDestroyOther);
}

TEST_F(CowTest, ACowEnchantedWhileSlidingAddsTheChargeToItsMotion) {
  LoadScene();
  Cow& cow = MakeCow();
  Step();
  pushable->StartMovement(Vec3(3.0f, 0.0f, 1.0f), 5.0f);
  Step();
  cow.Enchant();
  // The motion before was (3, 0, 1) and the charge is (0, 0, 10), which add up to (3, 0, 11).
  ExpectNear(pushable->Velocity, Vec3(3.0f, 0.0f, 11.0f), "sliding");
}

TEST_F(CowTest, ACowThatCameToRestChargesAtExactlyItsSpeed) {
  LoadScene();
  Cow& cow = MakeCow();
  Step();
  // This push times out after 0.1 s, well within the half second simulated. Its old velocity of 3
  // along x must not leak into the charge that follows.
  pushable->StartMovement(Vec3(3.0f, 0.0f, 0.0f), 0.1f);
  Simulate(0.5);
  ASSERT_FALSE(pushable->IsMoving);
  cow.Enchant();
  ExpectNear(pushable->Velocity, Vec3(0.0f, 0.0f, 10.0f), "from rest after a time-out");
}

TEST_F(CowTest, HandingItsMotionToALighterItemPutsTheFireOutAndBouncingKeepsItBurning) {
  struct Case {
    int mass;
    bool handsOver;
  };
  // The enchanted cow outranks an item of rank 0 and passes its motion on; against rank 4 it keeps
  // moving and is thrown back.
  for (const Case c : {Case{0, true}, Case{4, false}}) {
    StartRun();
    LoadScene();
    Cow& cow = MakeCow();
    ImpulsePushableItem& item = MakeItem(c.mass, Vec3(0.0f, 0.5f, 14.0f));
    Step();
    cow.Enchant();
    // The item stands 4 units ahead and the cow covers up to 6 in 0.6 s at speed 10, so they are
    // sure to have met.
    Simulate(0.6);
    const std::string label = "rank " + std::to_string(c.mass);
    EXPECT_EQ(item.IsMoving, c.handsOver) << label;
    EXPECT_EQ(cow.firePS->IsPlaying(), !c.handsOver) << label;
    EXPECT_EQ(pushable->IsMoving, !c.handsOver) << label;
    if (!c.handsOver) {
      EXPECT_LT(pushable->Velocity.z, 0.0f) << label << " bounced";
    }
  }
}

TEST_F(CowTest, TheCharacterTouchingTheEnchantedCowLightsItsFireAgain) {
  LoadScene();
  Cow& cow = MakeCow();
  sr::SceneObject& runner = CreateBody("Runner", Vec3(0.0f, 0.5f, -20.0f), 0.4f, "Player");
  Step();
  cow.Enchant();
  // Motion and fire are both stopped by hand, so a fire burning at the end can only have been lit
  // by the runner's touch.
  pushable->StopMovement();
  cow.firePS->Stop();
  runner.GetTransform().SetPosition(cow.GetTransform().Position());
  Step(2);
  EXPECT_TRUE(cow.firePS->IsPlaying());
}

TEST_F(CowTest, TheChargingCowTakesGrindersAndRotatingSpikesWithIt) {
  for (const TrapType::Type kind : {TrapType::Type::Grinder, TrapType::Type::RotatingSpikes}) {
    StartRun();
    LoadScene();
    sr::SceneObject& trapRoot = Create("TrapRoot");
    Add<TrapType>(trapRoot).type = kind;
    // The blade carries the "Trap" tag while TrapType sits on its parent. The destruction
    // therefore has to reach the root, which is what trapRef watches.
    CreateTrigger("Blade", "Trap", Vec3(0.0f, 0.5f, 16.0f), Vec3(2.0f), &trapRoot.GetTransform());
    const sr::Ref<sr::SceneObject> trapRef(trapRoot);
    Cow& cow = MakeCow();
    const sr::Ref<sr::SceneObject> cowRef(cow.GetObject());
    Step();
    cow.Enchant();
    // The blade is 6 units ahead, about 0.6 s at the charge speed, so a full second includes the
    // hit and the removal of both objects.
    Simulate(1.0);
    EXPECT_EQ(cowRef, nullptr) << static_cast<int>(kind);
    EXPECT_EQ(trapRef, nullptr) << static_cast<int>(kind);
    EXPECT_TRUE(Played("boom"));
  }
}

}  // namespace
}  // namespace spellrun
