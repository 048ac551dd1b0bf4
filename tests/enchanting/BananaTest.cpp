/*
 * Follows a banana from fruit to peel to dinosaur. Enchant() swaps the fruit for the peel and arms
 * it; a touch by a body tagged "Player" or "Enemy" then hides the peel, turns the collider off and
 * shows the dinosaur, which lunges up and sinks back. MakeToucher() places its body away from the
 * banana, so a test decides when contact starts by moving it to z = 10 and stepping.
 */
#include "enchanting/Banana.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"
#include "hazards/ImpulsePushableItem.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

using sr::Vec3;

class BananaTest : public sr::test::EngineTest {
 protected:
  /// A banana with its three looks (peel and dinosaur parked) and its peel effect.
  Banana& MakeBanana() {
    sr::SceneObject& object = Create("Banana");
    object.SetTag("Banana");
    object.GetTransform().SetPosition(Vec3(0.0f, 0.0f, 10.0f));
    Add<sr::BoxCollider>(object).SetTrigger(true);
    Add<sr::RigidBody>(object).SetKinematic(true);
    Add<ImpulsePushableItem>(object);
    Banana& banana = Add<Banana>(object);
    banana.bananaUnpeeled = Create("Fruit", &object.GetTransform());
    banana.bananaPeel = Create("Peel", &object.GetTransform());
    banana.dino = Create("Dino", &object.GetTransform());
    banana.bananaPeel->SetActive(false);
    banana.dino->SetActive(false);
    sr::SceneObject& burst = Create("PeelBurst", &object.GetTransform());
    banana.unpeeledToPeelPS = &Add<sr::ParticleSystem>(burst);
    burst.SetActive(false);
    return banana;
  }
  /// A body tagged `tag` that touches the banana when moved to it.
  sr::SceneObject& MakeToucher(const std::string& tag) {
    sr::SceneObject& object = Create(tag);
    object.SetTag(tag);
    // Ten units short of the banana, so nothing touches until a test moves the body.
    object.GetTransform().SetPosition(Vec3(0.0f, 0.0f, 0.0f));
    Add<sr::RigidBody>(object).SetKinematic(true);
    Add<sr::SphereCollider>(object).SetRadius(0.4f);
    return object;
  }
  static float DinoPitch(const Banana& banana) {
    // Pitch about x, then a quarter turn about y: its up tilts within the parent's xy plane.
    const Vec3 up = banana.dino->GetTransform().LocalRotation() * Vec3(0.0f, 1.0f, 0.0f);
    // The signed angle from upright: 0 is standing, and -120 has the up vector at about (-0.87,
    // -0.5), pointing below the horizontal.
    return glm::degrees(std::atan2(up.x, up.y));
  }
};

TEST_F(BananaTest, EnchantingSwapsTheFruitForThePeelAndPlaysThePeelEffect) {
  Banana& banana = MakeBanana();
  Step();
  banana.Enchant();
  EXPECT_TRUE(banana.IsEnchanted);
  EXPECT_TRUE(banana.IsArmed());
  EXPECT_FALSE(banana.bananaUnpeeled->ActiveSelf());
  EXPECT_TRUE(banana.bananaPeel->ActiveSelf());
  EXPECT_FALSE(banana.dino->ActiveSelf());
  EXPECT_TRUE(banana.unpeeledToPeelPS->IsPlaying());
}

TEST_F(BananaTest, OnlyTheCharacterOrAnEnemyTouchingTheEnchantedPeelLetsTheDinosaurOut) {
  struct Case {
    std::string tag;
    bool enchanted;
    bool dino;
  };
  // An untagged kind of body on the peel and the right bodies on the plain fruit must both leave
  // the dinosaur in; it takes tag and enchantment together.
  const Case cases[] = {
      {"Player", true, true},   {"Enemy", true, true},   {"Money", true, false},
      {"Player", false, false}, {"Enemy", false, false},
  };
  for (const Case& c : cases) {
    StartRun();
    Banana& banana = MakeBanana();
    sr::SceneObject& toucher = MakeToucher(c.tag);
    Step();
    if (c.enchanted) banana.Enchant();
    toucher.GetTransform().SetPosition(Vec3(0.0f, 0.0f, 10.0f));
    Step(2);
    const std::string label = c.tag + (c.enchanted ? " on the peel" : " on the fruit");
    EXPECT_EQ(banana.dino->ActiveSelf(), c.dino) << label;
    // The collider goes off exactly when the dinosaur comes out, so one banana cannot be set off
    // twice by touch.
    EXPECT_EQ(banana.GetComponent<sr::Collider>()->IsEnabled(), !c.dino) << label;
    if (c.dino) {
      EXPECT_FALSE(banana.bananaPeel->ActiveSelf()) << label;
    }
  }
}

TEST_F(BananaTest, OneAlreadyInsideWhenTheBananaIsEnchantedLetsItOutAtTheNextStep) {
  Banana& banana = MakeBanana();
  sr::SceneObject& enemy = MakeToucher("Enemy");
  Step();
  enemy.GetTransform().SetPosition(Vec3(0.0f, 0.0f, 10.0f));
  // The enemy's contact begins while the banana is still plain. No new contact starts after
  // Enchant(), so a body that merely stays inside has to be enough.
  Step(3);
  EXPECT_FALSE(banana.dino->ActiveSelf());
  banana.Enchant();
  Step(2);
  EXPECT_TRUE(banana.dino->ActiveSelf());
}

TEST_F(BananaTest, TheDinosaurLungesUpAndSinksBackInOneSecondEach) {
  Banana& banana = MakeBanana();
  sr::SceneObject& runner = MakeToucher("Player");
  Step();
  banana.Enchant();
  runner.GetTransform().SetPosition(Vec3(0.0f, 0.0f, 10.0f));
  Step(2);
  ASSERT_TRUE(banana.dino->ActiveSelf());
  // The lunge may already be a frame or two old. It starts at about 40 degrees per second, roughly
  // 0.7 per frame, hence the wider tolerance of 2.
  EXPECT_NEAR(DinoPitch(banana), -120.0f, 2.0f);
  Simulate(0.5);
  // Easing out gives 1 - (1 - 0.5)^2 = 0.75, so halfway through the pitch is -120 + 15 = -105.
  EXPECT_NEAR(DinoPitch(banana), -120.0f + 0.75f * 20.0f, 1.0f) << "eased out: 3/4 at halfway";
  Simulate(0.5);
  EXPECT_NEAR(DinoPitch(banana), -100.0f, 1.0f);
  // One second for the way back and a little to spare, so the dinosaur has come to rest at its
  // starting pitch.
  Simulate(1.1);
  EXPECT_NEAR(DinoPitch(banana), -120.0f, 1.0f);
  EXPECT_TRUE(banana.dino->ActiveSelf()) << "it stays out";
  EXPECT_NE(GetScene().Find("Banana"), nullptr) << "the banana is not destroyed";
  EXPECT_NEAR(Banana::EasedOutQuad(0.5f), 0.75f, 1e-6f);
  EXPECT_NEAR(Banana::EasedOutQuad(1.0f), 1.0f, 1e-6f);
}

}  // namespace
}  // namespace spellrun
