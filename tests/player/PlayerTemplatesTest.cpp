/*
 * Builds shipped templates by name and checks that their data fits what the controller, pointer
 * and car components expect: tags, physics settings, wired references and animation states. Each
 * test calls Build, which instantiates at the origin, and then reads components straight from the
 * result, or steps the scene first when the value depends on running code. A failure here points
 * at the template data or at a constant it must agree with.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/Instantiate.h"
#include "engine/math/Math.h"
#include "player/PlayerController.h"
#include "player/PlayerTestScene.h"

namespace spellrun {
namespace {

using sr::Vec3;

/// The shipped character, pointer and car templates, built the way the game builds them.
class PlayerTemplatesTest : public sr::test::EngineTest {
 protected:
  // Switches to the shipped assets before a test body runs, so that Build finds the real templates
  // by name.
  PlayerTemplatesTest() { UseShippedAssets(); }
  sr::SceneObject& Build(const std::string& name) {
    sr::SceneObject* object =
        sr::Instantiate(sr::TemplateRef{name}, Vec3(0.0f), glm::identity<sr::Quat>());
    EXPECT_NE(object, nullptr) << name;
    return *object;
  }
};

TEST_F(PlayerTemplatesTest, TheCharacterHasWhatTheControllerNeeds) {
  sr::SceneObject& character = Build("Character");
  EXPECT_TRUE(character.CompareTag(PlayerController::PLAYER_TAG));
  const auto& body = *character.GetComponent<sr::RigidBody>();
  EXPECT_EQ(body.Constraints(), PlayerController::constraintsNormal);
  EXPECT_FALSE(body.UseGravity());
  EXPECT_FALSE(body.IsKinematic());
  // One solid collider: it meets the walls and every trigger; a second one would deliver each
  // trigger contact twice (money counted twice).
  std::vector<sr::Collider*> colliders;
  character.GetComponentsInChildren(colliders, true);
  ASSERT_EQ(colliders.size(), 1u);
  EXPECT_FALSE(colliders[0]->IsTrigger());

  // Two frames let the controller start before its jump duration is read.
  Step(2);
  PlayerController& player = *character.GetComponent<PlayerController>();
  EXPECT_FLOAT_EQ(player.FullJumpDuration(), 1.0f) << "the jump clip lasts one second";
  ASSERT_NE(player.handForCar.Get(), nullptr);
  EXPECT_TRUE(player.handForCar->IsChildOf(character.GetTransform()));
  EXPECT_GT(player.carScale.x, 0.0f);
}

TEST_F(PlayerTemplatesTest, TheCharactersParametersSelectItsPoses) {
  sr::SceneObject& character = Build("Character");
  auto& animator = *character.GetComponent<sr::Animator>();
  struct Case {
    const char* parameter;
    const char* state;
  };
  // The parameters are never reset, so the order of the rows matters: at Lose, the bools Active,
  // Jump and JumpMirrored are still true and the animator must nevertheless choose lose.
  for (const Case& c :
       {Case{"Active", "run"}, Case{"Jump", "jump"}, Case{"JumpMirrored", "jumpMirrored"},
        Case{"Lose", "lose"}, Case{"Win", "win"}}) {
    animator.SetBool(c.parameter, true);  // each later parameter outranks the earlier ones
    Step();
    EXPECT_EQ(animator.CurrentState(), c.state) << c.parameter;
  }
  // CurrentState only gives the state's name, so the log is searched for a report of a missing
  // motion behind it.
  EXPECT_FALSE(Log().Contains("no motion named"));
}

TEST_F(PlayerTemplatesTest, TheCharactersEndEffectsPlayWhenItWinsOrLoses) {
  for (const bool win : {true, false}) {
    // Winning and losing are each tried on a new character in a new run, so the first ending
    // cannot affect the second.
    StartRun();
    sr::SceneObject& character = Build("Character");
    Step(2);
    PlayerController& player = *character.GetComponent<PlayerController>();
    sr::ParticleSystem* effect = win ? player.winPS.Get() : player.losePS.Get();
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->GetObject().ActiveSelf()) << "parked until the end";
    if (win)
      player.Win();
    else
      player.Lose();
    EXPECT_TRUE(effect->IsPlaying());
    // Playing starts at once, but particles are looked for only after a frame in which the system
    // can emit.
    Step();
    EXPECT_FALSE(effect->Particles().empty());
  }
}

TEST_F(PlayerTemplatesTest, ThePointerStartsHiddenAndGlidesAboveTheFloor) {
  sr::SceneObject& pointer = Build("CastPointer");
  EXPECT_TRUE(pointer.CompareTag(CastPointer::ENCHANT_POINTER_TAG));
  EXPECT_FALSE(pointer.ActiveSelf());
  const auto& body = *pointer.GetComponent<sr::RigidBody>();
  EXPECT_FALSE(body.UseGravity());
  // Constraints is a bit mask; only the bit for the Y position is tested, so other frozen axes
  // don't matter here.
  EXPECT_TRUE(body.Constraints() & sr::kFreezePositionY);
  const auto* collider = pointer.GetComponent<sr::Collider>();
  ASSERT_NE(collider, nullptr);
  EXPECT_TRUE(collider->IsTrigger()) << "it passes through the level";
  const auto& cast = *pointer.GetComponent<CastPointer>();
  EXPECT_GT(cast.speed, 0.0f);
  EXPECT_GT(cast.startOffset.y, 0.0f);
  EXPECT_LT(cast.startOffset.y, 0.5f) << "just above the floor";
}

TEST_F(PlayerTemplatesTest, TheCarCarriesItsMarkerPushableAndEffects) {
  sr::SceneObject& object = Build("Car");
  EXPECT_TRUE(object.CompareTag(Car::CAR_TAG));
  const auto* collider = object.GetComponent<sr::Collider>();
  ASSERT_NE(collider, nullptr);
  EXPECT_TRUE(collider->IsTrigger());
  EXPECT_NE(object.GetComponent<ImpulsePushableItem>(), nullptr);
  const auto& highlight = *object.GetComponent<EnchantHighlight>();
  EXPECT_EQ(highlight.enchantType, EnchantHighlight::EnchantType::Car);
  ASSERT_NE(highlight.highlightPS.Get(), nullptr);
  EXPECT_FALSE(highlight.highlightPS->GetObject().ActiveSelf()) << "the glow starts off";
  Car& car = *object.GetComponent<Car>();
  // An empty list would let the material loop at the end pass without checking anything.
  ASSERT_FALSE(car.renderers.empty());
  ASSERT_NE(car.standard, nullptr);
  ASSERT_NE(car.shrinkPS.Get(), nullptr);
  ASSERT_NE(car.enchantPS.Get(), nullptr);

  Step();
  car.Enchant();
  for (const auto& renderer : car.renderers)
    EXPECT_EQ(renderer->SharedMaterial(), car.standard);
  EXPECT_TRUE(car.enchantPS->IsPlaying());
}

}  // namespace
}  // namespace spellrun
