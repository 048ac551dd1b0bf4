/*
 * Puts tagged objects in the runner's way and checks what touching them leads to: a push, a
 * pickup, a boost, or the end of the level. Place builds the object, the simulation carries the
 * runner into it, and Observe turns the resulting state of player, object and effects into a
 * single Outcome. The later tests swipe first, so that the same contacts happen while steering, in
 * slow motion or in the air. An end in the air comes in two stages: the controller hears of it at
 * once, and the player takes the final pose on landing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/math/Math.h"
#include "player/PlayerController.h"
#include "player/PlayerTestScene.h"

namespace spellrun {
namespace {

using sr::Vec2;
using sr::Vec3;
using State = PlayerController::PlayerState;
using Mode = CameraController::FollowMode;
using Kind = EnchantHighlight::EnchantType;
using test::ExpectNear;

// A diagonal push keeps its total speed of 15, so each axis gets 15 divided by the square root of
// 2, about 10.61.
constexpr float kDiagonal = 15.0f / 1.41421356f;  // each axis of a diagonal push at speed 15

/// What touching an object ends in.
enum class Outcome {
  Pushed,   // launched ahead at PushSpeed, with the push effect and a push sound
  Shoved,   // launched ahead with a push sound but no effect
  Lost,     // the level is lost
  Won,      // the level is won
  Boosted,  // a car boost started
  Nothing,  // the run goes on; the object stays put
};

// Lets a failed comparison print words instead of enum numbers. The return after the switch is
// reached only by a value outside the enum.
const char* Name(Outcome outcome) {
  switch (outcome) {
    case Outcome::Pushed:
      return "pushed";
    case Outcome::Shoved:
      return "shoved";
    case Outcome::Lost:
      return "lost";
    case Outcome::Won:
      return "won";
    case Outcome::Boosted:
      return "boosted";
    case Outcome::Nothing:
      return "nothing";
  }
  return "?";
}

/// The touched object: its tag, whether it carries a pushable item (and whether that may be
/// pushed), and whether it has a highlight marker (and whether that was enchanted).
struct Contact {
  // The cases fill these fields by position, so their order matters: in {"Toilet", true, false,
  // true, false} the second false is `enchanted` and the first is `isPushable`. Fields left out
  // keep the defaults below.
  std::string tag;
  bool pushable = true;
  bool isPushable = true;
  bool marker = true;
  bool enchanted = false;
};

class PlayerContactsTest : public test::PlayerScene {
 protected:
  static constexpr float kAhead = 3.0f;  // where the touched objects stand, along z

  /// The object of `c` ahead of the runner; a car with a Car when tagged so.
  sr::SceneObject& Place(const Contact& c, Vec3 position = Vec3(0.0f, 0.0f, kAhead)) {
    // A car is built by MakeCar and takes only `enchanted` from the contact; the other flags have
    // no effect on it.
    if (c.tag == "Car") return MakeCar(position, c.enchanted).GetObject();
    sr::SceneObject& object = Thing(c.tag, position, c.pushable);
    if (c.pushable) object.GetComponent<ImpulsePushableItem>()->IsPushable = c.isPushable;
    if (c.marker) Highlight(object, Kind::Banana, c.enchanted);
    return object;
  }

  // The order of the checks ranks the outcomes: the end of the level comes first, then a boost,
  // and a moving object counts only when neither happened. An object without a pushable item gives
  // a null pointer here, which the last check allows for.
  Outcome Observe(const sr::SceneObject& object) {
    const auto* pushable = object.GetComponent<ImpulsePushableItem>();
    if (Player().CurrentPlayerState == State::Lost) return Outcome::Lost;
    if (Player().CurrentPlayerState == State::Won) return Outcome::Won;
    if (Player().IsSpeedDoubledFromCar) return Outcome::Boosted;
    if (pushable != nullptr && pushable->IsMoving)
      return ActiveEffects() > 0 ? Outcome::Pushed : Outcome::Shoved;
    return Outcome::Nothing;
  }
};

// --- The contact rules ---------------------------------------------------------------------

TEST_F(PlayerContactsTest, WhatTouchingAnObjectDoes) {
  struct Case {
    Contact contact;
    Outcome expected;
  };
  // Enchantment changes the result by tag: a banana or cow then loses the level, an ATM does
  // nothing, a toilet is shoved without the effect and a car gives a boost. A toilet is shoved
  // even when it may not be pushed, while a banana in that state stays put.
  const Case cases[] = {
      {{"Banana"}, Outcome::Pushed},
      {{"Banana", true, true, true, true}, Outcome::Lost},
      {{"Cow"}, Outcome::Pushed},
      {{"Cow", true, true, true, true}, Outcome::Lost},
      {{"Atm"}, Outcome::Pushed},
      {{"Atm", true, true, true, true}, Outcome::Nothing},
      {{"Toilet"}, Outcome::Pushed},
      {{"Toilet", true, true, true, true}, Outcome::Shoved},
      {{"Toilet", true, false, true, false}, Outcome::Shoved},
      {{"Car"}, Outcome::Pushed},
      {{"Car", true, true, true, true}, Outcome::Boosted},
      {{"Door", true, true, false}, Outcome::Pushed},
      {{"Door", true, false, false}, Outcome::Nothing},
      {{"Crate", true, true, false}, Outcome::Nothing},
      {{"Banana", true, false, true, false}, Outcome::Nothing},
      {{"Enemy", true, true, false}, Outcome::Lost},
      {{"Trap", false, true, false}, Outcome::Lost},
      {{"Katana", false, true, false}, Outcome::Lost},
      {{"Endpoint", false, true, false}, Outcome::Won},
  };
  for (const Case& c : cases) {
    StartRun();
    BuildAndStart();
    const sr::SceneObject& object = Place(c.contact);
    // One second at the normal speed of 5 would cover 5 units, enough to reach the object 3 units
    // ahead.
    Simulate(1.0);
    const std::string label = c.contact.tag + (c.contact.enchanted ? " enchanted" : "") +
                              (c.contact.isPushable ? "" : " unpushable");
    EXPECT_STREQ(Name(Observe(object)), Name(c.expected)) << label;
    const auto* pushable = object.GetComponent<ImpulsePushableItem>();
    if (c.expected == Outcome::Pushed || c.expected == Outcome::Shoved) {
      ExpectNear(pushable->Velocity, Vec3(0.0f, 0.0f, 15.0f), 1e-4f, label + " push velocity");
      // Either of two sounds may accompany a push, so the sum is checked: exactly one play,
      // whichever it was.
      EXPECT_EQ(Plays("push_1") + Plays("push_2"), 1) << label;
      EXPECT_EQ(Player().CurrentPlayerState, State::Moving) << label;
    } else {
      EXPECT_EQ(Plays("push_1") + Plays("push_2"), 0) << label;
    }
    EXPECT_EQ(Events("fail"), c.expected == Outcome::Lost ? 1 : 0) << label;
    EXPECT_EQ(Events("level_complete"), c.expected == Outcome::Won ? 1 : 0) << label;
  }
}

TEST_F(PlayerContactsTest, ThePushEffectAppearsAboveTheMidpoint) {
  BuildAndStart();
  Place({"Banana"});
  Simulate(1.0);
  ASSERT_EQ(ActiveEffects(), 1);
  for (const sr::SceneObject* effect : GetScene().Roots()) {
    // Skips empty root slots, other objects and effects that are not active, so only the puff now
    // showing is checked.
    if (effect == nullptr || effect->Name() != "Puff" || !effect->ActiveSelf()) continue;
    // The runner met the box's near face (z 2.5) with its own (radius 0.4) at z ~2.1.
    const Vec3 at = effect->GetTransform().Position();
    EXPECT_NEAR(at.x, 0.0f, 1e-4f);
    EXPECT_NEAR(at.y, 2.0f, 1e-4f) << "the pool lifts the push effect by 2";
    // The midpoint lies between the object's centre and the runner's: (3 + 2.1) / 2 = 2.55. The
    // tolerance allows for the contact falling anywhere within a step.
    EXPECT_NEAR(at.z, 0.5f * (kAhead + 2.1f), 0.1f);
    EXPECT_TRUE(effect->GetComponent<sr::ParticleSystem>()->IsPlaying());
  }
}

TEST_F(PlayerContactsTest, PushesAimWhereTheRunnerSteers) {
  struct Case {
    Vec2 drag;
    float x;  // where the runner's path meets z = kAhead
    Vec3 velocity;
  };
  for (const Case& c :
       {Case{{1, 0}, 2.0f, {kDiagonal, 0, kDiagonal}},
        Case{{-1, 0}, -2.0f, {-kDiagonal, 0, kDiagonal}}, Case{{0.0f, 0.5f}, 0.0f, {0, 0, 15}}}) {
    StartRun();
    BuildAndStart();
    const auto& pushable =
        *Place({"Banana"}, Vec3(c.x, 0.0f, kAhead)).GetComponent<ImpulsePushableItem>();
    Swipe(c.drag);
    // Stops at the first contact and gives up after 90 steps, so a runner that misses the object
    // fails the assertion below.
    for (int i = 0; i < 90 && !pushable.IsMoving; ++i)
      Step();
    ASSERT_TRUE(pushable.IsMoving);
    ExpectNear(pushable.Velocity, c.velocity, 1e-3f, "drag " + std::to_string(c.drag.x));
  }
}

TEST_F(PlayerContactsTest, ABoostedRunnerPushesCarSpeedMultiplierTimesFaster) {
  BuildAndStart();
  MakeCar(Vec3(0.0f, 0.0f, 2.0f), true);
  const sr::SceneObject& banana = Place({"Banana"}, Vec3(0.0f, 0.0f, 7.0f));
  Simulate(1.0);
  ASSERT_TRUE(Player().IsSpeedDoubledFromCar);
  // The normal push speed of 15 times the car's multiplier of 2. The banana stands 5 units behind
  // the car, so it is met while the boost is still running.
  ExpectNear(banana.GetComponent<ImpulsePushableItem>()->Velocity, Vec3(0.0f, 0.0f, 30.0f), 1e-3f,
             "boosted push");
}

TEST_F(PlayerContactsTest, MoneyCountsInEveryStateAndIsNeverPushed) {
  struct Case {
    Vec2 swipe;  // before the money is met
    State during;
  };
  // The three swipes select the state under test: sideways steers, (0, 1) starts slow motion and
  // (0, -1) starts a jump.
  for (const Case& c : {Case{{1.0f, 0.0f}, State::Moving}, Case{{0.0f, 1.0f}, State::Slomo},
                        Case{{0.0f, -1.0f}, State::Jump}}) {
    StartRun();
    BuildAndStart();
    // Tall and wide, so a jump or a steer still meets it; it even carries a marker.
    sr::SceneObject& money = Place({"Money"}, Vec3(0.0f, 0.0f, 1.6f));
    money.GetTransform().SetLocalScale(Vec3(11.0f, 30.0f, 0.4f));
    Swipe(c.swipe);
    // Slow motion gets 70 steps instead of 12 because the runner covers much less ground in each
    // step.
    Step(c.during == State::Slomo ? 70 : 12);
    EXPECT_EQ(Player().CurrentPlayerState, c.during);
    EXPECT_FALSE(money.GetComponent<ImpulsePushableItem>()->IsMoving);
    // The gold is read after ending the level. A result of "1" also shows that money which stays
    // in contact for many steps is counted once.
    Controller().Endgame(true);
    EXPECT_EQ(SessionGoldShown(), "1") << "money met while " << static_cast<int>(c.during);
  }
}

TEST_F(PlayerContactsTest, BeforeTheGameStartsContactsAreIgnored) {
  Build();
  Thing("Enemy", Position());
  sr::SceneObject& money = Thing("Money", Position());
  Step(3);
  EXPECT_EQ(Player().CurrentPlayerState, State::Moving);
  EXPECT_EQ(Events("fail"), 0);
  // Only the enemy is left touching the runner when the game starts. Its contact began earlier,
  // and a contact is handled when it begins, so starting the game must not lose the level.
  GetScene().DestroyImmediate(money);
  Controller().SetGameActive();  // now the enemy, still touching, is not entered again
  Step(3);
  Controller().Endgame(true);
  EXPECT_EQ(SessionGoldShown(), "0");
}

TEST_F(PlayerContactsTest, AnEnchantedCarIsTakenRunningOrInSlowMotionButNotInTheAir) {
  struct Case {
    Vec2 swipe;
    State during;
    bool taken;
  };
  for (const Case& c :
       {Case{{1.0f, 0.0f}, State::Moving, true}, Case{{0.0f, 1.0f}, State::Slomo, true},
        Case{{0.0f, -1.0f}, State::Jump, false}}) {
    StartRun();
    BuildAndStart();
    Car& car = MakeCar(Vec3(0.0f, 0.0f, 1.6f), true);
    // Stretched to 30 units high so that the jumping runner meets the car too. Without that, the
    // jump case would pass simply because the runner flew over it.
    car.GetTransform().SetLocalScale(Vec3(11.0f, 30.0f, 0.4f));
    Swipe(c.swipe);
    Step(c.during == State::Slomo ? 70 : 12);
    EXPECT_EQ(Player().CurrentPlayerState, c.during);
    EXPECT_EQ(Player().IsSpeedDoubledFromCar, c.taken) << static_cast<int>(c.during);
  }
}

TEST_F(PlayerContactsTest, TheDoorFlagFollowsTheDoorTriggerEvenBeforeTheStart) {
  Build();
  sr::SceneObject& door = Thing("Door", Position() + Vec3(0.0f, 1.0f, 0.0f));
  Step(2);
  EXPECT_TRUE(Player().IsInDoorCollider);
  // Moving the door away ends the contact, which must clear the flag. Neither change waits for the
  // game to start, unlike the contacts that lose or score.
  door.GetTransform().SetPosition(Vec3(0.0f, 1.0f, 20.0f));
  Step(2);
  EXPECT_FALSE(Player().IsInDoorCollider);
}

// --- The end of the level ------------------------------------------------------------------

TEST_F(PlayerContactsTest, ReachingTheEndpointWinsAndTakesTheWinningPose) {
  BuildAndStart();
  Thing(std::string(GameController::ENDPOINT_TAG), Vec3(0.0f, 0.0f, kAhead));
  Simulate(1.0);
  ASSERT_EQ(Player().CurrentPlayerState, State::Won);
  EXPECT_EQ(Controller().CurrentGameState, GameController::GameState::End);
  EXPECT_EQ(Events("level_complete"), 1);
  EXPECT_TRUE(Body().IsKinematic());
  // The tolerance is zero: the velocity must be exactly zero, not merely small.
  ExpectNear(Body().Velocity(), Vec3(0.0f), 0.0f, "stopped");
  EXPECT_TRUE(Anim().GetBool("Win"));
  EXPECT_TRUE(Player().winPS->GetObject().ActiveSelf());
  EXPECT_TRUE(Player().winPS->IsPlaying());
  EXPECT_FALSE(Player().losePS->GetObject().ActiveSelf());

  const Vec3 resting = Position();
  Thing("Enemy", resting);  // the runner's collider is off: nothing reaches it any more
  Simulate(0.5);
  EXPECT_EQ(Player().CurrentPlayerState, State::Won);
  EXPECT_EQ(Events("fail"), 0);
  ExpectNear(Position(), resting, 1e-5f, "the runner stays");
}

TEST_F(PlayerContactsTest, LosingTakesTheLosingPose) {
  BuildAndStart();
  Thing("Enemy", Vec3(0.0f, 0.0f, kAhead));
  Simulate(1.0);
  ASSERT_EQ(Player().CurrentPlayerState, State::Lost);
  EXPECT_TRUE(Body().IsKinematic());
  EXPECT_TRUE(Anim().GetBool("Lose"));
  EXPECT_FALSE(Anim().GetBool("Win"));
  EXPECT_TRUE(Player().losePS->IsPlaying());
  EXPECT_EQ(Events("fail"), 1);
}

TEST_F(PlayerContactsTest, AnEndInTheAirTellsTheControllerAtOnceAndPosesAtTheLanding) {
  BuildAndStart();
  sr::SceneObject& enemy = Thing("Enemy", Vec3(0.0f, 0.0f, 4.0f));
  // The height makes sure that the enemy is met during the jump.
  enemy.GetTransform().SetLocalScale(Vec3(1.0f, 30.0f, 1.0f));
  Swipe(Vec2(0.0f, -1.0f));
  for (int i = 0; i < 40 && Events("fail") == 0; ++i)
    Step();
  ASSERT_EQ(Events("fail"), 1);
  EXPECT_EQ(Controller().CurrentGameState, GameController::GameState::End);
  EXPECT_EQ(Player().CurrentPlayerState, State::Jump) << "still in the air";
  EXPECT_FALSE(Anim().GetBool("Lose"));
  // The collider goes off at the moment of contact, not at the landing, so the rest of the flight
  // cannot touch anything else and report a second end.
  EXPECT_FALSE(Player().GetComponent<sr::Collider>()->IsEnabled());

  for (int i = 0; i < 60 && Player().CurrentPlayerState == State::Jump; ++i)
    Step();
  EXPECT_EQ(Player().CurrentPlayerState, State::Lost);
  EXPECT_TRUE(Anim().GetBool("Lose"));
  EXPECT_TRUE(Body().IsKinematic());
  // The height must be exactly 0, so the landing finished before the body became kinematic and was
  // fixed in place.
  EXPECT_EQ(Position().y, 0.0f) << "landed first";
  EXPECT_EQ(Events("fail"), 1);
}

TEST_F(PlayerContactsTest, AWinInTheAirPosesAtTheLanding) {
  BuildAndStart();
  sr::SceneObject& finish =
      Thing(std::string(GameController::ENDPOINT_TAG), Vec3(0.0f, 0.0f, 4.0f));
  finish.GetTransform().SetLocalScale(Vec3(12.0f, 30.0f, 1.0f));
  Swipe(Vec2(0.0f, -1.0f));
  Step(30);
  EXPECT_EQ(Events("level_complete"), 1);
  EXPECT_EQ(Player().CurrentPlayerState, State::Jump);
  // With the 30 steps above this makes 61, just over the one second that an unboosted jump lasts.
  Step(31);
  EXPECT_EQ(Player().CurrentPlayerState, State::Won);
  EXPECT_TRUE(Player().winPS->IsPlaying());
}

TEST_F(PlayerContactsTest, AnEndInSlowMotionRestoresTimeButLeavesTheCastAsItWas) {
  BuildAndStart();
  // Stands half a unit beyond the pointer's offset, where the slow-motion cast lights it up. The
  // enemy below is close to the runner, because little ground is covered while time is slowed.
  Car& lit = MakeCar(Vec3(0.0f, 0.0f, kPointerOffsetZ + 0.5f), false);
  Thing("Enemy", Vec3(0.0f, 0.0f, 1.2f));
  Swipe(Vec2(0.0f, 1.0f));
  for (int i = 0; i < 120 && Player().CurrentPlayerState == State::Slomo; ++i)
    Step();
  ASSERT_EQ(Player().CurrentPlayerState, State::Lost);
  EXPECT_FLOAT_EQ(sr::Time::timeScale, 1.0f);
  EXPECT_FALSE(Pointer().GetObject().ActiveSelf());
  EXPECT_EQ(Follow().CurrentFollowMode(), Mode::CastToPlayer);
  EXPECT_TRUE(Follow().IsTransitioning());
  EXPECT_TRUE(SlomoSource().IsPlaying()) << "the slow-motion loop keeps playing";
  EXPECT_FALSE(Cast().IsHidden()) << "the cast joystick stays shown";
  ASSERT_EQ(EnchantHighlight::CurrentlyHighlighted().size(), 1u) << "the lit car stays lit";
  EXPECT_TRUE(lit.GetComponent<EnchantHighlight>()->highlightPS->GetObject().ActiveSelf());
  // Being lit is not enough to enchant the car: the level ended before the cast was released.
  EXPECT_FALSE(lit.IsEnchanted);
}

}  // namespace
}  // namespace spellrun
