/*
 * Drives ImpulsePushableItem through real frames and physics steps to check how it slows down,
 * bounces off obstacles and passes its motion to other items. The fixture writes small sound and
 * effect assets, loads the services that use them, and builds items whose hooks write into a
 * Record owned by the test. A typical test launches an item with StartMovement, steps until a hook
 * reports, then compares velocity, timer, hooks, sounds and the push effect. Records are captured
 * by reference, so they must outlive the frames in which their item can still call a hook.
 */
#include "hazards/ImpulsePushableItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"
#include "presentation/AudioPlayer.h"
#include "presentation/GameObjectPool.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

using Facing = ImpulsePushableItem::RotationOnTriggerBehaviour;
using sr::SceneObject;
using sr::Vec3;

/// What one item's owner hooks saw.
struct Record {
  int starts = 0;
  int stops = 0;
  // Item() does not wire this counter; the veto test hooks it up itself.
  int vetoes = 0;
  struct Contact {
    // Copied, so the name stays readable even if the other object is destroyed later.
    std::string other;
    // Null for an obstacle without an item, but also in the record of a resting item that has just
    // been pushed by one. A null here therefore does not prove that the other object had no item.
    ImpulsePushableItem* otherItem;
    // True for the item that gave its whole motion to one at rest. A bounce, a trade of motions
    // and a vetoed push report false.
    bool pushedOtherAndStoppedMoving;
  };
  std::vector<Contact> contacts;
};

