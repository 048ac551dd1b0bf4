/*
 * Checks how Orc, Spider and Bat walk, wait, get pushed and die. MakeEnemy and MakeTrap build the
 * actors, and the tests read positions, animator flags, sounds and effects. Walking, waiting and
 * pushing are tested after GameStart::SendEvent, while deaths are tested on enemies that were not
 * started, so they stay where MoveTo puts them. A killed enemy is hidden at once, with its sound
 * and effect, but its object is destroyed only about two seconds later, so the tests check the two
 * moments separately.
 */
#include "hazards/WalkingEnemy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/GameStart.h"
#include "engine/anim/Animator.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "hazards/Bat.h"
#include "hazards/HazardTestScene.h"
#include "hazards/Orc.h"
#include "hazards/PeelTrap.h"
#include "hazards/Spider.h"

namespace spellrun {
namespace {

using sr::Ref;
using sr::SceneObject;
using sr::Vec3;
using TrapKind = TrapType::Type;

enum class Enemy { Orc, Spider, Bat };

// The tolerance is a radius around the expected point, not a limit per axis.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(glm::distance(actual, expected), 0.0f, tolerance)
      << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

const char* Name(Enemy kind) {
  switch (kind) {
    case Enemy::Orc:
      return "orc";
    case Enemy::Spider:
      return "spider";
    case Enemy::Bat:
      return "bat";
  }
  // Reached only by a value outside the enum; without it such a value would run off the end of the
  // function.
  return "?";
}

/// A banana as the enemies see it, armed or not.
class TestPeel final : public sr::Behaviour, public PeelTrap {
 public:
  // Public and writable so that a test can arm the peel in the middle of a contact.
  bool armed = false;
  bool IsArmed() const override { return armed; }
};

/// Enemies built like the shipped ones (tag, trigger body, pushable item, Animator with its
/// parameters, a renderer below) on the hazard stage.
class WalkingEnemyTest : public test::HazardTest {
 protected:
  // The body, the pushable item and the Animator are in place before the enemy component is added,
  // so it can find them from its first moment on.
  WalkingEnemy& MakeEnemy(Enemy kind, Vec3 position, const std::string& name = "Enemy") {
    SceneObject& object = CreateBody(name, position, 0.4f, "Enemy");
    Add<ImpulsePushableItem>(object);
    auto& animator = Add<sr::Animator>(object);
    animator.parameters = {"Pushed", "Wait"};
    if (kind != Enemy::Bat) animator.parameters.push_back("Active");
    Add<sr::MeshRenderer>(Create(name + "Body", &object.GetTransform()));
    switch (kind) {
      case Enemy::Orc:
        return Add<Orc>(object);
      case Enemy::Spider:
        return Add<Spider>(object);
      case Enemy::Bat:
        return Add<Bat>(object);
    }
    // Not reached for the three named kinds; it gives the function a valid reference to return for
    // any other value.
    return Add<Orc>(object);
  }

  /// A trap of `kind` whose collider sits below the root that carries the kind.
  SceneObject& MakeTrap(TrapKind kind, Vec3 position) {
    SceneObject& trap = Create("Trap");
    trap.GetTransform().SetPosition(position);
    Add<TrapType>(trap).type = kind;
    CreateTrigger("TrapBlade", "Trap", position, Vec3(1.0f), &trap.GetTransform());
    return trap;
  }

