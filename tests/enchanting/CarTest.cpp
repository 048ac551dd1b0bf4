/*
 * Checks that enchanting a car swaps its material, plays its effect and sets its flag, and leaves
 * its motion alone. MakeCar() fills in the references the car works on and keeps the pushable item
 * in the fixture, so that a test can see it was not disturbed.
 */
#include "enchanting/Car.h"

#include <gtest/gtest.h>

#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "hazards/ImpulsePushableItem.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

class CarTest : public sr::test::EngineTest {
 protected:
  /// A car with two renderers in a plain look and a parked enchant effect.
  Car& MakeCar() {
    sr::SceneObject& object = Create("Car");
    object.SetTag("Car");
    object.GetTransform().SetPosition(sr::Vec3(1.0f, 0.0f, 4.0f));
    pushable = &Add<ImpulsePushableItem>(object);
    Car& car = Add<Car>(object);
    for (const char* part : {"Body", "Cabin"}) {
      auto& renderer = Add<sr::MeshRenderer>(Create(part, &object.GetTransform()));
      renderer.SetSharedMaterial(plain);
      car.renderers.emplace_back(&renderer);
    }
    sr::SceneObject& burst = Create("Burst", &object.GetTransform());
    car.enchantPS = &Add<sr::ParticleSystem>(burst);
    burst.SetActive(false);
    car.standard = shiny;
    return car;
  }

  // Two separate materials, compared by reference: the renderers start with the first and must
  // hold the second after Enchant().
  sr::MaterialRef plain = sr::Material::Make(sr::Color{0.2f, 0.7f, 0.9f, 1.0f});
  sr::MaterialRef shiny = sr::Material::Make(sr::Color{1.0f, 0.8f, 0.1f, 1.0f});
  ImpulsePushableItem* pushable = nullptr;
};

TEST_F(CarTest, EnchantingChangesTheLookAndTheFlagOnly) {
  Car& car = MakeCar();
  Step();
  EXPECT_FALSE(car.IsEnchanted);
  car.Enchant();

  EXPECT_TRUE(car.IsEnchanted);
  for (const auto& renderer : car.renderers)
    EXPECT_EQ(renderer->SharedMaterial(), shiny);
  EXPECT_TRUE(car.enchantPS->GetObject().ActiveSelf());
  EXPECT_TRUE(car.enchantPS->IsPlaying());
  // Several frames go by so that any movement started by Enchant() would show in the position.
  Step(10);
  EXPECT_EQ(car.GetTransform().Position(), sr::Vec3(1.0f, 0.0f, 4.0f)) << "it does not move";
  EXPECT_TRUE(pushable->IsPushable);
  EXPECT_FALSE(pushable->IsMoving);
}

TEST_F(CarTest, ACarWithoutRenderersOrEffectsStillEnchants) {
  // No renderers, effect, material or pushable item are set up here; Enchant() has to cope with
  // each of them missing.
  Car& car = Add<Car>(Create("Bare"));
  Step();
  car.Enchant();
  EXPECT_TRUE(car.IsEnchanted);
}

}  // namespace
}  // namespace spellrun
