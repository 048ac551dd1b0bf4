#include "engine/math/Random.h"

#include <climits>
#include <cstdint>
#include <ostream>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace sr {
namespace {

std::vector<uint32_t> Draw(Random& random, int count) {
  std::vector<uint32_t> values;
  for (int i = 0; i < count; ++i)
    values.push_back(random.NextU32());
  return values;
}

// --- Sequences ------------------------------------------------------------------------------

TEST(RandomSequence, SameSeedGivesSameSequence) {
  Random a(1234);
  Random b(1234);
  EXPECT_EQ(Draw(a, 100), Draw(b, 100));
}

TEST(RandomSequence, SeedRestartsTheSequence) {
  Random fresh(99);
  Random reused(5);
  Draw(reused, 17);
  reused.Seed(99);
  EXPECT_EQ(Draw(reused, 50), Draw(fresh, 50));
}

TEST(RandomSequence, DifferentSeedsDiffer) {
  // Neighbouring seeds included: the seeding must spread them apart.
  const std::vector<uint64_t> seeds = {0, 1, 2, 42, 43, 0xFFFFFFFFFFFFFFFFull};
  std::set<std::vector<uint32_t>> sequences;
  for (uint64_t seed : seeds) {
    Random random(seed);
    sequences.insert(Draw(random, 8));
  }
  EXPECT_EQ(sequences.size(), seeds.size());
}

TEST(RandomSequence, SeedZeroStillProducesVariedBits) {
  Random random(0);
  const std::vector<uint32_t> values = Draw(random, 16);
  EXPECT_GT(std::set<uint32_t>(values.begin(), values.end()).size(), 14u);
}

// Written down once from this generator (and checked against an independent implementation of
// splitmix64 + xoshiro128**). A change here means every recorded replay changes too.
TEST(RandomSequence, PinnedValuesForSeed42) {
  Random bits(42);
  EXPECT_EQ(Draw(bits, 5), (std::vector<uint32_t>{0x69e85a2au, 0xf843fad0u, 0x0105185fu,
                                                  0x8a1f1ea6u, 0xa66be2a9u}));
  Random ints(42);
  std::vector<int> drawn;
  for (int i = 0; i < 5; ++i)
    drawn.push_back(ints.Range(0, 100));
  EXPECT_EQ(drawn, (std::vector<int>{41, 96, 0, 53, 65}));
  // A span of 2^31 + 1 rejects about half of all draws, so this pins the rejection step too.
  Random rejecting(42);
  drawn.clear();
  for (int i = 0; i < 6; ++i)
    drawn.push_back(rejecting.Range(INT_MIN, 1));
  EXPECT_EQ(drawn, (std::vector<int>{-64881304, -2138928081, -988836013, -870168537, -363681755,
                                     -417031346}));
  Random floats(42);
  EXPECT_FLOAT_EQ(floats.Value(), 0x69e85au / 16777215.0f);
  EXPECT_FLOAT_EQ(floats.Range(-2.0f, 2.0f), -2.0f + 4.0f * (0xf843fau / 16777215.0f));
}

// --- Integer ranges -------------------------------------------------------------------------

TEST(RandomIntRange, CoversEveryValueButNeverMax) {
  Random random(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int value = random.Range(-3, 4);
    ASSERT_GE(value, -3);
    ASSERT_LT(value, 4);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 7u);
}

TEST(RandomIntRange, EmptyOrReversedRangeGivesMin) {
  Random random(3);
  EXPECT_EQ(random.Range(5, 5), 5);
  EXPECT_EQ(random.Range(5, 2), 5);
  EXPECT_EQ(random.Range(INT_MAX, INT_MIN), INT_MAX);
}

TEST(RandomIntRange, HandlesTheWidestSpans) {
  Random random(11);
  bool sawNegative = false;
  bool sawPositive = false;
  for (int i = 0; i < 200; ++i) {
    const int value = random.Range(INT_MIN, INT_MAX);
    ASSERT_LT(value, INT_MAX);
    sawNegative = sawNegative || value < 0;
    sawPositive = sawPositive || value > 0;
  }
  EXPECT_TRUE(sawNegative);
  EXPECT_TRUE(sawPositive);
}

TEST(RandomIntRange, HasNoModuloBias) {
  // A span of 3 * 2^30: taking 32 bits modulo the span would put half of all draws into the
  // lowest third. Unbiased, it holds a third of them.
  Random random(2024);
  const int lowestThirdEnd = INT_MIN + (1 << 30);
  int low = 0;
  const int draws = 30000;
  for (int i = 0; i < draws; ++i) {
    if (random.Range(INT_MIN, 1 << 30) < lowestThirdEnd) ++low;
  }
  EXPECT_NEAR(static_cast<double>(low) / draws, 1.0 / 3.0, 0.02);
}

// --- Float ranges ---------------------------------------------------------------------------

struct FloatRangeCase {
  float min, max;
};

void PrintTo(const FloatRangeCase& c, std::ostream* out) {
  *out << "[" << c.min << ", " << c.max << "]";
}

class RandomFloatRange : public ::testing::TestWithParam<FloatRangeCase> {};

TEST_P(RandomFloatRange, ExtremeBitsHitTheEndsExactly) {
  const FloatRangeCase c = GetParam();
  EXPECT_EQ(Random::MapToRange(0u, c.min, c.max), c.min);
  EXPECT_EQ(Random::MapToRange(0xFFFFFFFFu, c.min, c.max), c.max);
}

TEST_P(RandomFloatRange, NeverLeavesTheInterval) {
  const FloatRangeCase c = GetParam();
  const float low = c.min < c.max ? c.min : c.max;
  const float high = c.min < c.max ? c.max : c.min;
  // Bit patterns near both ends, where rounding could push past them, then random ones.
  std::vector<uint32_t> patterns;
  for (uint32_t i = 0; i < 4096; ++i) {
    patterns.push_back(i << 8);
    patterns.push_back(0xFFFFFFFFu - (i << 8));
  }
  Random random(5);
  for (int i = 0; i < 4096; ++i)
    patterns.push_back(random.NextU32());
  for (uint32_t bits : patterns) {
    const float value = Random::MapToRange(bits, c.min, c.max);
    ASSERT_GE(value, low) << "bits " << bits;
    ASSERT_LE(value, high) << "bits " << bits;
  }
}

// Most pairs are ones where min + (max - min) * 1 rounds away from max in float.
INSTANTIATE_TEST_SUITE_P(Intervals, RandomFloatRange,
                         ::testing::Values(FloatRangeCase{0.0f, 1.0f}, FloatRangeCase{0.7f, 0.1f},
                                           FloatRangeCase{0.3f, -7.77f},
                                           FloatRangeCase{-1e6f, 0.1f},
                                           FloatRangeCase{-0.3f, -0.1f},
                                           FloatRangeCase{3.0f, -2.0f},
                                           FloatRangeCase{5.0f, 5.0f}));

TEST(RandomFloatRange, MidpointBitsLandMidway) {
  EXPECT_NEAR(Random::MapToRange(0x80000000u, -4.0f, 4.0f), 0.0f, 1e-5f);
  EXPECT_NEAR(Random::MapToRange(0x40000000u, 0.0f, 1.0f), 0.25f, 1e-6f);
}

// Value() takes a shortcut for the unit interval; replays and effects hold what the general
// mapping gave, so the two must agree to the bit.
TEST(RandomFloatRange, ValueIsTheUnitIntervalMappingExactly) {
  Random drawn(11);
  Random mapped(11);
  for (int i = 0; i < 200000; ++i) {
    ASSERT_EQ(drawn.Value(), Random::MapToRange(mapped.NextU32(), 0.0f, 1.0f)) << "draw " << i;
  }
}

TEST(RandomFloatRange, DrawsSpreadOverTheInterval) {
  Random random(8);
  float lowest = 1.0f;
  float highest = 0.0f;
  for (int i = 0; i < 1000; ++i) {
    const float value = random.Value();
    ASSERT_GE(value, 0.0f);
    ASSERT_LE(value, 1.0f);
    lowest = value < lowest ? value : lowest;
    highest = value > highest ? value : highest;
  }
  EXPECT_LT(lowest, 0.01f);
  EXPECT_GT(highest, 0.99f);
  EXPECT_EQ(random.Range(2.5f, 2.5f), 2.5f);
}

// --- Shared instance ------------------------------------------------------------------------

TEST(RandomShared, IsOneInstanceThatResetsToASeed) {
  EXPECT_EQ(&Random::Shared(), &Random::Shared());
  Random::ResetShared(77);
  Random reference(77);
  EXPECT_EQ(Draw(Random::Shared(), 10), Draw(reference, 10));
  Random::ResetShared(77);
  EXPECT_EQ(Random::Shared().Range(0, 1000), Random(77).Range(0, 1000));
  Random::ResetShared(1);  // leave it as the process found it
}

}  // namespace
}  // namespace sr
