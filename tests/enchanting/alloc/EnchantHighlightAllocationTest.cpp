// Heap allocations of the highlight registry while the enchant pointer lights markers and the
// release enchants them, counted through a replaced global operator new.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AllocationCount.h"
#include "enchanting/EnchantHighlight.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

class EnchantHighlightAllocationTest : public sr::test::EngineTest {};

// Markers take their room in the registry and its copies as the level loads, so the first cast
// of a run (the registry made, every marker listed, copied, enchanted and cleared) takes none.
TEST_F(EnchantHighlightAllocationTest, TheFirstCastOfARunListsCopiesAndClearsWithoutAllocating) {
  constexpr int kMarkers = 12;
  std::string objects;
  for (int i = 0; i < kMarkers; ++i) {
    objects += (i > 0 ? "," : "") + std::string(R"({"id": )") + std::to_string(i + 1) +
               R"(, "name": "m)" + std::to_string(i) +
               R"(", "components": [{"type": "EnchantHighlight"}]})";
  }
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [)" + objects + "]}"));
  Step();
  std::vector<EnchantHighlight*> markers;
  for (int i = 0; i < kMarkers; ++i)
    markers.push_back(GetScene().Find("m" + std::to_string(i))->GetComponent<EnchantHighlight>());
  ASSERT_FALSE(EnchantHighlight::HasHighlightRegistry());

  const uint64_t before = sr::bench::allocationCount.load();
  for (EnchantHighlight* marker : markers)
    EnchantHighlight::AddToCurrentlyHighlighted(*marker);
  const std::vector<sr::Ref<EnchantHighlight>>& copy = EnchantHighlight::CopyOfHighlighted();
  const size_t copied = copy.size();
  EnchantHighlight::RemoveFromCurrentlyHighlighted(*markers[3]);
  EnchantHighlight::ClearHighlights();
  const uint64_t made = sr::bench::allocationCount.load() - before;

  EXPECT_EQ(made, 0u);
  EXPECT_EQ(copied, static_cast<size_t>(kMarkers));
  EXPECT_TRUE(EnchantHighlight::CurrentlyHighlighted().empty());
}

}  // namespace
}  // namespace spellrun
