#include "engine/core/RunStatic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/EngineTest.h"

namespace sr::test {
namespace {

RunStatic<int> counter(5);
RunStatic<std::vector<std::string>> names;

using RunStaticTest = EngineTest;

TEST_F(RunStaticTest, ValuesLastForTheRunAndStartFreshInTheNext) {
  EXPECT_EQ(*counter, 5);
  EXPECT_TRUE(names->empty());
  *counter = 9;
  names->push_back("x");
  Step(3);
  EXPECT_EQ(counter.Get(), 9);
  StartRun();
  EXPECT_EQ(*counter, 5);
  EXPECT_TRUE(names->empty());
  // Reset again with nothing changed: still the initial value, not a moved-from one.
  StartRun();
  EXPECT_EQ(*counter, 5);
}

}  // namespace
}  // namespace sr::test
