/*
 * Checks that a component added to an object is created and enabled at once and starts with the
 * next step.
 */
#include "support/EngineTest.h"
#include "support/HookSpy.h"

namespace sr::test {
namespace {

using SmokeTest = EngineTest;

TEST_F(SmokeTest, SpyRecordsCreateEnableThenStartNextFrame) {
  Add<HookSpy>(Create("a"));
  EXPECT_EQ(*HookSpy::calls, (std::vector<std::string>{"a.OnCreate", "a.OnEnable"}));
  Step();
  EXPECT_EQ(HookSpy::calls->at(2), "a.OnStart");
}

}  // namespace
}  // namespace sr::test
