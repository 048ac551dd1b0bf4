/*
 * Checks how a money piece behaves as a whole: its flight switches its trap flags on and off, a
 * grinder destroys it in the air but not at rest, and the player can collect it. The first fixture
 * builds a coin template, and LoadMoney puts one piece on the track and keeps references to its
 * parts. Tests then launch the piece or move a body onto it, step, and read flags, sounds, effects
 * and whether the references have become null. The second fixture repeats the main paths with the
 * shipped assets.
 */
#include "hazards/MoneyCollectible.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/data/Instantiate.h"
#include "engine/render/Renderer.h"
#include "hazards/HazardTestScene.h"
#include "hazards/ImpulsePushableItem.h"
#include "hazards/OnStaticTrapTriggerDestroy.h"
#include "presentation/GameObjectPool.h"

namespace spellrun {
namespace {

using sr::Ref;
using sr::SceneObject;
using sr::Vec3;

// Has to match the position that LoadMoney writes into its scene, because runners are sent here to
// touch the piece.
const Vec3 kMoneyAt(0.0f, 0.5f, 10.0f);

/// A money piece shaped like the shipped one (coin renderer on a child, sparkle on an inactive
/// child), lying on the track at z = 10.
class MoneyCollectibleTest : public test::HazardTest {
 protected:
  MoneyCollectibleTest() {
    // The number given for collectedPS is the id of the Sparkle child in this same template. The
    // sparkle starts inactive, so seeing it active later proves that the pick-up switched it on.
    WriteAsset("templates/Coin.json", R"({"root": {"id": 1, "name": "Money", "tag": "Money",
      "components": [
        {"type": "RigidBody", "fields": {"isKinematic": true, "useGravity": false}},
        {"type": "SphereCollider", "fields": {"isTrigger": true, "radius": 0.5}},
        {"type": "ImpulsePushableItem"},
        {"type": "OnStaticTrapTriggerDestroy", "fields": {"RotatingSpikesDestroy": false}},
        {"type": "MoneyCollectible", "fields": {"collectedPS": 3}}],
      "children": [
        {"id": 2, "name": "Coin", "components": [{"type": "MeshRenderer",
          "fields": {"mesh": "cylinder"}}]},
        {"id": 3, "name": "Sparkle", "active": false, "components": [{"type": "ParticleSystem",
          "fields": {"lifetime": 0.5, "lifetimeVariation": 0}}]}]}})");
  }

  /// The scene with one money piece; `objects` adds more.
  void LoadMoney(const std::string& objects = "") {
    // The separating comma is added just when there are further objects, since JSON allows no
    // trailing comma.
    LoadScene(R"({"id": 10, "template": "Coin", "position": [0, 0.5, 10]})" +
              (objects.empty() ? "" : ",\n" + objects));
    money = GetScene().FindWithTag("Money");
    // A fatal assertion leaves this helper only, not the test that called it.
    ASSERT_NE(money, nullptr);
    item = money->GetComponent<ImpulsePushableItem>();
    rules = money->GetComponent<OnStaticTrapTriggerDestroy>();
  }

  /// A grinder whose collider tagged "Trap" sits on a child, centred at `at`.
  SceneObject& CreateGrinder(Vec3 at) {
    SceneObject& grinder = Create("Grinder");
    Add<TrapType>(grinder).type = TrapType::Type::Grinder;
    // The tag and the collider are on the child while TrapType is on the parent, so a contact
    // reports the child and the kind of trap has to be found from there.
    CreateTrigger("Teeth", "Trap", at, Vec3(4.0f, 2.0f, 1.0f), &grinder.GetTransform());
    return grinder;
  }

  /// Steps frame by frame until `clip` has been played; false after `limit` frames.
  bool StepUntilPlayed(const std::string& clip, int limit = 10) {
    // Stops in the very frame in which the clip was first played, so checks that follow see the
    // state of that frame and later frames can be counted from it.
    for (int i = 0; i < limit && !Played(clip); ++i)
      Step();
    return Played(clip);
  }

