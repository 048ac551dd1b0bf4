#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/MipChain.h"

namespace sr::test {
namespace {

struct HalvingCase {
  std::string what;
  int width, height, channels;
  std::vector<uint8_t> pixels;
  int halfWidth, halfHeight;
  std::vector<uint8_t> half;
};

// Expected values worked by hand from bilinear samples at the smaller image's pixel centres.
const HalvingCase kHalvings[] = {
    // Rows first, each rounded: (10 + 20) / 2 → 15, (30 + 41) / 2 → 36, then (15 + 36) / 2 → 26;
    // a single rounding of the 2 × 2 mean would give 25.
    {"a 2x2 block averages rows, then columns, rounding each",
     2,
     2,
     1,
     {10, 20, 30, 41},
     1,
     1,
     {26}},
    {"each channel is filtered on its own",
     2,
     2,
     4,
     {0, 255, 8, 100, 0, 255, 8, 100, 0, 255, 8, 100, 4, 255, 8, 0},
     1,
     1,
     {1, 255, 8, 75}},
    // 3 → 1: the one pixel's centre falls on the middle texel exactly.
    {"an odd width samples at the centre, not the first pair", 3, 1, 1, {0, 200, 50}, 1, 1, {200}},
    // 5 → 2: centres at 0.75 and 3.25 texels, weights 192 and 64 of 256.
    {"an odd width weights its neighbours by distance",
     5,
     1,
     1,
     {0, 100, 0, 200, 40},
     2,
     1,
     {75, 160}},
    {"a side of one pixel stays one pixel", 1, 4, 1, {0, 100, 200, 50}, 1, 2, {50, 125}},
};

TEST(MipChainTest, HalvingFiltersAsBilinearSamplesAtTheHalfSizePixelCentres) {
  for (const HalvingCase& c : kHalvings) {
    const MipLevel level = HalveImage(c.pixels.data(), c.width, c.height, c.channels);
    EXPECT_EQ(level.width, c.halfWidth) << c.what;
    EXPECT_EQ(level.height, c.halfHeight) << c.what;
    EXPECT_EQ(level.pixels, c.half) << c.what;
  }
}

TEST(MipChainTest, TheChainHalvesEachSideRoundingDownToOnePixel) {
  const int width = 24, height = 5;
  const std::vector<uint8_t> pixels(static_cast<size_t>(width * height), 77);
  const std::vector<MipLevel> chain = MipChain(pixels.data(), width, height, 1);
  const std::vector<std::pair<int, int>> sizes = {{12, 2}, {6, 1}, {3, 1}, {1, 1}};
  ASSERT_EQ(chain.size(), sizes.size());
  for (size_t i = 0; i < chain.size(); ++i) {
    EXPECT_EQ(std::make_pair(chain[i].width, chain[i].height), sizes[i]) << "level " << i + 1;
    // A flat image stays flat: every sample's weights add up to the whole.
    EXPECT_EQ(chain[i].pixels,
              std::vector<uint8_t>(static_cast<size_t>(sizes[i].first * sizes[i].second), 77))
        << "level " << i + 1;
  }
  EXPECT_TRUE(MipChain(pixels.data(), 1, 1, 1).empty());
}

TEST(MipChainTest, EachLevelIsMadeFromTheOneAboveIt) {
  // 4 × 1 → 2 × 1 → 1 × 1: the last level halves the second, not the original.
  const std::vector<uint8_t> pixels = {0, 255, 255, 255};
  const std::vector<MipLevel> chain = MipChain(pixels.data(), 4, 1, 1);
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0].pixels, (std::vector<uint8_t>{128, 255}));
  EXPECT_EQ(chain[1].pixels, (std::vector<uint8_t>{192}));  // (128 + 255) / 2, rounded
}

}  // namespace
}  // namespace sr::test
