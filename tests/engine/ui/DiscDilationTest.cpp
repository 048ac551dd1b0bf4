/*
 * Checks DilateByDisc, which gives each pixel the highest coverage found within a disc around it,
 * on row-major float images. A single dot is compared with the circle formula, uneven patches with
 * the slow reference in Widest, and empty images or a negative radius must give zeros. Results are
 * compared exactly, since a maximum only picks existing values.
 */
#include "engine/ui/DiscDilation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sr::test {
namespace {

// The most coverage within the disc around each pixel, by the definition: every pixel of the
// image checked for its distance.
std::vector<float> Widest(const std::vector<float>& coverage, int width, int height, int radius) {
  std::vector<float> out(coverage.size(), 0.0f);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int sy = 0; sy < height; ++sy) {
        for (int sx = 0; sx < width; ++sx) {
          const int dx = sx - x, dy = sy - y;
          // The negative radius needs its own test because squaring hides the sign: -1 squared is
          // 1 and would let the direct neighbours in.
          if (radius < 0 || dx * dx + dy * dy > radius * radius) continue;
          float& most = out[static_cast<size_t>(y * width + x)];
          most = std::max(most, coverage[static_cast<size_t>(sy * width + sx)]);
        }
      }
    }
  }
  return out;
}

std::vector<float> Dot(int width, int height, int x, int y, float value) {
  std::vector<float> image(static_cast<size_t>(width * height), 0.0f);
  image[static_cast<size_t>(y * width + x)] = value;
  return image;
}

TEST(DiscDilationTest, ADotGrowsIntoADiscOfTheRadiusCutByTheImageEdges) {
  struct Case {
    int x, y, radius;
  };
  // The cases include no growth, discs cut by edges and corners, and a radius of 20 that covers
  // the whole image.
  for (const Case c : {Case{6, 6, 0}, Case{6, 6, 1}, Case{6, 6, 2}, Case{6, 6, 5}, Case{0, 0, 3},
                       Case{12, 3, 4}, Case{3, 12, 6}, Case{6, 6, 20}}) {
    const std::vector<float> dot = Dot(13, 13, c.x, c.y, 0.75f);
    const std::vector<float> grown = DilateByDisc(dot, 13, 13, c.radius);
    for (int y = 0; y < 13; ++y) {
      for (int x = 0; x < 13; ++x) {
        const int dx = x - c.x, dy = y - c.y;
        // The rim counts: for radius 2 an offset of (2,0) gives 4 and is inside, while (2,1) gives
        // 5 and is outside.
        const float expected = dx * dx + dy * dy <= c.radius * c.radius ? 0.75f : 0.0f;
        ASSERT_EQ(grown[static_cast<size_t>(y * 13 + x)], expected)
            << "dot at " << c.x << "," << c.y << " radius " << c.radius << ", pixel " << x << ","
            << y;
      }
    }
  }
}

TEST(DiscDilationTest, EachPixelTakesTheMostCoverageWithinReach) {
  // A glyph-like patch of uneven coverage away from the edges, and one touching them, in an
  // image that is not square: the result must be the definition's to the bit.
  const int width = 23, height = 17;
  uint32_t state = 12345;
  // A fixed seed and wrapping unsigned arithmetic repeat the same values in each run; the top 8
  // bits are scaled to 0 through 1.
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 24) / 255.0f;
  };
  std::vector<float> inner(static_cast<size_t>(width * height), 0.0f), edge = inner;
  for (int y = 5; y < 12; ++y) {
    for (int x = 7; x < 15; ++x)
      inner[static_cast<size_t>(y * width + x)] = next() < 0.4f ? 0.0f : next();
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < 6; ++x)
      edge[static_cast<size_t>(y * width + x)] = next();
  }
  for (const std::vector<float>* image : {&inner, &edge}) {
    // Radius 30 exceeds the image diagonal, as 22² + 16² is 740 and 30² is 900.
    for (const int radius : {1, 2, 3, 4, 7, 30}) {
      EXPECT_EQ(DilateByDisc(*image, width, height, radius), Widest(*image, width, height, radius))
          << (image == &inner ? "inner" : "edge") << " patch, radius " << radius;
    }
  }
}

TEST(DiscDilationTest, NothingCoveredOrNoReachGivesNoCoverage) {
  const std::vector<float> none(64, 0.0f);
  EXPECT_EQ(DilateByDisc(none, 8, 8, 3), none);
  // A negative radius erases even the dot itself, whereas radius 0 keeps it.
  EXPECT_EQ(DilateByDisc(Dot(8, 8, 4, 4, 1.0f), 8, 8, -1), none);
}

}  // namespace
}  // namespace sr::test