  // Goes through the live piece, so it may be used only while that piece exists.
  sr::Renderer& CoinRenderer() {
    return *money->GetTransform().Find("Coin")->GetObject().GetComponent<sr::Renderer>();
  }
  sr::Collider& MoneyCollider() { return *money->GetComponent<sr::Collider>(); }
  // Looks the child up through its parent's transform, which finds it while it is still inactive.
  sr::ParticleSystem& Sparkle() {
    return *money->GetTransform().Find("Sparkle")->GetObject().GetComponent<sr::ParticleSystem>();
  }

  // These references compare equal to null once the object is destroyed, which is how the tests
  // tell that the piece is gone.
  Ref<SceneObject> money;
  Ref<ImpulsePushableItem> item;
  Ref<OnStaticTrapTriggerDestroy> rules;
};

// --- Flight and traps -----------------------------------------------------------------------

TEST_F(MoneyCollectibleTest, FlightTurnsTheGrinderAndSpikeFlagsOnAndRestTurnsThemOff) {
  LoadMoney();
  rules->BigTrapDestroy = false;
  // The flags for destroying the other side start as true, so a rest that cleared them along with
  // the flight's own two would be noticed.
  rules->RollingGrinderDestroyOther = true;
  rules->RotatingSpikesDestroyOther = true;
  ASSERT_FALSE(rules->RollingGrinderDestroy);
  ASSERT_FALSE(rules->RotatingSpikesDestroy);

  struct Ending {
    const char* name;
    bool byTimeOut;
  };
  // Both endings run on the same piece one after the other, so the second pass also shows that a
  // new flight turns the flags on again.
  for (const Ending ending : {Ending{"time-out", true}, Ending{"StopMovement", false}}) {
    SCOPED_TRACE(ending.name);
    item->StartMovement(Vec3(0.0f, 0.0f, 1.0f), ImpulsePushableItem::MAX_MOVE_TIME);
    // Checked without a step in between: the flags change inside StartMovement, through its start
    // callback.
    EXPECT_TRUE(rules->RollingGrinderDestroy);
    EXPECT_TRUE(rules->RotatingSpikesDestroy);
    if (ending.byTimeOut) {
      // A tenth of a second beyond the longest flight makes sure that the timer has run out.
      Simulate(ImpulsePushableItem::MAX_MOVE_TIME + 0.1);
      ASSERT_FALSE(item->IsMoving);
    } else {
      Step(10);
      item->StopMovement();
    }
    EXPECT_FALSE(rules->RollingGrinderDestroy);
    EXPECT_FALSE(rules->RotatingSpikesDestroy);
    // The flags the flight does not own keep their scene values.
    EXPECT_FALSE(rules->BigTrapDestroy);
    EXPECT_TRUE(rules->RollingGrinderDestroyOther);
    EXPECT_TRUE(rules->RotatingSpikesDestroyOther);
  }
}

TEST_F(MoneyCollectibleTest, ItsStartReplacesWhateverMovementCallbacksTheItemHad) {
  LoadScene();
  SceneObject* piece =
      sr::Instantiate(sr::TemplateRef{"Coin"}, kMoneyAt, glm::identity<sr::Quat>());
  ASSERT_NE(piece, nullptr);
  auto* pushable = piece->GetComponent<ImpulsePushableItem>();
  int oldCalls = 0;
  // Set before the first frame, so that the piece's own start, run by the step below, comes later
  // and overwrites them.
  pushable->StartMovingCallback = [&oldCalls] { ++oldCalls; };
  pushable->StopMovingCallback = [&oldCalls] { ++oldCalls; };
  Step();
  pushable->StartMovement(Vec3(0.0f, 0.0f, 1.0f), 1.0f);
  EXPECT_TRUE(piece->GetComponent<OnStaticTrapTriggerDestroy>()->RollingGrinderDestroy);
  pushable->StopMovement();
  EXPECT_EQ(oldCalls, 0);
}

