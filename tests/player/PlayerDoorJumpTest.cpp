#include <gtest/gtest.h>

#include <string>

#include "enchanting/Door.h"
#include "player/PlayerTestScene.h"

namespace spellrun {
namespace {

using sr::Vec2;
using sr::Vec3;
using State = PlayerController::PlayerState;
using Kind = EnchantHighlight::EnchantType;
using test::ExpectNear;

/// The door jump from end to end: a door ahead of the runner is lit and enchanted by a release,
/// swings flat, and the runner jumps through it with the door's apex and speed.
class PlayerDoorJumpTest : public test::PlayerScene {
 protected:
  /// A door whose pivot stands at z `pivotZ`; lying flat it reaches 3.5 units back towards the
  /// runner.
  Door& MakeDoor(float pivotZ) {
    sr::SceneObject& object = Create("Door");
    object.SetTag("Door");
    object.GetTransform().SetPosition(Vec3(0.0f, 0.0f, pivotZ));
    Add<sr::RigidBody>(object).SetKinematic(true);
    auto& box = Add<sr::BoxCollider>(object);
    box.SetTrigger(true);
    box.SetSize(Vec3(3.0f, 3.5f, 1.0f));
    box.SetCenter(Vec3(0.0f, 2.1f, -0.2f));
    Add<ImpulsePushableItem>(object);
    Highlight(object, Kind::Door);
    Add<sr::MeshRenderer>(Create("Slab", &object.GetTransform()));
    return Add<Door>(object);
  }
  /// Enters slow motion, lights `door` and releases.
  void Enchant(Door& door) {
    Swipe(Vec2(0.0f, 1.0f));
    EnchantHighlight::AddToCurrentlyHighlighted(*door.GetComponent<EnchantHighlight>());
    Release();
  }
  /// Steps until the runner jumps (at most `seconds`); true when it did.
  bool RunUntilJump(double seconds) {
    for (int frame = 0; frame < static_cast<int>(seconds * 60.0); ++frame) {
      if (Player().CurrentPlayerState == State::Jump) return true;
      Step();
    }
    return Player().CurrentPlayerState == State::Jump;
  }
};

TEST_F(PlayerDoorJumpTest, TheRunnerJumpsThroughAnEnchantedDoorWithTheDoorsApexAndSpeed) {
  BuildAndStart();
  Door& door = MakeDoor(14.0f);
  Step();
  Enchant(door);
  ASSERT_TRUE(RunUntilJump(3.0));
  EXPECT_TRUE(door.IsEnchanted);
  const float z0 = Position().z;
  EXPECT_GT(z0, 9.0f) << "it jumped on stepping onto the flat door";
  EXPECT_LT(z0, 12.0f);
  ExpectNear(Body().Velocity(), Vec3(0.0f, 4.0f * 15.0f, 20.0f), 1e-3f, "launch");
  EXPECT_EQ(Plays("big_jump"), 1);
  EXPECT_EQ(Plays("jump"), 0);
  Simulate(0.5);
  // The explicit steps undershoot by v·dt/2.
  EXPECT_NEAR(Position().y, 15.0f, 0.7f) << "apex";
  Simulate(0.55);
  EXPECT_EQ(Player().CurrentPlayerState, State::Moving);
  EXPECT_NEAR(Position().z - z0, 20.0f, 1.0f) << "a second at the door's forward speed";
}

TEST_F(PlayerDoorJumpTest, AClosedDoorIsKnockedAwayAndABoostedRunnerDoesNotJump) {
  BuildAndStart();
  Door& closed = MakeDoor(4.0f);
  Step();
  Simulate(0.8);
  EXPECT_TRUE(closed.GetComponent<ImpulsePushableItem>()->IsMoving) << "knocked away";
  EXPECT_EQ(Player().CurrentPlayerState, State::Moving);

  StartRun();
  BuildAndStart({.fields = R"("IsSpeedDoubledFromCar": true,)"});
  Door& flat = MakeDoor(14.0f);
  Step();
  Enchant(flat);
  EXPECT_FALSE(RunUntilJump(3.0));
  EXPECT_TRUE(flat.IsEnchanted);
}

TEST_F(PlayerDoorJumpTest, ARunnerInsideTheDoorWhenItFallsFlatIsLaunchedByTheDoor) {
  Build();
  // The door stands around the runner before play starts, so no entry is ever seen.
  Door& door = MakeDoor(Position().z + 1.0f);
  Step(3);
  EXPECT_TRUE(Player().IsInDoorCollider);
  Controller().SetGameActive();
  Enchant(door);
  ASSERT_TRUE(RunUntilJump(0.5));
  EXPECT_TRUE(door.IsEnchanted);
  ExpectNear(Body().Velocity(), Vec3(0.0f, 60.0f, 20.0f), 1e-3f, "the door's jump");
  EXPECT_EQ(Plays("big_jump"), 1);
}

}  // namespace
}  // namespace spellrun
