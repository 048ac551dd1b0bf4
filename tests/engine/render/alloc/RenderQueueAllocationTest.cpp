// Heap allocations of the render queue when a frame first shows more than the frames before it
// (a row of effects bursting at once, objects switched on in play), counted through a replaced
// global operator new.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "AllocationCount.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

constexpr int kBursts = 6;
constexpr int kHidden = 40;

// Effects that wait to be played, each drawing with its own material (or the default one), and
// objects switched off until play: the first frames draw a few instances only.
class RenderQueueAllocationTest : public EngineTest {
 protected:
  void SetUp() override {
    for (int i = 0; i < kBursts; ++i) {
      auto& effect = Add<ParticleSystem>(Create("effect" + std::to_string(i)));
      effect.burstCount = 150;
      effect.maxParticles = 150;
      effect.lifetime = FloatRange{5.0f};
      if (i % 2 == 1) effect.material = Material::Make(Color{1, 0, 0, 1}, Shading::Particle);
      effects[i] = &effect;
    }
    SceneObject& hidden = Create("hidden");
    for (int i = 0; i < kHidden; ++i) {
      SceneObject& object = Create("box" + std::to_string(i), &hidden.GetTransform());
      auto& renderer = Add<MeshRenderer>(object);
      renderer.mesh = Mesh::Get(i % 2 == 0 ? Primitive::Box : Primitive::Sphere);
      renderer.SetSharedMaterial(Material::Make(Color{0, 0, static_cast<float>(i) / kHidden, 1}));
      Add<BlobShadow>(object);
    }
    hidden.SetActive(false);
    hiddenRoot = &hidden;
    auto& shown = Add<MeshRenderer>(Create("shown"));
    shown.mesh = Mesh::Get(Primitive::Box);
    shown.SetSharedMaterial(Material::Make(Color{1, 1, 1, 1}));
    Step();
  }

  // Allocations of one Build of `queue` after every effect bursts and the hidden objects show.
  uint64_t AllocationsWhenEverythingShows(RenderQueue& queue) {
    queue.Build(GetScene(), RenderView{});
    for (ParticleSystem* effect : effects)
      effect->Play();
    hiddenRoot->SetActive(true);
    Step();
    const uint64_t before = bench::allocationCount.load();
    queue.Build(GetScene(), RenderView{});
    const uint64_t made = bench::allocationCount.load() - before;
    EXPECT_EQ(queue.Stats().instances, kBursts * 150 + 2 * kHidden + 1);
    return made;
  }

  ParticleSystem* effects[kBursts] = {};
  SceneObject* hiddenRoot = nullptr;
};

TEST_F(RenderQueueAllocationTest, AFrameShowingMoreThanAnyBeforeFillsRoomReservedFromTheScene) {
  RenderQueue queue;
  const RenderQueue::Capacity most = queue.Reserve(GetScene());
  EXPECT_EQ(most.instances, static_cast<size_t>(kBursts * 150 + 2 * kHidden + 1));
  EXPECT_EQ(AllocationsWhenEverythingShows(queue), 0u);
}

TEST_F(RenderQueueAllocationTest, WithoutReservingTheSameFrameGrowsTheLists) {
  // What the test above guards against: the same frame on a queue that only knows the frames
  // it has built.
  RenderQueue queue;
  EXPECT_GT(AllocationsWhenEverythingShows(queue), 0u);
}

}  // namespace
}  // namespace sr::test
