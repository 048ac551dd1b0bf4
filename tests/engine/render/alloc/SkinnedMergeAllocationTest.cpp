// Heap allocations of drawing a dressed character whose rig moves and whose face blinks, counted
// through a replaced global operator new (which is why the allocation tests are a program of
// their own).

#include <gtest/gtest.h>

#include <vector>

#include "AllocationCount.h"
#include "engine/data/Instantiate.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

class SkinnedMergeAllocationTest : public EngineTest {
 protected:
  SkinnedMergeAllocationTest() {
    UseShippedAssets();
    character = Instantiate(TemplateRef{"characters/Cap"}, Vec3(0.0f), Quat(1, 0, 0, 0));
    if (character != nullptr) character->GetComponentsInChildren(pieces);
  }

  // Swings every bone and sets every blend shape a little further, as a running, blinking
  // character does each frame.
  void Pose(int frame) {
    for (SkinnedMeshRenderer* piece : pieces) {
      for (const Ref<Transform>& bone : piece->bones)
        bone->SetLocalEulerAngles(Vec3(static_cast<float>(frame % 40), 0, 0));
      if (piece->BlendShapeCount() > 0)
        piece->SetBlendShapeWeight(0, static_cast<float>(frame % 100));
    }
  }

  SceneObject* character = nullptr;
  std::vector<SkinnedMeshRenderer*> pieces;
  // The character's skinned draws (its blob shadow is another).
  int SkinnedDraws() const {
    int draws = 0;
    for (const DrawBatch& batch : queue.Batches())
      draws += batch.bones != nullptr ? 1 : 0;
    return draws;
  }

  RenderQueue queue;
};

TEST_F(SkinnedMergeAllocationTest, AMovingBlinkingCharacterDrawsWithoutAllocating) {
  ASSERT_NE(character, nullptr);
  ASSERT_GE(pieces.size(), 6u);
  for (int frame = 0; frame < 3; ++frame) {
    Pose(frame);
    queue.Build(GetScene(), RenderView{});
  }
  ASSERT_EQ(SkinnedDraws(), 1);
  const uint64_t before = bench::allocationCount.load();
  for (int frame = 3; frame < 63; ++frame) {
    Pose(frame);
    queue.Build(GetScene(), RenderView{});
  }
  EXPECT_EQ(bench::allocationCount.load() - before, 0u);
  EXPECT_EQ(SkinnedDraws(), 1);
}

}  // namespace
}  // namespace sr::test