TEST_F(MoneyCollectibleTest, KnockedFlyingByAnotherItemItVanishesInAGrinderButNotOnceAtRest) {
  struct Case {
    const char* name;
    // The crate and the piece share one motion with a reach of 2.5 * 8 = 20, so a piece starting
    // at z = 10 rests before z = 30. A grinder at 16 lies in its way and one at 60 does not.
    float grinderZ;  // beyond the flight's reach (2.5 × speed) the piece rests before it
  };
  for (const Case c : {Case{"flying", 16.0f}, Case{"at rest", 60.0f}}) {
    SCOPED_TRACE(c.name);
    StartRun();
    LoadMoney();
    const Ref<SceneObject> grinder = CreateGrinder(Vec3(0.0f, 0.5f, c.grinderZ));
    SceneObject& crate = CreateBody("Crate", Vec3(0.0f, 0.5f, 5.0f), 0.5f);
    auto& crateItem = Add<ImpulsePushableItem>(crate);
    Step();
    crateItem.StartMovement(Vec3(0.0f, 0.0f, 8.0f), ImpulsePushableItem::MAX_MOVE_TIME);
    // In one second the motion covers about 7, more than the gap of 5 between the crate and the
    // piece.
    Simulate(1.0);
    ASSERT_FALSE(crateItem.IsMoving);  // it handed its whole motion over
    ASSERT_TRUE(Played("push"));

    if (c.grinderZ < 20.0f) {
      // Two seconds of motion add up to about 12.8, enough to cross from the crate by way of the
      // piece to the grinder.
      Simulate(1.0);
      EXPECT_EQ(money, nullptr);
      EXPECT_TRUE(Played("poof"));
      EXPECT_EQ(PlayingEffects(GameObjectPool::POOF_PS_INDEX), 1);
      EXPECT_NE(grinder, nullptr);
      continue;
    }
    // The piece took over what was left of the crate's time, which is less than the maximum, so it
    // is certainly at rest after this.
    Simulate(ImpulsePushableItem::MAX_MOVE_TIME);
    ASSERT_NE(money, nullptr);
    ASSERT_FALSE(item->IsMoving);
    // The grinder rolls onto the resting piece.
    MoveTo(grinder->GetTransform().GetChild(0)->GetObject(), money->GetTransform().Position());
    Step(10);
    EXPECT_NE(money, nullptr);
    EXPECT_FALSE(Played("poof"));
    EXPECT_EQ(PlayingEffects(GameObjectPool::POOF_PS_INDEX), 0);
    EXPECT_NE(grinder, nullptr);
  }
}

// --- Pick-up --------------------------------------------------------------------------------

TEST_F(MoneyCollectibleTest, ThePlayerCollectsItOnceAndItIsGoneTwoGameSecondsLater) {
  LoadMoney();
  SceneObject& runner = CreateBody("Runner", Vec3(0.0f, 0.5f, 0.0f), 0.5f, "Player");
  Step(2);
  // The position is set directly and the frames are stepped by the helper, so the exact frame of
  // the pick-up is known for the count further down.
  runner.GetTransform().SetPosition(kMoneyAt);
  ASSERT_TRUE(StepUntilPlayed("coins"));  // the pick-up happened in this frame

  EXPECT_FALSE(CoinRenderer().IsEnabled());
  // With its collider off, the piece cannot be entered again when the runner comes back.
  EXPECT_FALSE(MoneyCollider().IsEnabled());
  EXPECT_FALSE(item->IsPushable);
  EXPECT_TRUE(Sparkle().GetObject().ActiveSelf());
  EXPECT_TRUE(Sparkle().IsPlaying());
  EXPECT_EQ(TimesPlayed("coins"), 1u);

  // The character leaves and comes back while the sparkle plays: nothing more happens.
  MoveTo(runner, Vec3(0.0f, 0.5f, 0.0f));
  MoveTo(runner, kMoneyAt);
  EXPECT_EQ(TimesPlayed("coins"), 1u);

  // Two seconds are 120 frames. The two moves above account for 4 and the step below for the last
  // one, so the piece must survive 115 more and vanish on the next.
  Step(120 - 4 - 1);
  EXPECT_NE(money, nullptr);
  Step();
  EXPECT_EQ(money, nullptr);
}

