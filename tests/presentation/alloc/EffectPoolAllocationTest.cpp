// Heap allocations while pooled effects play, counted through a replaced global operator new
// (which is why the allocation tests are a program of their own).

#include <gtest/gtest.h>

#include "AllocationCount.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Instantiate.h"
#include "engine/render/ParticleSystem.h"
#include "presentation/GameObjectPool.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

class EffectPoolAllocationTest : public sr::test::EngineTest {
 protected:
  EffectPoolAllocationTest() {
    UseShippedAssets();
    EXPECT_NE(sr::Instantiate(sr::TemplateRef{"GameObjectPool"}, sr::Vec3(0.0f),
                              sr::Quat(1.0f, 0.0f, 0.0f, 0.0f)),
              nullptr);
    Step();
  }

  // Every kind a few times over, as contacts ask for them, then the frames until all are over.
  void PlayEveryKind() {
    for (int round = 0; round < 3; ++round) {
      for (int kind : GameObjectPool::PS_INDECES) {
        sr::ParticleSystem* effect =
            GameObjectPool::GetParticleSystem(kind, sr::Vec3(static_cast<float>(kind), 0, 10));
        ASSERT_NE(effect, nullptr);
        effect->GetObject().SetActive(true);
        effect->Play();
      }
      Step(20);
    }
    Step(180);
  }
};

// The pool's instances take their particle storage as they enter the scene, and the hook
// lists their room, so even the first plays of every kind allocate nothing.
TEST_F(EffectPoolAllocationTest, PoolPlaysEffectsWithoutAllocatingFromTheFirstPlay) {
  const uint64_t before = sr::bench::allocationCount.load();
  PlayEveryKind();
  PlayEveryKind();
  EXPECT_EQ(sr::bench::allocationCount.load() - before, 0u);
  for (int kind : GameObjectPool::PS_INDECES)
    EXPECT_EQ(GameObjectPool::GetParticleSystem(kind)->GetObject().ActiveSelf(), false);
}

// A row of pushes wants more push effects at once than the pool built; the shipped pool's spares
// serve those growths, so the pool grows without copying a template in play.
TEST_F(EffectPoolAllocationTest, ARowOfPushesGrowsThePoolFromItsSparesWithoutAllocating) {
  GameObjectPool* pool = GameObjectPool::pool.Find();
  ASSERT_NE(pool, nullptr);
  const int kind = GameObjectPool::PUSH_PS_INDEX;
  const size_t built = pool->InstanceCount(kind);
  ASSERT_GT(pool->spareInstances.size(), static_cast<size_t>(kind));
  const int spares = pool->spareInstances[static_cast<size_t>(kind)];
  ASSERT_GT(spares, 0);
  const size_t objects = GetScene().ObjectCount();
  const uint64_t before = sr::bench::allocationCount.load();
  for (int i = 0; i < static_cast<int>(built) + spares; ++i) {
    sr::ParticleSystem* effect = GameObjectPool::GetParticleSystem(kind, sr::Vec3(0, 0, i));
    ASSERT_NE(effect, nullptr);
    ASSERT_FALSE(effect->GetObject().ActiveSelf());  // a free one, or a spare parked inactive
    effect->GetObject().SetActive(true);
    effect->Play();
  }
  Step();
  EXPECT_EQ(sr::bench::allocationCount.load() - before, 0u);
  EXPECT_EQ(pool->InstanceCount(kind), built + static_cast<size_t>(spares));
  EXPECT_EQ(GetScene().ObjectCount(), objects);  // nothing new entered the scene
}

}  // namespace
}  // namespace spellrun
