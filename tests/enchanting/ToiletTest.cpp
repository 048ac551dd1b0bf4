/*
 * Checks what enchanting does to the toilet: the blades and the burst come on, the material
 * changes and a steady spin begins. MakeToilet wires the parts up in their switched-off state, so
 * what is found on afterwards was turned on by Enchant. The spin is read from the forward vector
 * and follows game time.
 */
#include "enchanting/Toilet.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

class ToiletTest : public sr::test::EngineTest {
 protected:
  /// A toilet with its two blades parked below it.
  Toilet& MakeToilet() {
    sr::SceneObject& object = Create("Toilet");
    object.SetTag("Toilet");
    Add<sr::MeshRenderer>(object).SetSharedMaterial(white);
    Toilet& toilet = Add<Toilet>(object);
    // The sign picks the side: +1 puts the right blade at x = 1.5, -1 the left one at x = -1.5.
    for (const float side : {1.0f, -1.0f}) {
      sr::SceneObject& blade = Create("Katana", &object.GetTransform());
      blade.SetTag("Katana");
      blade.GetTransform().SetLocalPosition(sr::Vec3(side * 1.5f, 0.8f, 0.0f));
      blade.SetActive(false);
      (side > 0.0f ? toilet.katanaR : toilet.katanaL) = blade;
    }
    sr::SceneObject& burst = Create("Burst", &object.GetTransform());
    toilet.enchantPS = &Add<sr::ParticleSystem>(burst);
    burst.SetActive(false);
    toilet.enemy = hostile;
    return toilet;
  }
  /// The toilet's heading about y, degrees in (-180, 180].
  static float Heading(const Toilet& toilet) {
    const sr::Vec3 forward = toilet.GetTransform().Forward();
    // With x as the first argument, facing +z reads 0, +x reads 90 and -x reads -90.
    return glm::degrees(std::atan2(forward.x, forward.z));
  }

  sr::MaterialRef white = sr::Material::Make(sr::Color{1.0f, 1.0f, 1.0f, 1.0f});
  sr::MaterialRef hostile = sr::Material::Make(sr::Color{0.9f, 0.1f, 0.2f, 1.0f});
};

TEST_F(ToiletTest, EnchantingDrawsBothKatanasAndTakesTheEnemyLook) {
  Toilet& toilet = MakeToilet();
  Step();
  Simulate(1.0);
  EXPECT_EQ(Heading(toilet), 0.0f) << "it does not spin before";
  toilet.Enchant();
  EXPECT_TRUE(toilet.IsEnchanted);
  EXPECT_TRUE(toilet.katanaR->ActiveSelf());
  EXPECT_TRUE(toilet.katanaL->ActiveSelf());
  EXPECT_TRUE(toilet.enchantPS->IsPlaying());
  EXPECT_EQ(toilet.GetComponent<sr::Renderer>()->SharedMaterial(), hostile);
}

TEST_F(ToiletTest, ItSpinsAgainstAPositiveTurnOnceASecondOfGameTime) {
  Toilet& toilet = MakeToilet();
  Step();
  toilet.Enchant();
  Simulate(0.25);
  // A quarter second of a 360 degree turn is 90, negative by direction. The same turn carries the
  // right blade from local x = 1.5 to z = 1.5, as checked next.
  EXPECT_NEAR(Heading(toilet), -90.0f, 0.5f);
  // The blades below it turn with it.
  EXPECT_NEAR(toilet.katanaR->GetTransform().Position().z, 1.5f, 0.05f);
  Simulate(0.75);
  EXPECT_NEAR(std::fabs(Heading(toilet)), 0.0f, 0.5f) << "one full turn a second";
  // One real second now gives 0.25 s of game time. The toilet has come back to heading 0, so
  // another quarter turn reads -90 again.
  sr::Time::timeScale = 0.25f;
  Simulate(1.0);
  EXPECT_NEAR(Heading(toilet), -90.0f, 0.5f) << "a quarter turn a real second in slow motion";
}

}  // namespace
}  // namespace spellrun
