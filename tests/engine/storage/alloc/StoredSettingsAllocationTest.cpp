// Heap allocations of a fresh install's first writes of its progress keys (the first win),
// counted through a replaced global operator new.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "AllocationCount.h"
#include "engine/storage/StoredSettings.h"

namespace sr::test {
namespace {

// Keys long enough to live on the heap as strings, and a short one.
constexpr const char* kLongKey = "MaxAvailableLevel";
constexpr const char* kShortKey = "Gold";

TEST(StoredSettingsAllocationTest, TheFirstWriteOfAReservedKeyTakesNothingFromTheHeap) {
  StoredSettings store(std::filesystem::temp_directory_path() / "never-written.json");
  store.SetInt("CurrentLevel", 0);
  store.ReserveKeys({kLongKey, kShortKey});
  const uint64_t before = bench::allocationCount.load();
  store.SetInt(kLongKey, 1);
  store.SetInt(kShortKey, 120);
  store.SetFloat(kLongKey, 2.0f);
  EXPECT_EQ(bench::allocationCount.load() - before, 0u);
  EXPECT_EQ(store.GetFloat(kLongKey), 2.0f);
  EXPECT_EQ(store.GetInt(kShortKey), 120);
  // A key that was not reserved takes its room at its first write: the count above is real.
  const uint64_t unreserved = bench::allocationCount.load();
  store.SetInt("CurrentCharacterPreset", 2);
  EXPECT_GT(bench::allocationCount.load() - unreserved, 0u);
}

}  // namespace
}  // namespace sr::test