TEST_F(MoneyCollectibleTest, CollectedInFlightItStopsAtOnceAndTrapsNoLongerWantIt) {
  LoadMoney();
  // The launch below reaches 2.5 * 6 = 15 at most, to z = 25, so the piece never meets the runner
  // at z = 30 by itself.
  SceneObject& runner = CreateBody("Runner", Vec3(0.0f, 0.5f, 30.0f), 0.5f, "Player");
  Step();
  item->StartMovement(Vec3(0.0f, 0.0f, 6.0f), ImpulsePushableItem::MAX_MOVE_TIME);
  Step(10);
  ASSERT_TRUE(item->IsMoving);
  runner.GetTransform().SetPosition(money->GetTransform().Position() + Vec3(0.0f, 0.0f, 0.5f));
  ASSERT_TRUE(StepUntilPlayed("coins"));

  EXPECT_FALSE(item->IsMoving);
  // Zero velocity shows a stop by StopMovement; a flight that merely timed out would have kept its
  // launch velocity.
  EXPECT_EQ(item->Velocity, Vec3(0.0f));
  EXPECT_FALSE(rules->RollingGrinderDestroy);
  EXPECT_FALSE(rules->RotatingSpikesDestroy);
  const Vec3 stoppedAt = money->GetTransform().Position();
  // Half a second is well within the two seconds before the piece is removed, so it can still be
  // read afterwards.
  Step(30);
  EXPECT_EQ(money->GetTransform().Position(), stoppedAt);
  Simulate(2.0);
  EXPECT_EQ(money, nullptr);
}

TEST_F(MoneyCollectibleTest, OnlyTheCharacterCollects) {
  // The lower-case "player" shows that the tag must match exactly, and the empty one stands for an
  // untagged body.
  for (const char* tag : {"Enemy", "Money", "player", ""}) {
    SCOPED_TRACE(tag);
    StartRun();
    LoadMoney();
    // Created after LoadMoney has looked up the piece by tag, so the body tagged "Money" cannot be
    // mistaken for it.
    SceneObject& other = CreateBody("Other", Vec3(0.0f, 0.5f, 0.0f), 0.5f, tag);
    Step(2);
    MoveTo(other, kMoneyAt);
    Step(5);
    EXPECT_TRUE(CoinRenderer().IsEnabled());
    EXPECT_TRUE(MoneyCollider().IsEnabled());
    EXPECT_TRUE(item->IsPushable);
    EXPECT_FALSE(Sparkle().GetObject().ActiveSelf());
    EXPECT_FALSE(Played("coins"));
  }
}

TEST_F(MoneyCollectibleTest, APieceWithoutItsPushableAndTrapPartsSaysSoOnceAndIsStillCollected) {
  LoadScene();
  SceneObject& bare = CreateBody("BareMoney", kMoneyAt, 0.5f, "Money");
  Add<MoneyCollectible>(bare);
  // The plain reference must not be used once the piece is destroyed, whereas this one then reads
  // as null.
  const Ref<SceneObject> bareRef(bare);
  SceneObject& runner = CreateBody("Runner", Vec3(0.0f, 0.5f, 0.0f), 0.5f, "Player");
  Step(2);
  // Both the pushable item and the trap rules are missing, yet there is a single warning, and the
  // second frame does not repeat it.
  EXPECT_EQ(Log().Count(sr::LogLevel::Warning), 1u);
  EXPECT_TRUE(Log().Contains("BareMoney"));

  MoveTo(runner, kMoneyAt);
  EXPECT_TRUE(Played("coins"));
  EXPECT_FALSE(bare.GetComponent<sr::Collider>()->IsEnabled());
  Simulate(2.0);
  EXPECT_EQ(bareRef, nullptr);
}