  static bool Visible(const WalkingEnemy& enemy) {
    // MakeEnemy hangs a single renderer below each enemy, so the first one found stands for the
    // whole figure. A missing renderer counts as not visible.
    const auto* renderer = enemy.GetObject().GetComponentInChildren<sr::Renderer>();
    return renderer != nullptr && renderer->IsEnabled();
  }
  static bool AnimatorBool(const WalkingEnemy& enemy, const std::string& key) {
    return enemy.GetComponent<sr::Animator>()->GetBool(key);
  }
};

TEST_F(WalkingEnemyTest, StraightWalkersStandStillUntilTheGameStartsThenWalkTowardsMinusZ) {
  for (const Enemy kind : {Enemy::Orc, Enemy::Spider}) {
    StartRun();
    LoadScene();
    WalkingEnemy& enemy = MakeEnemy(kind, Vec3(1.0f, 0.0f, 20.0f));
    // The walker is turned to +x on purpose: it has to face -z by itself before the start, while
    // its position must not change at all.
    enemy.GetTransform().SetForward(Vec3(1.0f, 0.0f, 0.0f));
    Simulate(1.0);
    EXPECT_EQ(enemy.GetTransform().Position(), Vec3(1.0f, 0.0f, 20.0f)) << Name(kind);
    ExpectNear(enemy.GetTransform().Forward(), Vec3(0.0f, 0.0f, -1.0f), 1e-5f, Name(kind));
    EXPECT_FALSE(AnimatorBool(enemy, "Active"));

    GameStart::SendEvent();
    EXPECT_TRUE(AnimatorBool(enemy, "Active")) << Name(kind);
    Simulate(1.0);
    // Walking speed is 2 units a second, so one second takes z from 20 to 18.
    ExpectNear(enemy.GetTransform().Position(), Vec3(1.0f, 0.0f, 18.0f), 1e-3f, Name(kind));
  }
}

TEST_F(WalkingEnemyTest, TheBatSweepsBetweenItsEndsWhileItAdvances) {
  LoadScene();
  // The cast is valid because MakeEnemy adds a Bat for Enemy::Bat. The bat starts one unit short
  // of its right end at x = 8 and moves 2 units a second both sideways and forwards, so half a
  // second takes it to x = 8 and z = 29.
  auto& bat = static_cast<Bat&>(MakeEnemy(Enemy::Bat, Vec3(7.0f, 1.0f, 30.0f)));
  Step();
  GameStart::SendEvent();
  EXPECT_FALSE(bat.GetComponent<sr::Animator>()->GetBool("Active")) << "a bat has no Active";
  Simulate(0.5);
  EXPECT_NEAR(bat.GetTransform().Position().x, 8.0f, 1e-4f);
  EXPECT_NEAR(bat.GetTransform().Position().z, 29.0f, 1e-3f);
  Step();  // the frame that reaches the end (summed steps may fall a hair short of it)
  // This comparison is exact, unlike the ones before it: the bat has to be placed on the end
  // itself, not left slightly past it, and turn in that same frame.
  EXPECT_EQ(bat.GetTransform().Position().x, 8.0f);
  EXPECT_FALSE(bat.MovingRight());
  // Across to the other end: 16 units at 2 a second.
  Simulate(8.0);
  Step();
  EXPECT_EQ(bat.GetTransform().Position().x, -8.0f);
  EXPECT_TRUE(bat.MovingRight());
  // About 8.5 s at 2 units a second give 30 - 17 = 13. The two extra steps add roughly 0.07, which
  // the tolerance of 0.1 allows for.
  EXPECT_NEAR(bat.GetTransform().Position().z, 13.0f, 0.1f);
  EXPECT_NEAR(bat.GetTransform().Position().y, 1.0f, 1e-6f);
}

TEST_F(WalkingEnemyTest, ABatOutsideItsRangeHeadingBackSimplyMovesOn) {
  LoadScene();
  // The left end is at x = -8, so this bat starts 2 units beyond it but already heads right. It
  // must be neither pulled to the end nor turned round: -10 plus half a second at 2 units a second
  // is -9.
  auto& bat = static_cast<Bat&>(MakeEnemy(Enemy::Bat, Vec3(-10.0f, 1.0f, 30.0f)));
  Step();
  GameStart::SendEvent();
  Simulate(0.5);
  EXPECT_NEAR(bat.GetTransform().Position().x, -9.0f, 1e-3f);
  EXPECT_TRUE(bat.MovingRight());
}

TEST_F(WalkingEnemyTest, TheTrapKindPicksWhoDiesAndWithWhichEffectAndSound) {
  struct Case {
    Enemy enemy;
    TrapKind trap;
    int effect;         // -1: survives
    const char* sound;  // "" when it survives
  };
  const auto other = static_cast<TrapKind>(7);
  // The grinder is the one kind that tells the enemies apart: it kills orcs and spiders, while
  // bats survive it. A kind outside the enum still kills, with the pop effect.
  const Case cases[] = {
      {Enemy::Orc, TrapKind::Grinder, GameObjectPool::POOF_PS_INDEX, "poof"},
      {Enemy::Orc, TrapKind::RotatingSpikes, GameObjectPool::SMASH_PS_INDEX, "smash"},
      {Enemy::Orc, TrapKind::BigSpikeyWalls, GameObjectPool::BOOM_PS_INDEX, "boom"},
      {Enemy::Orc, other, GameObjectPool::POP_PS_INDEX, "pop"},
      {Enemy::Spider, TrapKind::Grinder, GameObjectPool::POOF_PS_INDEX, "poof"},
      {Enemy::Spider, TrapKind::BigSpikeyWalls, GameObjectPool::BOOM_PS_INDEX, "boom"},
      {Enemy::Bat, TrapKind::Grinder, -1, ""},
      {Enemy::Bat, TrapKind::RotatingSpikes, GameObjectPool::SMASH_PS_INDEX, "smash"},
      {Enemy::Bat, TrapKind::BigSpikeyWalls, GameObjectPool::BOOM_PS_INDEX, "boom"},
      {Enemy::Bat, other, GameObjectPool::POP_PS_INDEX, "pop"},
  };
  for (const Case& c : cases) {
    StartRun();
    LoadScene();
    const std::string label =
        std::string(Name(c.enemy)) + " on trap kind " + std::to_string(static_cast<int>(c.trap));
    MakeTrap(c.trap, Vec3(0.0f, 0.5f, 10.0f));
    const Ref<WalkingEnemy> enemy = MakeEnemy(c.enemy, Vec3(0.0f, 0.5f, 0.0f));
    Step();
    MoveTo(enemy->GetObject(), Vec3(0.0f, 0.5f, 10.0f));
    const bool dies = c.effect >= 0;
    // The object must still exist at this point even when the enemy dies, since its renderer and
    // collider are read next.
    ASSERT_NE(enemy, nullptr) << label;
    EXPECT_EQ(Visible(*enemy), !dies) << label;
    EXPECT_EQ(enemy->GetComponent<sr::Collider>()->IsEnabled(), !dies) << label;
    EXPECT_EQ(Sounds(), dies ? std::vector<std::string>{c.sound} : std::vector<std::string>{})
        << label;
    if (dies) {
      const SceneObject* effect = PlayingEffect(c.effect);
      ASSERT_NE(effect, nullptr) << label;
      // The enemy started at z = 0, so z = 10 shows that the effect plays where it died.
      EXPECT_NEAR(effect->GetTransform().Position().z, 10.0f, 1e-3f) << label;
    }
    // The two waits bracket the removal: the object is still there 1.9 s after the contact and
    // gone by 2.1 s.
    Simulate(1.9);
    EXPECT_NE(enemy, nullptr) << label << ": gone only after 2 s";
    Simulate(0.2);
    EXPECT_EQ(enemy == nullptr, dies) << label;
  }
}

TEST_F(WalkingEnemyTest, KatanasAndArmedBananasKillEveryEnemy) {
  struct Case {
    std::string tag;
    bool armed;
    int effect;  // -1: nothing happens
    const char* sound;
  };
  // The katana kills although its peel is unarmed, so arming matters for the banana tag alone in
  // these rows. The crate shows that an unrelated tag does nothing.
  const Case cases[] = {
      {"Katana", false, GameObjectPool::SLASH_PS_INDEX, "slash"},
      {"Banana", true, GameObjectPool::BOOM_PS_INDEX, "boom"},
      {"Banana", false, -1, ""},
      {"Crate", false, -1, ""},
  };
  for (const Enemy kind : {Enemy::Orc, Enemy::Bat}) {
    for (const Case& c : cases) {
      StartRun();
      LoadScene();
      const std::string label =
          std::string(Name(kind)) + " on " + c.tag + (c.armed ? " armed" : "");
      SceneObject& thing = CreateTrigger(c.tag, c.tag, Vec3(0.0f, 0.5f, 10.0f));
      // Each thing gets a peel whatever its tag, so the rows differ only in tag and armed state.
      Add<TestPeel>(thing).armed = c.armed;
      const Ref<WalkingEnemy> enemy = MakeEnemy(kind, Vec3(0.0f, 0.5f, 0.0f));
      Step();
      MoveTo(enemy->GetObject(), Vec3(0.0f, 0.5f, 10.0f));
      const bool dies = c.effect >= 0;
      EXPECT_EQ(Visible(*enemy), !dies) << label;
      EXPECT_EQ(Sounds(), dies ? std::vector<std::string>{c.sound} : std::vector<std::string>{})
          << label;
      if (dies) {
        EXPECT_NE(PlayingEffect(c.effect), nullptr) << label;
      }
      Simulate(2.1);
      EXPECT_EQ(enemy == nullptr, dies) << label;
    }
  }
}

TEST_F(WalkingEnemyTest, ABananaArmedWhileTouchingKillsAtTheNextStep) {
  LoadScene();
  SceneObject& banana = CreateTrigger("Banana", "Banana", Vec3(0.0f, 0.5f, 10.0f));
  TestPeel& peel = Add<TestPeel>(banana);
  // A plain reference is enough here, because the checks end a few steps after the death, well
  // before the object is removed.
  WalkingEnemy& enemy = MakeEnemy(Enemy::Spider, Vec3(0.0f, 0.5f, 0.0f));
  Step();
  MoveTo(enemy.GetObject(), Vec3(0.0f, 0.5f, 10.0f));
  Step(5);
  EXPECT_TRUE(Visible(enemy));
  // The contact began five steps ago, so arming the peel causes no new entry. The enemy has to
  // look at the peel during the contact, not just when it begins.
  peel.armed = true;
  Step(2);
  EXPECT_FALSE(Visible(enemy));
  EXPECT_TRUE(Played("boom"));
  EXPECT_NE(PlayingEffect(GameObjectPool::BOOM_PS_INDEX), nullptr);
}

TEST_F(WalkingEnemyTest, BumpingIntoAnEnemyAheadWaitsTwoSecondsWhileTheOtherWalksOn) {
  LoadScene();
  WalkingEnemy& behind = MakeEnemy(Enemy::Orc, Vec3(0.0f, 0.5f, 10.0f), "Behind");
  WalkingEnemy& ahead = MakeEnemy(Enemy::Orc, Vec3(0.0f, 0.5f, 20.0f), "Ahead");
  Step();
  GameStart::SendEvent();
  // The one ahead walks into the one behind: the one behind (smaller z) waits.
  ahead.GetTransform().SetPosition(Vec3(0.0f, 0.5f, 10.5f));
  Step(2);
  EXPECT_TRUE(behind.IsWaiting());
  EXPECT_TRUE(AnimatorBool(behind, "Wait"));
  EXPECT_FALSE(ahead.IsWaiting());
  // Both positions are read after the contact, so the distance walked in the two steps before does
  // not count.
  const float behindZ = behind.GetTransform().Position().z;
  const float aheadZ = ahead.GetTransform().Position().z;
  Simulate(1.9);
  EXPECT_NEAR(behind.GetTransform().Position().z, behindZ, 1e-5f) << "it stands while it waits";
  // 1.9 s at 2 units a second make 3.8 units. The path runs from about 10.5 to about 6.7, straight
  // past the one standing near z = 10, and must not be held up by it.
  EXPECT_NEAR(ahead.GetTransform().Position().z, aheadZ - 3.8f, 0.05f);
  // Together with the 1.9 s before, this passes the two second wait, after which the flag is
  // cleared and the orc has walked on a little.
  Simulate(0.2);
  EXPECT_FALSE(behind.IsWaiting());
  EXPECT_FALSE(AnimatorBool(behind, "Wait"));
  EXPECT_LT(behind.GetTransform().Position().z, behindZ);
}

TEST_F(WalkingEnemyTest, APushedEnemyNeitherWalksNorWaitsAndWalksOnFacingBackWhenThePushEnds) {
  LoadScene();
  WalkingEnemy& orc = MakeEnemy(Enemy::Orc, Vec3(0.0f, 0.5f, 10.0f), "Pushed");
  WalkingEnemy& other = MakeEnemy(Enemy::Orc, Vec3(4.0f, 0.5f, 30.0f), "Other");
  other.GetComponent<ImpulsePushableItem>()->IsPushable = false;  // the push bounces off it
  Step();
  GameStart::SendEvent();
  auto& item = *orc.GetComponent<ImpulsePushableItem>();
  item.RotationBehaviour = ImpulsePushableItem::RotationOnTriggerBehaviour::FaceForward;
  item.StartMovement(Vec3(1.0f, 0.0f, 0.0f), 1.0f);
  // No step lies between the push and these checks, so StartMovement itself has to stop the
  // walking and set the animator flag.
  EXPECT_FALSE(orc.IsMovingSelf);
  EXPECT_TRUE(AnimatorBool(orc, "Pushed"));
  // Touching an enemy ahead while pushed does not make it wait.
  other.GetTransform().SetPosition(orc.GetTransform().Position() + Vec3(0.0f, 0.0f, 0.5f));
  // The orc has the smaller z and would be the one to wait, as in the test above, so only the push
  // can keep it from waiting.
  Step(2);
  EXPECT_FALSE(orc.IsWaiting());
  // The other enemy is moved far away so that no contact is left when the push ends and the orc
  // walks again.
  other.GetTransform().SetPosition(Vec3(4.0f, 0.5f, 40.0f));
  Simulate(1.0);
  EXPECT_TRUE(orc.IsMovingSelf);
  EXPECT_FALSE(AnimatorBool(orc, "Pushed"));
  // The push went along +x, yet the orc must face -z again once it is over.
  ExpectNear(orc.GetTransform().Forward(), Vec3(0.0f, 0.0f, -1.0f), 1e-5f, "facing");
  // Read after the push has ended, so the half second that follows measures walking alone: 1 unit
  // at 2 units a second.
  const float z = orc.GetTransform().Position().z;
  Simulate(0.5);
  EXPECT_NEAR(orc.GetTransform().Position().z, z - 1.0f, 1e-3f);
}

}  // namespace
}  // namespace spellrun
