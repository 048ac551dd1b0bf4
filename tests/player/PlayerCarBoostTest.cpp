/*
 * Runs the player into cars and checks what an enchanted one changes, for how long, and how it is
 * undone. MakeCar places a car on the runner's path, RunUntilBoosted steps until it is taken, and
 * RunWhileSpeedIs steps until a boost starts or ends, seen as a change of forward speed. A boost
 * multiplies several speeds at once and later divides them by the same factor, so the tests
 * compare values before, during and after it. Times are counted in steps, 60 to a second.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/math/Math.h"
#include "player/PlayerController.h"
#include "player/PlayerTestScene.h"

namespace spellrun {
namespace {

using sr::Vec2;
using sr::Vec3;
using State = PlayerController::PlayerState;
using test::ExpectNear;

class PlayerCarBoostTest : public test::PlayerScene {
 protected:
  /// Steps until the runner has taken a car (at most `seconds`); false if it never did.
  bool RunUntilBoosted(double seconds = 2.0) {
    // The step limit ends the loop when no car is ever taken, so a broken pickup gives a failed
    // assertion instead of a hang.
    for (int i = 0; i < static_cast<int>(seconds * 60) && !Player().IsSpeedDoubledFromCar; ++i)
      Step();
    return Player().IsSpeedDoubledFromCar;
  }
  /// Steps until the boost count changes the forward speed away from `speed`.
  void RunWhileSpeedIs(float speed, double seconds = 3.0) {
    // The exact comparison works because the speeds here are 5, 10 and 20, which floats hold
    // exactly under doubling and halving. The caller must pass the current speed, or the loop ends
    // before its first step.
    for (int i = 0; i < static_cast<int>(seconds * 60) && Player().forwardSpeed == speed; ++i)
      Step();
  }
};

TEST_F(PlayerCarBoostTest, TakingAnEnchantedCarDoublesTheSpeedsAndPutsTheCarInTheHand) {
  BuildAndStart();
  Car& car = MakeCar(Vec3(0.0f, 0.0f, 3.0f), true);
  // Held through a Ref because the car is destroyed when its boost ends. The last check reads this
  // handle as null, which a plain reference could not do.
  const sr::Ref<sr::SceneObject> carObject(car.GetObject());
  const sr::Ref<sr::ParticleSystem> shrink = car.shrinkPS;
  // The camera's values are recorded before the boost, so the checks need not know the defaults,
  // only that one is halved and the other doubled.
  const float baseJumpSmoothing = Follow().baseSmoothDampJumpToPlayer;
  const float baseCatchUp = Follow().MoveTowardsMinSpeed();
  ASSERT_TRUE(RunUntilBoosted());

  EXPECT_FLOAT_EQ(Player().forwardSpeed, 10.0f);
  EXPECT_FLOAT_EQ(Player().sidewaysSpeed, 10.0f);
  EXPECT_FLOAT_EQ(Anim().speed, 2.0f);
  EXPECT_FLOAT_EQ(Follow().baseSmoothDampJumpToPlayer, baseJumpSmoothing / 2.0f);
  EXPECT_FLOAT_EQ(Follow().MoveTowardsMinSpeed(), baseCatchUp * 2.0f);
  const auto& pushable = *carObject->GetComponent<ImpulsePushableItem>();
  // With the item no longer pushable and the collider off, the car in the hand cannot be pushed or
  // touched again while the runner carries it.
  EXPECT_FALSE(pushable.IsPushable);
  EXPECT_FALSE(pushable.IsMoving);
  EXPECT_FALSE(carObject->GetComponent<sr::BoxCollider>()->IsEnabled());
  // The puff stays where the car stood; the car sits in the hand in the held pose.
  EXPECT_EQ(shrink->GetTransform().Parent(), nullptr);
  EXPECT_TRUE(shrink->GetObject().ActiveSelf());
  EXPECT_TRUE(shrink->IsPlaying());
  ExpectNear(shrink->GetTransform().Position(), Vec3(0.0f, 0.0f, 3.0f), 1e-5f, "puff");
  const sr::Transform& held = carObject->GetTransform();
  ASSERT_NE(GetScene().Find("Hand"), nullptr);
  EXPECT_EQ(held.Parent(), &GetScene().Find("Hand")->GetTransform());
  ExpectNear(held.LocalScale(), Vec3(0.5f), 1e-5f, "held scale");
  ExpectNear(held.LocalPosition(), Vec3(0.0f, 0.1f, 0.3f), 1e-5f, "held offset");
  EXPECT_LT(sr::AngleDegrees(held.LocalRotation(), sr::EulerDegrees(Vec3(0, 90, 0))), 1e-3f);
  EXPECT_EQ(Plays("car_collect"), 1);
  Step(3);
  ExpectNear(Body().Velocity(), Vec3(0.0f, 0.0f, 10.0f), 1e-4f, "running twice as fast");

  RunWhileSpeedIs(10.0f);
  EXPECT_FALSE(Player().IsSpeedDoubledFromCar);
  EXPECT_FLOAT_EQ(Player().forwardSpeed, 5.0f);
  EXPECT_FLOAT_EQ(Player().sidewaysSpeed, 5.0f);
  EXPECT_FLOAT_EQ(Anim().speed, 1.0f);
  EXPECT_FLOAT_EQ(Follow().baseSmoothDampJumpToPlayer, baseJumpSmoothing);
  EXPECT_FLOAT_EQ(Follow().MoveTowardsMinSpeed(), baseCatchUp);
  EXPECT_EQ(Plays("car_wear_off"), 1);
  Step();
  EXPECT_EQ(carObject, nullptr) << "the held car is destroyed";
}

TEST_F(PlayerCarBoostTest, AMultiplierThatIsNotAboveZeroIsReplacedByTwoWithAWarning) {
  test::RunnerOptions options;
  options.fields = R"("CarSpeedMultiplier": 0,)";
  BuildAndStart(options);
  EXPECT_TRUE(Log().Contains("CarSpeedMultiplier 0 must be above 0; using 2"));
  MakeCar(Vec3(0.0f, 0.0f, 3.0f), true);
  ASSERT_TRUE(RunUntilBoosted());
  EXPECT_FLOAT_EQ(Player().forwardSpeed, 10.0f);  // a run that goes on, at twice the speed
}

TEST_F(PlayerCarBoostTest, ABoostLastsTwoSecondsOfGameTime) {
  BuildAndStart();
  MakeCar(Vec3(0.0f, 0.0f, 3.0f), true);
  ASSERT_TRUE(RunUntilBoosted());
  // Two seconds are 120 steps. After 119 the boost must still run, and the next single step must
  // end it.
  Step(119);
  EXPECT_TRUE(Player().IsSpeedDoubledFromCar);
  Step();
  EXPECT_FALSE(Player().IsSpeedDoubledFromCar);
}

TEST_F(PlayerCarBoostTest, BoostsStackAndEachUndoesItsOwnFactor) {
  BuildAndStart();
  MakeCar(Vec3(0.0f, 0.0f, 3.0f), true);
  MakeCar(Vec3(0.0f, 0.0f, 12.0f), true);  // reached about a second into the first boost
  ASSERT_TRUE(RunUntilBoosted());
  RunWhileSpeedIs(10.0f);
  ASSERT_FLOAT_EQ(Player().forwardSpeed, 20.0f) << "the second car doubles again";
  EXPECT_FLOAT_EQ(Player().sidewaysSpeed, 20.0f);
  EXPECT_FLOAT_EQ(Anim().speed, 4.0f);

  RunWhileSpeedIs(20.0f);
  // Each ending divides by its own factor: 5 x 2 x 2 = 20, then 20 / 2 = 10. Restoring the speed
  // saved at the first pickup would give 5 here, while the second boost is still running.
  EXPECT_FLOAT_EQ(Player().forwardSpeed, 10.0f) << "the first wears off";
  EXPECT_TRUE(Player().IsSpeedDoubledFromCar) << "the second still runs";
  EXPECT_FLOAT_EQ(Anim().speed, 2.0f);

  RunWhileSpeedIs(10.0f);
  EXPECT_FLOAT_EQ(Player().forwardSpeed, 5.0f);
  EXPECT_FALSE(Player().IsSpeedDoubledFromCar);
  EXPECT_EQ(Plays("car_wear_off"), 2);
}

TEST_F(PlayerCarBoostTest, ABoostThatWearsOffAfterTheEndStillUndoesItsFactor) {
  BuildAndStart();
  Car& car = MakeCar(Vec3(0.0f, 0.0f, 3.0f), true);
  const sr::Ref<sr::SceneObject> carObject(car.GetObject());
  // The endpoint lies 5 units behind the car, about half a second at speed 10, so the level ends
  // well before the boost's two seconds are over.
  Thing(std::string(GameController::ENDPOINT_TAG), Vec3(0.0f, 0.0f, 8.0f));
  ASSERT_TRUE(RunUntilBoosted());
  for (int i = 0; i < 60 && Player().CurrentPlayerState != State::Won; ++i)
    Step();
  ASSERT_EQ(Player().CurrentPlayerState, State::Won);
  EXPECT_FLOAT_EQ(Anim().speed, 1.0f) << "the end resets the animation speed";

  RunWhileSpeedIs(10.0f);
  EXPECT_FLOAT_EQ(Player().forwardSpeed, 5.0f);
  // Winning sets the animation speed to 1 without cancelling the boost. Its end still divides by
  // 2, which gives 0.5, while the forward speed goes from 10 back to 5 as usual.
  EXPECT_FLOAT_EQ(Anim().speed, 0.5f) << "halved from the reset speed";
  Step();
  EXPECT_EQ(carObject, nullptr);
}

TEST_F(PlayerCarBoostTest, ABoostedSwipeJumpIsHalfAsLongAndTwiceAsFast) {
  BuildAndStart();
  MakeCar(Vec3(0.0f, 0.0f, 3.0f), true);
  ASSERT_TRUE(RunUntilBoosted());
  Press();
  const float startZ = Position().z;
  DragTo(Vec2(0.0f, -1.0f));
  Release();
  ExpectNear(Body().Velocity(), Vec3(0.0f, 40.0f, 20.0f), 1e-3f, "launch over half the time");
  Step(28);
  EXPECT_EQ(Player().CurrentPlayerState, State::Jump);
  Step();  // 0.5 s after the swipe
  EXPECT_EQ(Player().CurrentPlayerState, State::Moving);
  // At a forward speed of 20, half a second covers 10 units. The tolerance of 0.45 leaves room for
  // a little more than one step, which is 20 / 60 = 0.33 units.
  EXPECT_NEAR(Position().z - startZ, 10.0f, 0.45f) << "the same ground as an unboosted jump";
}

TEST_F(PlayerCarBoostTest, AnUnenchantedCarIsOnlyPushed) {
  BuildAndStart();
  Car& car = MakeCar(Vec3(0.0f, 0.0f, 3.0f), false);
  Simulate(1.0);
  EXPECT_FALSE(Player().IsSpeedDoubledFromCar);
  // The car still counts as an obstacle: it is set moving like other pushable items and, as the
  // next check shows, is not attached to the hand.
  EXPECT_TRUE(car.GetComponent<ImpulsePushableItem>()->IsMoving);
  EXPECT_EQ(car.GetTransform().Parent(), nullptr);
}

}  // namespace
}  // namespace spellrun