// --- The shipped money piece -------------------------------------------------------------------

/// The shipped assets with their effect pool and sound service, a shipped grinder across the
/// track at z = 20 and two shipped money pieces before it.
class ShippedMoneyTest : public test::HazardTest {
 protected:
  ShippedMoneyTest() {
    UseShippedAssets();
    for (const char* service : {"GameObjectPool", "AudioPlayer"})
      Place(service, Vec3(0.0f));
    Place("traps/Grinder", Vec3(0.0f, 0.0f, 20.0f));
    // Runs the start of the services and the grinder, after which sounds from loading are dropped
    // so that they do not count as the test's own.
    Step();
    Audio().ClearPlayed();
  }

  SceneObject& Place(const std::string& name, Vec3 at) {
    SceneObject* object = sr::Instantiate(sr::TemplateRef{name}, at, glm::identity<sr::Quat>());
    EXPECT_NE(object, nullptr) << name;
    return *object;
  }
};

TEST_F(ShippedMoneyTest, ThePieceIsOneRendererThatFliesIntoTrapsAndIsCollectedWithItsSparkle) {
  SceneObject& flying = Place("Money", Vec3(0.0f, 0.0f, 10.0f));
  // Placed 4 to the side, so it stays out of the flight path and is left for the pick-up.
  SceneObject& lying = Place("Money", Vec3(4.0f, 0.0f, 0.0f));
  const Ref<SceneObject> flyingRef(flying), lyingRef(lying);
  EXPECT_EQ(flying.Tag(), MoneyCollectible::MONEY_COLLECTIBLE_TAG);
  // Collecting disables one renderer: it must be all there is to see.
  std::vector<sr::Renderer*> renderers;
  lying.GetComponentsInChildren<sr::Renderer>(renderers, true);
  EXPECT_EQ(renderers.size(), 1u);
  const MoneyCollectible* collectible = lying.GetComponent<MoneyCollectible>();
  ASSERT_NE(collectible, nullptr);
  ASSERT_NE(collectible->collectedPS, nullptr);
  EXPECT_FALSE(collectible->collectedPS->GetObject().ActiveSelf());
  EXPECT_TRUE(collectible->collectedPS->GetTransform().IsChildOf(lying.GetTransform()));
  Step();

  // The cash machine's launch: straight at the grinder.
  flying.GetComponent<ImpulsePushableItem>()->StartMovement(Vec3(0.0f, 0.0f, 10.0f),
                                                            ImpulsePushableItem::MAX_MOVE_TIME);
  // At speed 10 the piece covers about 16 in two seconds, more than the 10 between it and the
  // grinder.
  Simulate(2.0);
  EXPECT_EQ(flyingRef, nullptr);
  ASSERT_FALSE(AudioPlayer::PoofTrigger->name.empty());
  // The clip name is read from the loaded service and not spelled out, so the shipped sound can be
  // renamed without touching this test.
  EXPECT_TRUE(Played(AudioPlayer::PoofTrigger->name));
  EXPECT_NE(GetScene().Find("Grinder"), nullptr);

  SceneObject& runner = CreateBody("Runner", Vec3(4.0f, 0.8f, -5.0f), 0.5f, "Player");
  Step(2);
  MoveTo(runner, lying.GetTransform().Position() + Vec3(0.0f, 0.8f, 0.0f));
  ASSERT_FALSE(AudioPlayer::MoneyCollected->name.empty());
  EXPECT_TRUE(Played(AudioPlayer::MoneyCollected->name));
  // The component is still there to be read, because the piece is removed two seconds after the
  // pick-up and not at once.
  EXPECT_TRUE(collectible->collectedPS->IsPlaying());
  Simulate(2.0);
  EXPECT_EQ(lyingRef, nullptr);
}

}  // namespace
}  // namespace spellrun
