// Heap allocations of the engine core at events in play (a routine of a new size started, an
// object detached to the root), counted through a replaced global operator new.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "AllocationCount.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

// Starts, when asked, a routine whose frame holds a sizeable local, as a jump or an enchant
// does mid-level.
class Mover final : public Behaviour {
 public:
  void Begin() { StartRoutine(Move()); }
  Routine Move() {
    std::array<float, 48> path{};  // keeps the frame at a few hundred bytes
    for (float& point : path) {
      point = total;
      co_await NextFrame{};
      total += 1.0f;
    }
    for (float point : path)
      sum += point;
  }
  float total = 0.0f;
  float sum = 0.0f;
};

class CoreAllocationTest : public EngineTest {};

// The frame pool has blocks of the ordinary sizes from its start and lends a larger free block
// when a size has none, so the first routine of its size in a run takes no memory.
TEST_F(CoreAllocationTest, TheFirstRoutineOfItsSizeStartedInPlayTakesNoMemory) {
  SceneObject& object = Create("mover");
  Mover& mover = Add<Mover>(object);
  Step(2);
  const uint64_t before = bench::allocationCount.load();
  mover.Begin();
  Step(3);
  EXPECT_EQ(bench::allocationCount.load() - before, 0u);
  Step(60);
  EXPECT_EQ(mover.total, 48.0f);  // the routine ran to its end on its own frame
  EXPECT_EQ(mover.sum, 47.0f * 48.0f / 2.0f);
}

// The root list keeps room for every object in the scene, so an effect detached from its owner
// in play (a car's dust left behind) takes no memory.
TEST_F(CoreAllocationTest, ObjectsDetachedToTheRootInPlayTakeNoMemory) {
  SceneObject& owner = Create("owner");
  std::vector<SceneObject*> children;
  for (int i = 0; i < 40; ++i)
    children.push_back(&Create("child", &owner.GetTransform()));
  Step();
  const size_t roots = GetScene().Roots().size();
  const uint64_t before = bench::allocationCount.load();
  for (SceneObject* child : children)
    child->GetTransform().SetParent(nullptr, true);
  Step();
  EXPECT_EQ(bench::allocationCount.load() - before, 0u);
  EXPECT_EQ(GetScene().Roots().size(), roots + children.size());
}

}  // namespace
}  // namespace sr::test
