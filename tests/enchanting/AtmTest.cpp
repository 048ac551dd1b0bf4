/*
 * Checks what enchanting a money machine does at once and what follows later. MakeAtm() builds the
 * machine with its money inactive beneath it; Enchant() then hides the machine, turns its collider
 * off, and detaches and launches the money within the same call. The machine itself is destroyed
 * after two seconds of game time, so the tests watch it through a Ref, which compares equal to
 * null once the object is gone.
 */
#include "enchanting/Atm.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "hazards/ImpulsePushableItem.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

using sr::Vec3;

class AtmTest : public sr::test::EngineTest {
 protected:
  /// A machine of two parts with `pieces` money items parked inactive under a holder.
  Atm& MakeAtm(int pieces) {
    sr::SceneObject& object = Create("Atm");
    object.SetTag("Atm");
    object.GetTransform().SetPosition(Vec3(2.0f, 0.0f, 10.0f));
    Add<sr::BoxCollider>(object).SetTrigger(true);
    Add<sr::MeshRenderer>(object);
    Add<sr::MeshRenderer>(Create("Screen", &object.GetTransform()));
    Atm& atm = Add<Atm>(object);
    sr::SceneObject& holder = Create("Cash", &object.GetTransform());
    for (int i = 0; i < pieces; ++i) {
      sr::SceneObject& money = Create("Money", &holder.GetTransform());
      // One unit above the machine's origin at (2, 0, 10), which gives the world position (2, 1,
      // 10) that must survive the detaching.
      money.GetTransform().SetLocalPosition(Vec3(0.0f, 1.0f, 0.0f));
      Add<sr::MeshRenderer>(money);
      atm.moneys.emplace_back(&Add<ImpulsePushableItem>(money));
      // For three pieces the directions before normalizing are (-1, 0, 1), (0, 0, 1) and (1, 0,
      // 1). Unit length makes the launch speed equal to moneyPushSpeed.
      atm.moneyDirection.push_back(glm::normalize(Vec3(static_cast<float>(i) - 1.0f, 0.0f, 1.0f)));
      money.SetActive(false);
    }
    sr::SceneObject& burst = Create("Burst", &object.GetTransform());
    atm.enchantPS = &Add<sr::ParticleSystem>(burst);
    burst.SetActive(false);
    return atm;
  }
  static bool AnyRendererOn(const sr::SceneObject& object) {
    std::vector<sr::Renderer*> renderers;
    object.GetComponentsInChildren<sr::Renderer>(renderers);
    for (const sr::Renderer* renderer : renderers)
      if (renderer->IsEnabled()) return true;
    return false;
  }
};

TEST_F(AtmTest, EnchantingSpraysEachMoneyItemAlongItsDirectionInTheSameFrame) {
  Atm& atm = MakeAtm(3);
  atm.moneyPushSpeed = 12.0f;
  Step();
  const sr::Ref<sr::SceneObject> machine(atm.GetObject());
  // A copy, because the machine's own list goes with it when it is destroyed.
  const std::vector<sr::Ref<ImpulsePushableItem>> moneys = atm.moneys;
  atm.Enchant();
  EXPECT_TRUE(atm.IsEnchanted);
  EXPECT_TRUE(atm.enchantPS->IsPlaying());
  // The money is already detached here, so its renderers do not count as the machine's.
  EXPECT_FALSE(AnyRendererOn(atm.GetObject())) << "the machine vanishes whole";
  EXPECT_FALSE(atm.GetComponent<sr::Collider>()->IsEnabled());
  for (size_t i = 0; i < atm.moneys.size(); ++i) {
    const ImpulsePushableItem& money = *atm.moneys[i];
    EXPECT_TRUE(money.GetObject().ActiveSelf()) << i;
    EXPECT_EQ(money.GetTransform().Parent(), nullptr) << i << " detached";
    EXPECT_NEAR(glm::distance(money.GetTransform().Position(), Vec3(2.0f, 1.0f, 10.0f)), 0.0f,
                1e-5f)
        << i << " keeps its world position";
    EXPECT_TRUE(money.IsMoving) << i;
    EXPECT_EQ(money.Velocity, atm.moneyDirection[i] * 12.0f) << i;
    EXPECT_EQ(money.Timer, 5.0f) << i;
  }
  Simulate(1.9);
  EXPECT_NE(machine, nullptr);
  Simulate(0.2);
  EXPECT_EQ(machine, nullptr) << "destroyed 2 s of game time later";
  for (const auto& money : moneys)
    EXPECT_NE(money, nullptr) << "the money outlives the machine";
}

TEST_F(AtmTest, AMachineWithoutMoneyStillVanishesAndGoesAfterTwoSecondsOfGameTime) {
  Atm& atm = MakeAtm(0);
  Step();
  const sr::Ref<sr::SceneObject> machine(atm.GetObject());
  // At a quarter speed two game seconds take 8 real ones: after 7.9 s only 1.975 have passed,
  // after 8.1 s it is 2.025.
  sr::Time::timeScale = 0.25f;
  atm.Enchant();
  EXPECT_FALSE(AnyRendererOn(atm.GetObject()));
  Simulate(7.9);
  EXPECT_NE(machine, nullptr) << "slow motion stretches the wait";
  Simulate(0.2);
  EXPECT_EQ(machine, nullptr);
}

TEST_F(AtmTest, MoneyWithoutADirectionDropsInPlaceWithOneWarning) {
  Atm& atm = MakeAtm(3);
  // Leaves a direction for item 0 alone. Items 1 and 2 both lack one, yet a single warning is
  // expected for the pair.
  atm.moneyDirection.resize(1);
  Step();
  atm.Enchant();
  EXPECT_TRUE(atm.moneys[0]->IsMoving);
  EXPECT_FALSE(atm.moneys[1]->IsMoving);
  EXPECT_TRUE(atm.moneys[2]->GetObject().ActiveSelf());
  EXPECT_EQ(Log().Count(sr::LogLevel::Warning), 1u);
  EXPECT_TRUE(Log().Contains("moneyDirection"));
}

}  // namespace
}  // namespace spellrun