/// A scene with the sound service (three push clips) and the effect pool (one instance per kind,
/// the push effect named "PushFx"), in which the tests build items, walls and pointers in code.
/// Items are kinematic bodies with a unit trigger box, so their contacts come from the physics.
class ImpulsePushableItemTest : public sr::test::EngineTest {
 protected:
  ImpulsePushableItemTest() {
    for (const char* clip : {"push_1", "push_2", "push_3"})
      WriteAsset(std::string("sounds/") + clip + ".json",
                 R"({"layers": [{"wave": "noise", "duration": 0.1}]})");
    // Collects the quoted template names as a JSON list body, "fx0", "fx1" and so on, with the
    // comma put before each name but the first.
    std::string templates;
    for (int i = 0; i < 8; ++i) {
      // The push effect alone gets its own name, so finding "PushFx" in the scene tells a push
      // from the seven other effects.
      const std::string name = i == GameObjectPool::PUSH_PS_INDEX ? "PushFx" : "Fx";
      WriteAsset("templates/fx" + std::to_string(i) + ".json",
                 R"({"root": {"id": 1, "name": ")" + name + R"(", "components": [
                   {"type": "ParticleSystem", "fields": {"lifetime": 0.2}}]}})");
      templates += (i > 0 ? ", " : "") + std::string("\"fx") + std::to_string(i) + "\"";
    }
    // Kept as a member because a test that calls StartRun has to load the same services again
    // through LoadServices.
    servicesScene = R"({"objects": [
      {"id": 1, "name": "AudioPlayer", "components": [{"type": "AudioSource"},
        {"type": "AudioPlayer", "fields": {"pushTrigger": ["push_1", "push_2", "push_3"]}}]},
      {"id": 2, "name": "GameObjectPool", "components": [{"type": "GameObjectPool",
        "fields": {"poolSize": 1, "templates": [)" +
                    templates + "]}}]}]}";
    LoadServices();
  }

  /// Loads the services' scene into the current run and lets it start.
  void LoadServices() {
    EXPECT_TRUE(LoadSceneJson(servicesScene));
    // One frame lets the services start before a test builds items that rely on them.
    Step();
    Audio().ClearPlayed();  // the device outlives runs
  }

  /// A pushable item at `position`, its hooks recorded into `record`.
  ImpulsePushableItem& Item(const std::string& name, Vec3 position, Record& record,
                            int massIndex = 0) {
    SceneObject& object = Create(name);
    object.GetTransform().SetPosition(position);
    sr::RigidBody& body = Add<sr::RigidBody>(object);
    // Kinematic and without gravity, the body is moved by the item's own motion and not by forces,
    // so the positions in the tests can be calculated exactly.
    body.SetKinematic(true);
    body.SetUseGravity(false);
    Add<sr::BoxCollider>(object).SetTrigger(true);
    ImpulsePushableItem& item = Add<ImpulsePushableItem>(object);
    item.MassIndex = massIndex;
    // The hooks hold a reference to the caller's record. A test may assign its own hook
    // afterwards, which replaces this one, so such a hook has to do the recording itself.
    item.StartMovingCallback = [&record] { ++record.starts; };
    item.StopMovingCallback = [&record] { ++record.stops; };
    item.onTriggerCallback = [&record](SceneObject& other, ImpulsePushableItem* otherItem,
                                       bool pushed) {
      record.contacts.push_back({other.Name(), otherItem, pushed});
    };
    return item;
  }

  /// A solid static box: a wall, a trap, anything without a pushable item.
  SceneObject& Wall(const std::string& name, Vec3 position, Vec3 size = Vec3(1.0f, 2.0f, 20.0f),
                    const std::string& tag = "") {
    SceneObject& object = Create(name);
    object.SetTag(tag);
    object.GetTransform().SetPosition(position);
    // The collider stays solid, yet the contact still reaches the item's hook because the item's
    // own box is a trigger.
    Add<sr::BoxCollider>(object).SetSize(size);
    return object;
  }

  /// Runs frames until `done` holds (at most `limit` frames); false if it never did.
  template <class Done>
  bool StepUntil(const Done& done, int limit = 300) {
    // The condition is tested before each frame, so one that already holds costs no frame. With a
    // limit of 5 there are up to five steps and six tests, the last of them after the loop, so the
    // final frame's result counts too.
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  // Counts plays whose clip name begins with "push_", since rfind limited to position 0 is a
  // prefix test. The count is thus the same whichever of the three clips was played.
  size_t PushSounds() {
    size_t count = 0;
    for (const auto& play : Audio().Played())
      count += play.clip.rfind("push_", 0) == 0 ? 1 : 0;
    return count;
  }
  // The idle pooled instance is inactive and so is not found: null means that no push effect is
  // showing.
  SceneObject* PushEffect() { return GetScene().Find("PushFx"); }  // active ones only

 private:
  std::string servicesScene;
};

// --- Motion -----------------------------------------------------------------------------------

TEST_F(ImpulsePushableItemTest, MotionSlowsLinearlyWithGameTimeAndEndsWhenTheTimerRunsOut) {
  for (const float timeScale : {1.0f, 0.25f}) {
    SCOPED_TRACE(timeScale);
    Record record;
    ImpulsePushableItem& item = Item("Item", Vec3(0.0f), record);
    Step();
    // Scaled after the first step, so the item starts up at normal speed and just the flight runs
    // in scaled time. At 0.25 a frame advances the motion by a quarter of kFrame, which is the dt
    // used below.
    sr::Time::timeScale = timeScale;
    const Vec3 velocity(0.0f, 0.0f, 6.0f);
    item.StartMovement(velocity, ImpulsePushableItem::MAX_MOVE_TIME);
    Step();
    const float dt = static_cast<float>(kFrame) * timeScale;
    // The first frame moves at full launch speed: the factor comes from the timer before this
    // frame is taken off it.
    EXPECT_NEAR(item.GetTransform().Position().z, dt * 6.0f, 1e-5f);
    EXPECT_NEAR(item.Timer, ImpulsePushableItem::MAX_MOVE_TIME - dt, 1e-5f);
    const float before = item.GetTransform().Position().z;
    Step();
    // The second frame runs at (5 - dt) / 5 of the launch speed.
    EXPECT_NEAR(item.GetTransform().Position().z - before,
                dt * 6.0f * (ImpulsePushableItem::MAX_MOVE_TIME - dt) / 5.0f, 1e-5f);

    // Holds the timer as it was before the latest step, so that after the loop it shows the value
    // going into the frame that stopped the item.
    float timerBefore = item.Timer;
    while (item.IsMoving && record.stops == 0) {
      timerBefore = item.Timer;
      Step();
    }
    EXPECT_GT(timerBefore, 0.0f);  // the stop came in the first frame the timer ran out
    EXPECT_LE(item.Timer, 0.0f);
    EXPECT_FALSE(item.IsMoving);
    EXPECT_EQ(record.stops, 1);
    EXPECT_EQ(item.Velocity, velocity);  // a time-out keeps the launch velocity
    // Speed falls linearly from 6 to 0 over 5 seconds, so the distance is half of 6 * 5, or 15.
    // Stepping uses the speed at the start of each frame and overshoots by 6 * dt / 2, about 0.05
    // with frames of a sixtieth of a second, which the tolerance covers.
    EXPECT_NEAR(item.GetTransform().Position().z, 2.5f * 6.0f, 0.1f);
    // Further frames must neither call the stop hook again nor move the item, although its
    // velocity is still set.
    Step(5);
    EXPECT_EQ(record.stops, 1);
    EXPECT_NEAR(item.GetTransform().Position().z, 2.5f * 6.0f, 0.1f);
    // The next pass puts its item at the same place, and this pass's record is about to go out of
    // scope, so the item has to go now.
    GetScene().DestroyImmediate(item.GetObject());
    // The time scale is static and would otherwise carry over into whatever runs next.
    sr::Time::timeScale = 1.0f;
  }
}

TEST_F(ImpulsePushableItemTest, OnlyALaunchFromRestCallsTheStartCallbackBeforeMovingBegins) {
  Record record;
  ImpulsePushableItem& item = Item("Item", Vec3(0.0f), record);
  // Starts as true so that the check for false passes only if the callback ran and saw the item
  // not yet moving.
  bool movingInCallback = true;
  item.StartMovingCallback = [&] {
    ++record.starts;
    movingInCallback = item.IsMoving;
  };
  item.StartMovement(Vec3(1.0f, 0.0f, 0.0f), 2.0f);
  EXPECT_EQ(record.starts, 1);
  EXPECT_FALSE(movingInCallback);
  EXPECT_TRUE(item.IsMoving);
  // Velocity and timer are replaced, not added to: 3 along z and 4 seconds, with nothing left of
  // the first launch.
  item.StartMovement(Vec3(0.0f, 0.0f, 3.0f), 4.0f);  // a re-launch takes over silently
  EXPECT_EQ(record.starts, 1);
  EXPECT_EQ(item.Velocity, Vec3(0.0f, 0.0f, 3.0f));
  EXPECT_EQ(item.Timer, 4.0f);
}

TEST_F(ImpulsePushableItemTest, StopMovementClearsTheMotionAndCallsTheStopCallbackEvenAtRest) {
  Record record;
  ImpulsePushableItem& item = Item("Item", Vec3(0.0f), record);
  // The item was never launched, yet the hook is called. Code hooked to the stop must therefore
  // cope with a stop that had no start before it.
  item.StopMovement();
  EXPECT_EQ(record.stops, 1);
  item.StartMovement(Vec3(2.0f, 0.0f, 1.0f), 3.0f);
  item.StopMovement();
  EXPECT_EQ(record.stops, 2);
  EXPECT_FALSE(item.IsMoving);
  // Unlike a time-out, which leaves the launch velocity in place, an explicit stop zeroes both
  // velocity and timer.
  EXPECT_EQ(item.Velocity, Vec3(0.0f));
  EXPECT_EQ(item.Timer, 0.0f);
  const Vec3 at = item.GetTransform().Position();
  Step(3);
  EXPECT_EQ(item.GetTransform().Position(), at);
}

TEST_F(ImpulsePushableItemTest, LaunchFacesTheItemAsItsRotationBehaviourSays) {
  struct Case {
    Facing facing;
    Vec3 forward;
  };
  // A 3-4-5 triangle: the length is 5, so the unit direction is (0.6, 0, 0.8) and the backward one
  // its negative. Facing::None keeps the default forward, +z.
  const Vec3 velocity(3.0f, 0.0f, 4.0f);
  for (const Case& c : {Case{Facing::None, Vec3(0.0f, 0.0f, 1.0f)},
                        Case{Facing::FaceForward, Vec3(0.6f, 0.0f, 0.8f)},
                        Case{Facing::FaceBackward, Vec3(-0.6f, 0.0f, -0.8f)}}) {
    SCOPED_TRACE(static_cast<int>(c.facing));
    Record record;
    ImpulsePushableItem& item = Item("Item", Vec3(0.0f), record);
    item.RotationBehaviour = c.facing;
    item.StartMovement(velocity, 5.0f);
    const Vec3 forward = item.GetTransform().Forward();
    EXPECT_NEAR(glm::length(forward - c.forward), 0.0f, 1e-5f);
    GetScene().DestroyImmediate(item.GetObject());
  }
}

TEST_F(ImpulsePushableItemTest, ReflectionTurnsSidewaysMotionBackAcrossAndOtherwiseAlongTheLevel) {
  // Any x part decides the case: (3, 0, 5) has one, so just x flips and the motion along z goes
  // on. With x at zero it is z that flips, as (0, 0, 5) becomes (0, 0, -5). The y part is kept in
  // both.
  struct Case {
    Vec3 in, out;
  };
  for (const Case& c :
       {Case{{0, 0, 5}, {0, 0, -5}}, Case{{3, 0, 5}, {-3, 0, 5}}, Case{{-2, 1, 0}, {2, 1, 0}},
        Case{{0, 2, -4}, {0, 2, 4}}, Case{{0, 0, 0}, {0, 0, 0}}}) {
    EXPECT_EQ(ImpulsePushableItem::ReflectVelocity(c.in), c.out);
  }
}

// --- Contacts with obstacles --------------------------------------------------------------------

TEST_F(ImpulsePushableItemTest, AMovingItemBouncesOffAWallWithItsRemainingTimeAndShowsThePush) {
  Record record;
  ImpulsePushableItem& item = Item("Item", Vec3(0.0f), record);
  item.RotationBehaviour = Facing::FaceForward;
  // The wall is 1 wide, so its near face is at x = 3.5, and the item's unit box touches it when
  // the item's centre is near x = 3.
  SceneObject& wall = Wall("WallRight", Vec3(4.0f, 0.0f, 0.0f));
  Step();
  item.StartMovement(Vec3(8.0f, 0.0f, 0.0f), 5.0f);
  Vec3 itemAtContact(0.0f);
  float timerAtContact = 0.0f;
  // This replaces the recording hook from Item(), so it records the contact as well. Position and
  // timer are captured here because the item travels on, while the effect is placed by where the
  // two were at contact.
  item.onTriggerCallback = [&](SceneObject& other, ImpulsePushableItem* otherItem, bool pushed) {
    record.contacts.push_back({other.Name(), otherItem, pushed});
    itemAtContact = item.GetTransform().Position();
    timerAtContact = item.Timer;
  };
  ASSERT_TRUE(StepUntil([&] { return !record.contacts.empty(); }));

  ASSERT_EQ(record.contacts.size(), 1u);
  EXPECT_EQ(record.contacts[0].other, "WallRight");
  EXPECT_EQ(record.contacts[0].otherItem, nullptr);
  EXPECT_FALSE(record.contacts[0].pushedOtherAndStoppedMoving);
  EXPECT_EQ(item.Velocity, Vec3(-8.0f, 0.0f, 0.0f));
  EXPECT_TRUE(item.IsMoving);
  // Reaching the wall at speed 8 takes about 0.4 seconds, so roughly 4.6 should be left. A bounce
  // that cleared the timer would fail here.
  EXPECT_GT(timerAtContact, 4.0f);
  EXPECT_EQ(record.starts, 1);  // the launch only: it never came to rest
  // Bouncing off an obstacle applies the rotation behaviour to the new direction. Being turned
  // back by another item does not, as the test with a heavier item shows.
  EXPECT_NEAR(glm::length(item.GetTransform().Forward() - Vec3(-1.0f, 0.0f, 0.0f)), 0.0f, 1e-5f);

  SceneObject* effect = PushEffect();
  ASSERT_NE(effect, nullptr);
  const Vec3 midpoint = (wall.GetTransform().Position() + itemAtContact) * 0.5f;
  // The effect sits halfway between the two objects, raised by 2.
  EXPECT_EQ(effect->GetTransform().Position(), midpoint + Vec3(0.0f, 2.0f, 0.0f));
  EXPECT_TRUE(effect->GetComponent<sr::ParticleSystem>()->IsPlaying());
  ASSERT_EQ(PushSounds(), 1u);
  EXPECT_FLOAT_EQ(Audio().Played().back().volume, 1.0f);

  // It travels back the way it came, and meets nothing more.
  const float x = item.GetTransform().Position().x;
  Step(10);
  EXPECT_LT(item.GetTransform().Position().x, x);
  EXPECT_EQ(record.contacts.size(), 1u);
}

TEST_F(ImpulsePushableItemTest, TwoObstaclesEnteredInOneFrameMakeASingleBounce) {
  Record record;
  ImpulsePushableItem& item = Item("Item", Vec3(0.0f), record);
  Step();
  // Once moving, the item needs just one step to meet both boxes, which are placed overlapping it
  // on either side.
  item.StartMovement(Vec3(3.0f, 0.0f, 0.0f), 5.0f);
  // Both appear around the item at once: their entries arrive in the same physics step.
  Wall("TrapA", Vec3(0.3f, 0.0f, 0.0f), Vec3(0.5f));
  Wall("TrapB", Vec3(-0.3f, 0.0f, 0.0f), Vec3(0.5f));
  ASSERT_TRUE(StepUntil([&] { return !record.contacts.empty(); }));

  // Both contacts are reported even though one alone changes the motion. A second reflection would
  // turn -3 back into +3, so the sign of the velocity shows that it did not happen.
  ASSERT_EQ(record.contacts.size(), 2u);
  EXPECT_EQ(item.Velocity, Vec3(-3.0f, 0.0f, 0.0f));
  EXPECT_EQ(PushSounds(), 1u);
}

TEST_F(ImpulsePushableItemTest, AnItemAtRestOnlyReportsTheContact) {
  Record record;
  ImpulsePushableItem& item = Item("Item", Vec3(0.0f), record);
  // Lets the item start at rest in free space, so the wall's appearance is what makes the contact.
  Step();
  Wall("Trap", Vec3(0.5f, 0.0f, 0.0f), Vec3(1.0f));
  ASSERT_TRUE(StepUntil([&] { return !record.contacts.empty(); }, 5));
  EXPECT_EQ(record.contacts[0].other, "Trap");
  EXPECT_EQ(record.contacts[0].otherItem, nullptr);
  EXPECT_FALSE(record.contacts[0].pushedOtherAndStoppedMoving);
  EXPECT_FALSE(item.IsMoving);
  EXPECT_EQ(item.GetTransform().Position(), Vec3(0.0f));
  EXPECT_EQ(PushSounds(), 0u);
  EXPECT_EQ(PushEffect(), nullptr);
}

TEST_F(ImpulsePushableItemTest, TheEnchantPointerPassesThroughWithoutAnyEffect) {
  Record record;
  ImpulsePushableItem& item = Item("Item", Vec3(0.0f), record);
  Step();
  item.StartMovement(Vec3(4.0f, 0.0f, 0.0f), 5.0f);
  SceneObject& pointer = Wall("Pointer", Vec3(1.0f, 0.0f, 0.0f), Vec3(0.5f), "EnchantPointer");
  // Without gravity the pointer stays in the item's path instead of falling out of it.
  sr::RigidBody& body = Add<sr::RigidBody>(pointer);
  body.SetUseGravity(false);
  // At speed 4, slowing slightly, the item covers about 3.6 in these frames. The pointer ends at x
  // = 1.25, so an item centred beyond 1.75 has left it completely.
  Step(60);  // through the pointer and out the far side
  ASSERT_GT(item.GetTransform().Position().x, 2.0f);
  EXPECT_EQ(item.Velocity, Vec3(4.0f, 0.0f, 0.0f));
  // Even the trigger hook stays silent, so owners are not told about the pointer at all.
  EXPECT_TRUE(record.contacts.empty());
  EXPECT_EQ(PushSounds(), 0u);
  EXPECT_EQ(PushEffect(), nullptr);
}

// --- Contacts between items ---------------------------------------------------------------------

TEST_F(ImpulsePushableItemTest, AMovingItemHandsItsWholeMotionToAnEqualItemAtRest) {
  // Whichever of the two hears the contact first, the outcome is the same.
  for (const bool moverCreatedFirst : {true, false}) {
    SCOPED_TRACE(moverCreatedFirst);
    // Each creation order gets a fresh run, and the services have to be loaded again into its
    // scene.
    StartRun();
    LoadServices();
    Record moverRecord, restingRecord;
    ImpulsePushableItem* mover = nullptr;
    ImpulsePushableItem* resting = nullptr;
    // Creation order is what varies here, since it can decide which item hears the contact first.
    if (moverCreatedFirst) mover = &Item("Mover", Vec3(0.0f), moverRecord, 1);
    resting = &Item("Resting", Vec3(0.0f, 0.0f, 3.0f), restingRecord, 1);
    if (!moverCreatedFirst) mover = &Item("Mover", Vec3(0.0f), moverRecord, 1);
    Step();
    mover->StartMovement(Vec3(0.0f, 0.0f, 6.0f), 5.0f);
    float moverTimerAtHandOver = -1.0f;
    bool moverStillMovingAtHandOver = false;
    // Looks at both items in the middle of the hand-over. The resting item already has the
    // velocity and the timer while the mover still holds its own, so a hook that runs here sees
    // both sides filled in.
    resting->StartMovingCallback = [&] {
      ++restingRecord.starts;
      moverTimerAtHandOver = mover->Timer;
      moverStillMovingAtHandOver = mover->IsMoving;
      EXPECT_EQ(resting->Timer, mover->Timer);
      EXPECT_EQ(resting->Velocity, Vec3(0.0f, 0.0f, 6.0f));
    };
    ASSERT_TRUE(StepUntil([&] { return restingRecord.starts > 0; }));
    EXPECT_TRUE(moverStillMovingAtHandOver);  // the other starts before this one stops
    EXPECT_GT(moverTimerAtHandOver, 4.0f);
    EXPECT_FALSE(mover->IsMoving);
    EXPECT_EQ(mover->Velocity, Vec3(0.0f));
    EXPECT_EQ(mover->Timer, 0.0f);
    EXPECT_EQ(moverRecord.stops, 1);
    EXPECT_TRUE(resting->IsMoving);
    ASSERT_EQ(moverRecord.contacts.size(), 1u);
    EXPECT_EQ(moverRecord.contacts[0].otherItem, resting);
    EXPECT_TRUE(moverRecord.contacts[0].pushedOtherAndStoppedMoving);
    // The pushed item's own contact carries no item although the mover has one, so its owner does
    // not take the pusher for something it could push.
    ASSERT_EQ(restingRecord.contacts.size(), 1u);
    EXPECT_EQ(restingRecord.contacts[0].otherItem, nullptr);  // at rest or launched this frame
    EXPECT_FALSE(restingRecord.contacts[0].pushedOtherAndStoppedMoving);
    EXPECT_EQ(PushSounds(), 1u);
    ASSERT_NE(PushEffect(), nullptr);
  }
}

TEST_F(ImpulsePushableItemTest, AHeavierOrFixedItemTurnsTheMoverBackInPlace) {
  struct Case {
    int otherMass;
    bool otherPushable;
  };
  // Either reason is enough on its own: index 2 outranks the mover's 1, while index 0 would be
  // light enough but the item is not pushable.
  for (const Case& c : {Case{2, true}, Case{0, false}}) {
    SCOPED_TRACE(c.otherMass);
    StartRun();
    LoadServices();
    Record moverRecord, otherRecord;
    ImpulsePushableItem& mover = Item("Mover", Vec3(0.0f), moverRecord, 1);
    mover.RotationBehaviour = Facing::FaceForward;
    ImpulsePushableItem& other = Item("Other", Vec3(0.0f, 0.0f, 3.0f), otherRecord, c.otherMass);
    other.IsPushable = c.otherPushable;
    Step();
    mover.StartMovement(Vec3(0.0f, 0.0f, 6.0f), 5.0f);
    ASSERT_TRUE(StepUntil([&] { return !moverRecord.contacts.empty(); }));
    // The motion has no x part, so the reflection flips z. The remaining time is kept.
    EXPECT_EQ(mover.Velocity, Vec3(0.0f, 0.0f, -6.0f));
    EXPECT_TRUE(mover.IsMoving);
    EXPECT_GT(mover.Timer, 4.0f);
    EXPECT_EQ(moverRecord.starts, 1);
    // Turned back without a new launch: still facing the way it was launched.
    EXPECT_NEAR(glm::length(mover.GetTransform().Forward() - Vec3(0.0f, 0.0f, 1.0f)), 0.0f, 1e-5f);
    EXPECT_EQ(moverRecord.contacts[0].otherItem, &other);
    EXPECT_FALSE(moverRecord.contacts[0].pushedOtherAndStoppedMoving);
    EXPECT_FALSE(other.IsMoving);
    EXPECT_EQ(otherRecord.starts, 0);
    EXPECT_EQ(other.GetTransform().Position(), Vec3(0.0f, 0.0f, 3.0f));
    EXPECT_EQ(PushSounds(), 1u);
    EXPECT_NE(PushEffect(), nullptr);
  }
}

TEST_F(ImpulsePushableItemTest, TwoMovingItemsOfEqualRankTradeTheirMotions) {
  Record aRecord, bRecord;
  ImpulsePushableItem& a = Item("A", Vec3(0.0f), aRecord);
  ImpulsePushableItem& b = Item("B", Vec3(0.0f, 0.0f, 4.0f), bRecord);
  Step();
  a.StartMovement(Vec3(0.0f, 0.0f, 5.0f), 4.0f);
  // The sideways part stays at a fifth of the z part, so while the gap of 3 closes this item
  // drifts at most 0.6 in x and the unit boxes still meet.
  b.StartMovement(Vec3(1.0f, 0.0f, -5.0f), 3.0f);
  ASSERT_TRUE(StepUntil([&] { return !aRecord.contacts.empty(); }));
  // The velocities are swapped whole, including the sideways part, instead of each item being
  // reflected.
  EXPECT_EQ(a.Velocity, Vec3(1.0f, 0.0f, -5.0f));
  EXPECT_EQ(b.Velocity, Vec3(0.0f, 0.0f, 5.0f));
  // Both timers count down alike, so the swap shows as a flipped difference.
  EXPECT_NEAR(b.Timer - a.Timer, 1.0f, 1e-4f);
  EXPECT_TRUE(a.IsMoving);
  EXPECT_TRUE(b.IsMoving);
  EXPECT_EQ(aRecord.starts + bRecord.starts, 2);  // only the two launches from rest
  EXPECT_EQ(aRecord.stops + bRecord.stops, 0);
  ASSERT_EQ(aRecord.contacts.size(), 1u);
  ASSERT_EQ(bRecord.contacts.size(), 1u);
  EXPECT_FALSE(aRecord.contacts[0].pushedOtherAndStoppedMoving);
  EXPECT_FALSE(bRecord.contacts[0].pushedOtherAndStoppedMoving);
  EXPECT_EQ(PushSounds(), 1u);  // resolved once, by whichever heard it first
}

TEST_F(ImpulsePushableItemTest, AnUnpushableMoverStopsAndALighterMovingItemTakesItsMotion) {
  Record heavyRecord, lightRecord;
  ImpulsePushableItem& light = Item("Light", Vec3(0.0f, 0.0f, 4.0f), lightRecord, 0);
  ImpulsePushableItem& heavy = Item("Heavy", Vec3(0.0f), heavyRecord, 1);
  // Not being pushable does not prevent a launch through StartMovement, as the next launch shows;
  // it prevents taking on motion from others.
  heavy.IsPushable = false;
  Step();
  heavy.StartMovement(Vec3(0.0f, 0.0f, 6.0f), 5.0f);
  light.StartMovement(Vec3(0.0f, 0.0f, -2.0f), 5.0f);
  ASSERT_TRUE(StepUntil([&] { return heavyRecord.stops > 0; }));
  EXPECT_FALSE(heavy.IsMoving);
  // A trade would have left this item with the light one's -2. It must not receive motion, so it
  // gives its own away and stops.
  EXPECT_EQ(heavy.Velocity, Vec3(0.0f));
  EXPECT_TRUE(light.IsMoving);
  EXPECT_EQ(light.Velocity, Vec3(0.0f, 0.0f, 6.0f));
  EXPECT_GT(light.Timer, 4.0f);
}

TEST_F(ImpulsePushableItemTest, AVetoedPushLeavesBothMotionsButStillShowsAndSoundsThePush) {
  Record moverRecord, otherRecord;
  ImpulsePushableItem& mover = Item("Mover", Vec3(0.0f), moverRecord);
  ImpulsePushableItem& other = Item("Other", Vec3(0.0f, 0.0f, 3.0f), otherRecord);
  const ImpulsePushableItem* asked = nullptr;
  // The predicate is asked with the item about to be pushed. Returning false calls the veto action
  // once and leaves velocities and motion as they were, so the mover carries on through the other
  // item.
  mover.OnPushableTriggerDoesAffectOther = [&](ImpulsePushableItem& candidate) {
    asked = &candidate;
    return false;
  };
  mover.OnPushableTriggerNotAffectOtherAction = [&] { ++moverRecord.vetoes; };
  Step();
  mover.StartMovement(Vec3(0.0f, 0.0f, 6.0f), 5.0f);
  ASSERT_TRUE(StepUntil([&] { return !moverRecord.contacts.empty(); }));
  EXPECT_EQ(asked, &other);
  EXPECT_EQ(moverRecord.vetoes, 1);
  EXPECT_EQ(mover.Velocity, Vec3(0.0f, 0.0f, 6.0f));
  EXPECT_TRUE(mover.IsMoving);
  EXPECT_FALSE(other.IsMoving);
  EXPECT_EQ(otherRecord.starts, 0);
  EXPECT_FALSE(moverRecord.contacts[0].pushedOtherAndStoppedMoving);
  EXPECT_EQ(PushSounds(), 1u);
  EXPECT_NE(PushEffect(), nullptr);

  // Without a predicate the same contact pushes.
  mover.OnPushableTriggerDoesAffectOther = nullptr;
  // The mover is still travelling after the veto, so it is stopped before being put back.
  mover.StopMovement();
  mover.GetTransform().SetPosition(Vec3(0.0f));
  // These frames let the physics see the two items apart; otherwise the next overlap would not
  // count as a new entry.
  Step(3);
  mover.StartMovement(Vec3(0.0f, 0.0f, 6.0f), 5.0f);
  ASSERT_TRUE(StepUntil([&] { return otherRecord.starts > 0; }));
  EXPECT_EQ(other.Velocity, Vec3(0.0f, 0.0f, 6.0f));
}

}  // namespace
}  // namespace spellrun
