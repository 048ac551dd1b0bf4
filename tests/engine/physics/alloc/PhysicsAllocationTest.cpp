// Heap allocations of the physics step while objects meet for the first time and colliders come
// and go, counted through a replaced global operator new (which is why the allocation tests are
// a program of their own). Bullet's blocks reach the count through the engine's Bullet memory.

#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "AllocationCount.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsFixture.h"

namespace sr::test {
namespace {

// Counts trigger entries without recording anything (a log would allocate).
class EnterCounter final : public Behaviour {
 public:
  int entered = 0;
  void OnTriggerEnter(Collider&) override { ++entered; }
};

class PhysicsAllocationTest : public PhysicsTest {
 protected:
  // A runner like the game's: a kinematic body with two solid boxes (a compound shape), moved
  // by code along +x through a row of bodiless triggers one unit apart.
  PhysicsAllocationTest() {
    SceneObject& body = Create("runner");
    auto* rb = body.AddComponent<RigidBody>();
    rb->SetKinematic(true);
    rb->SetUseGravity(false);
    counter = body.AddComponent<EnterCounter>();
    for (float y : {0.0f, 1.0f}) {
      SceneObject& part = Create("part", &body.GetTransform());
      part.GetTransform().SetLocalPosition(Vec3(0.0f, y, 0.0f));
      Add<BoxCollider>(part);
    }
    runner = &body.GetTransform();
    for (int i = 0; i < kTriggers; ++i)
      coins[i] = &Box("coin", Vec3(3.0f + static_cast<float>(i), 0.0f, 0.0f), true);
  }

  // Moves the runner `units` along x, a tenth of a unit per step.
  void Run(float units) {
    for (int i = 0; i < static_cast<int>(units * 10.0f); ++i) {
      runner->SetPosition(runner->Position() + Vec3(0.1f, 0.0f, 0.0f));
      Steps(1);
    }
  }

