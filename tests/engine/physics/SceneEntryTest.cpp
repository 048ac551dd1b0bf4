// Colliders and rigid bodies enter the simulation with the tree that brings them into the scene
// (a level's load, a template copied in), not in the first step that simulates them.

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/physics/PhysicsFixture.h"

namespace sr::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SceneEntryTest : public PhysicsTest {
 protected:
  // A detached tree like a level piece: a kinematic body with a solid box and a trigger box
  // below it, and an inactive child whose collider waits for its object to be activated.
  SceneObject& Piece(const std::string& name, Vec3 position) {
    SceneObject& piece = GetScene().CreateDetached(name);
    piece.GetTransform().SetPosition(position);
    auto* rb = piece.AddComponent<RigidBody>();
    rb->SetKinematic(true);
    piece.AddComponent<BoxCollider>();
    SceneObject& sensor = GetScene().CreateDetached(name + "-sensor");
    sensor.GetTransform().SetParent(&piece.GetTransform());
    sensor.AddComponent<BoxCollider>()->SetTrigger(true);
    SceneObject& hidden = GetScene().CreateDetached(name + "-hidden");
    hidden.GetTransform().SetParent(&piece.GetTransform());
    hidden.AddComponent<SphereCollider>()->SetTrigger(true);
    hidden.SetActive(false);
    return piece;
  }
};

TEST_F(SceneEntryTest, AnAttachedTreeIsInTheWorldBeforeAnyStep) {
  SceneObject& piece = Piece("piece", Vec3(0, 0, 0));
  EXPECT_EQ(World().ColliderCount(), 0u);  // template-like data stays out
  GetScene().Attach(piece);
  EXPECT_EQ(World().ColliderCount(), 2u);
  FindAnywhere("piece-hidden")->SetActive(true);
  Steps(1);
  EXPECT_EQ(World().ColliderCount(), 3u);
}

// Built at entry or at the step, the first step reports the same contacts exactly once.
TEST_F(SceneEntryTest, ATreeAttachedOverlappingOthersEntersOnTheFirstStepOnce) {
  BoxCollider& still = Box("still", Vec3(0.5f, 0, 0));
  Add<ContactSpy>(still.GetObject());
  BoxCollider& coin = Box("coin", Vec3(0, 0.5f, 0), true);
  Add<ContactSpy>(coin.GetObject());
  Steps(1);
  SceneObject& piece = Piece("piece", Vec3(0, 0, 0));
  piece.AddComponent<ContactSpy>();
  GetScene().Attach(piece);
  EXPECT_THAT(Take(), IsEmpty());
  Steps(1);
  // Pairs in the order of their colliders' creation: still-sensor, coin-box, coin-sensor.
  EXPECT_THAT(Take(), ElementsAre("still.TriggerEnter(piece-sensor)", "piece.TriggerEnter(still)",
                                  "coin.TriggerEnter(piece)", "piece.TriggerEnter(coin)",
                                  "coin.TriggerEnter(piece-sensor)", "piece.TriggerEnter(coin)"));
  Steps(1);
  EXPECT_THAT(Take(), ElementsAre("still.TriggerStay(piece-sensor)", "piece.TriggerStay(still)",
                                  "coin.TriggerStay(piece)", "piece.TriggerStay(coin)",
                                  "coin.TriggerStay(piece-sensor)", "piece.TriggerStay(coin)"));
}

// A tree a contact handler attaches joins at the next step: the world is in the middle of
// delivering the pairs of this one.
TEST_F(SceneEntryTest, ATreeAttachedByAContactHandlerJoinsAtTheNextStep) {
  struct Spawner final : Behaviour {
    std::function<void()> spawn;
    size_t countAfterAttach = 0;
    void OnTriggerEnter(Collider&) override {
      if (countAfterAttach != 0) return;
      spawn();
      countAfterAttach = PhysicsWorld::Current()->ColliderCount();
    }
  };
  BoxCollider& coin = Box("coin", Vec3(0, 0, 0), true);
  auto* rb = coin.GetObject().AddComponent<RigidBody>();
  rb->SetKinematic(true);
  Box("block", Vec3(0.5f, 0, 0));
  auto& spawner = Add<Spawner>(coin.GetObject());
  spawner.spawn = [this] { GetScene().Attach(Piece("spawned", Vec3(0, 0, 0))); };
  Steps(1);
  EXPECT_EQ(spawner.countAfterAttach, 2u);
  Steps(1);
  EXPECT_EQ(World().ColliderCount(), 4u);
  // Coin and block, the spawned box and sensor with the coin, the sensor with the block.
  EXPECT_EQ(World().PairCount(), 4u);
}

// What attaching one more root costs the world must not depend on how many are there already:
// a scene load attaches its roots one at a time.
struct EntryCase {
  const char* name;
  void (*fill)(SceneObject& root);
};

void StaticTile(SceneObject& root) {
  root.AddComponent<BoxCollider>()->SetSize(Vec3(1.0f, 0.2f, 1.0f));
}
void Coin(SceneObject& root) {
  root.AddComponent<BoxCollider>()->SetTrigger(true);
}
void KinematicSensor(SceneObject& root) {
  root.AddComponent<BoxCollider>()->SetTrigger(true);
  root.AddComponent<RigidBody>()->SetKinematic(true);
}

class EntryCostTest : public SceneEntryTest, public ::testing::WithParamInterface<EntryCase> {
 protected:
  SceneObject& Root(int i) {
    SceneObject& object = GetScene().CreateDetached("root" + std::to_string(i));
    // Rows of touching neighbours, so that entry finds pairs too.
    object.GetTransform().SetPosition(
        Vec3(static_cast<float>(i % 10) * 0.9f, 0.0f, static_cast<float>(i / 10) * 3.0f));
    GetParam().fill(object);
    return object;
  }
  // The world's work for attaching one root after `before` others went in the same way.
  PhysicsWorld::Work OneMoreAfter(int before) {
    for (int i = 0; i < before; ++i)
      GetScene().Attach(Root(i));
    SceneObject& last = Root(before);
    const PhysicsWorld::Work start = World().WorkDone();
    GetScene().Attach(last);
    const PhysicsWorld::Work end = World().WorkDone();
    return {end.colliderVisits - start.colliderVisits, end.boxUpdates - start.boxUpdates,
            end.bodySlotVisits - start.bodySlotVisits};
  }
};

TEST_P(EntryCostTest, OneMoreRootCostsTheSameInASmallAndALargeScene) {
  const PhysicsWorld::Work small = OneMoreAfter(5);
  EXPECT_GT(small.colliderVisits, 0u) << "the root's collider entered";
  const PhysicsWorld::Work large = OneMoreAfter(300);
  EXPECT_EQ(large.colliderVisits, small.colliderVisits);
  EXPECT_EQ(large.boxUpdates, small.boxUpdates);
  EXPECT_EQ(large.bodySlotVisits, small.bodySlotVisits);
  EXPECT_EQ(World().ColliderCount(), 307u);
}

INSTANTIATE_TEST_SUITE_P(Roots, EntryCostTest,
                         ::testing::Values(EntryCase{"StaticTile", StaticTile},
                                           EntryCase{"Coin", Coin},
                                           EntryCase{"KinematicSensor", KinematicSensor}),
                         [](const ::testing::TestParamInfo<EntryCase>& c) {
                           return std::string(c.param.name);
                         });

}  // namespace
}  // namespace sr::test
