// Heap allocations of a design event sent in play (the win's), counted through a replaced global
// operator new.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "AllocationCount.h"
#include "engine/services/Analytics.h"
#include "engine/services/FileAnalyticsSink.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

class AnalyticsAllocationTest : public EngineTest {};

// The event is composed in one kept by the service and written through the sink's kept line, so
// the first event with fields after the start (the level's end) takes no memory.
TEST_F(AnalyticsAllocationTest, AnEventWithFieldsAfterTheStartWritesItsLineWithoutAllocating) {
  FileAnalyticsSink sink(DataDir() / "events.jsonl", "0123456789abcdef");
  AnalyticsSink* previous = Analytics::Sink();
  Analytics::SetSink(&sink);
  Analytics::Initialize();
  Analytics::DesignEvent("main_menu");  // opens the file, as the menu's event does

  const uint64_t before = bench::allocationCount.load();
  Analytics::DesignEvent("level_complete", {{"level", 4}, {"time_spent", 37}});
  const uint64_t made = bench::allocationCount.load() - before;
  Analytics::SetSink(previous);

  EXPECT_EQ(made, 0u);
  std::ifstream file(DataDir() / "events.jsonl");
  std::string first, second;
  std::getline(file, first);
  std::getline(file, second);
  EXPECT_NE(second.find(R"("name":"level_complete","fields":{"level":4,"time_spent":37})"),
            std::string::npos)
      << second;
}

}  // namespace
}  // namespace sr::test