  static constexpr int kTriggers = 40;
  Transform* runner = nullptr;
  EnterCounter* counter = nullptr;
  BoxCollider* coins[kTriggers] = {};
};

// The checks below see Bullet's blocks only if they come from the counted heap.
TEST_F(PhysicsAllocationTest, BulletBlocksComeFromTheHeapOnceAndAreReused) {
  const uint64_t cold = bench::allocationCount.load();
  void* first = btAlignedAlloc(3000, 16);
  EXPECT_EQ(bench::allocationCount.load() - cold, 1u);
  btAlignedFree(first);
  const uint64_t warm = bench::allocationCount.load();
  void* again = btAlignedAlloc(3000, 16);
  EXPECT_EQ(again, first);
  btAlignedFree(again);
  EXPECT_EQ(bench::allocationCount.load() - warm, 0u);
}

TEST_F(PhysicsAllocationTest, NewPairsWithACompoundBodyAllocateNothingOnceWarm) {
  Run(20.0f);  // the first pairs made and dropped warm the recycled blocks
  const int enteredWarm = counter->entered;
  const uint64_t before = bench::allocationCount.load();
  Run(20.0f);  // every pair from here on is new
  EXPECT_EQ(bench::allocationCount.load() - before, 0u);
  EXPECT_GT(counter->entered, enteredWarm + 15);  // the pairs really were made
}

TEST_F(PhysicsAllocationTest, CollidersThatComeAndGoAllocateNothingOnceWarm) {
  auto toggleAll = [this](bool active) {
    for (BoxCollider* coin : coins)
      coin->GetObject().SetActive(active);
    Steps(1);
  };
  toggleAll(false);
  toggleAll(true);  // each coin's Bullet object made again once
  const uint64_t before = bench::allocationCount.load();
  for (int round = 0; round < 3; ++round) {
    toggleAll(false);
    toggleAll(true);
  }
  EXPECT_EQ(bench::allocationCount.load() - before, 0u);
  EXPECT_EQ(World().ColliderCount(), static_cast<size_t>(kTriggers + 2));
}

// A pool's spares and money hidden in a machine enter the scene inactive and go live in play: a
// kinematic car of two solid parts with a sensor, and coins of a size not seen before. A crate
// resting on the floor keeps Bullet's solver busy throughout, as the runner does in a level.
TEST_F(PhysicsAllocationTest, ObjectsThatFirstGoLiveInPlayAllocateNothing) {
  Run(45.0f);  // past every coin: the runner's pairs have been made and dropped
  Scene& scene = GetScene();
  SceneObject& spares = scene.CreateDetached("spares");
  spares.GetTransform().SetPosition(Vec3(100.0f, 0.0f, 0.0f));
  auto child = [&](const char* name, Vec3 at, Transform& parent) -> SceneObject& {
    SceneObject& object = scene.CreateDetached(name);
    object.GetTransform().SetParent(&parent);
    object.GetTransform().SetLocalPosition(at);
    return object;
  };
  child("floor", Vec3(0.0f, -1.0f, 0.0f), spares.GetTransform())
      .AddComponent<BoxCollider>()
      ->SetSize(Vec3(20.0f, 1.0f, 20.0f));
  SceneObject& crate = child("crate", Vec3(-5.0f, 0.0f, 0.0f), spares.GetTransform());
  crate.AddComponent<BoxCollider>();
  crate.AddComponent<RigidBody>()->SetConstraints(kFreezeRotation);
  SceneObject& car = child("car", Vec3(0.0f, 3.0f, 0.0f), spares.GetTransform());
  car.AddComponent<RigidBody>()->SetKinematic(true);
  for (float y : {0.0f, 1.0f})
    child("part", Vec3(0.0f, y, 0.0f), car.GetTransform()).AddComponent<BoxCollider>();
  // Clear of the parts: pairs made for the first time are not what this test is about.
  child("sensor", Vec3(0.0f, 3.0f, 0.0f), car.GetTransform())
      .AddComponent<SphereCollider>()
      ->SetTrigger(true);
  car.SetActive(false);
  std::vector<SceneObject*> money;
  for (int i = 0; i < 5; ++i) {
    SceneObject& coin = child("money", Vec3(5.0f + 2.0f * static_cast<float>(i), 0.0f, 0.0f),
                              spares.GetTransform());
    auto* box = coin.AddComponent<BoxCollider>();
    box->SetTrigger(true);
    box->SetSize(Vec3(0.3f));
    coin.SetActive(false);
    money.push_back(&coin);
  }
  scene.Attach(spares);
  Steps(10);

  const uint64_t before = bench::allocationCount.load();
  car.SetActive(true);
  for (SceneObject* coin : money)
    coin->SetActive(true);
  Steps(10);
  EXPECT_EQ(bench::allocationCount.load() - before, 0u);
  EXPECT_EQ(World().ColliderCount(), static_cast<size_t>(kTriggers + 2 + 2 + 3 + 5));
  RaycastHit hit;
  ASSERT_TRUE(World().Raycast(Vec3(109.0f, 5.0f, 0.0f), Vec3(0, -1, 0), 10.0f, hit));
  EXPECT_EQ(hit.collider->GetObject().Name(), "money");
}

// A level as a template copy brings it: the runner's compound body and a row of coins enter the
// scene together, and the runner's first pairs with the coins allocate nothing.
TEST_F(PhysicsTest, ACompoundBodysFirstPairsAllocateNothingWhenItEnteredWithItsLevel) {
  Scene& scene = GetScene();
  SceneObject& level = scene.CreateDetached("level");
  SceneObject& runner = scene.CreateDetached("runner");
  runner.GetTransform().SetParent(&level.GetTransform());
  runner.AddComponent<RigidBody>()->SetKinematic(true);
  auto* counter = runner.AddComponent<EnterCounter>();
  for (float y : {0.0f, 1.0f}) {
    SceneObject& part = scene.CreateDetached("part");
    part.GetTransform().SetParent(&runner.GetTransform());
    part.GetTransform().SetLocalPosition(Vec3(0.0f, y, 0.0f));
    part.AddComponent<BoxCollider>();
  }
  for (int i = 0; i < 16; ++i) {
    SceneObject& coin = scene.CreateDetached("coin");
    coin.GetTransform().SetParent(&level.GetTransform());
    coin.GetTransform().SetLocalPosition(Vec3(3.0f + static_cast<float>(i), 0.0f, 0.0f));
    coin.AddComponent<BoxCollider>()->SetTrigger(true);
  }
  scene.Attach(level);
  runner.GetTransform().SetPosition(Vec3(0.0f));  // the run's first move makes its moved list
  Steps(1);
  const uint64_t before = bench::allocationCount.load();
  for (int i = 0; i < 200; ++i) {
    runner.GetTransform().SetPosition(runner.GetTransform().Position() + Vec3(0.1f, 0, 0));
    Steps(1);
  }
  EXPECT_EQ(bench::allocationCount.load() - before, 0u);
  EXPECT_EQ(counter->entered, 32);  // every coin met by both parts
}

}  // namespace
}  // namespace sr::test
