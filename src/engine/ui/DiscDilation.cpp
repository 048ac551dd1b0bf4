#include "engine/ui/DiscDilation.h"

#include <algorithm>
#include <cstddef>

namespace sr {
namespace {

struct Box {
  int left, top, right, bottom;  // right and bottom exclusive
};

// The smallest box around every covered pixel; empty when nothing is covered.
Box CoveredBox(const std::vector<float>& coverage, int width, int height) {
  Box box{width, height, 0, 0};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (coverage[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] <=
          0.0f)
        continue;
      box = Box{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                std::max(box.bottom, y + 1)};
    }
  }
  return box;
}

}  // namespace

// A disc is a stack of rows of different half-widths. Each covered row is widened once to every
// half-width up to the radius, and each pixel then reads one widened row per row of the disc:
// about 4 × radius reads a pixel instead of (2 × radius + 1)², and only within reach of the
// covered box. The maxima are taken over the same values, so the result is the same to the bit.
std::vector<float> DilateByDisc(const std::vector<float>& coverage, int width, int height,
                                int radius) {
  std::vector<float> out(static_cast<size_t>(width) * static_cast<size_t>(height), 0.0f);
  const Box box = CoveredBox(coverage, width, height);
  if (box.right <= box.left || radius < 0) return out;
  const int x0 = std::max(box.left - radius, 0), x1 = std::min(box.right + radius, width);
  const int span = x1 - x0, rows = box.bottom - box.top;
  auto covered = [&](int y, int x) {
    if (x < box.left || x >= box.right) return 0.0f;
    return std::max(
        coverage[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)],
        0.0f);
  };
  // widened[(k × rows + row) × span + x − x0]: the most coverage of covered row `row` within k
  // pixels of x along it.
  std::vector<float> widened(static_cast<size_t>(radius + 1) * static_cast<size_t>(rows) *
                             static_cast<size_t>(span));
  auto at = [&](int k, int row, int x) -> float& {
    return widened[(static_cast<size_t>(k) * static_cast<size_t>(rows) + static_cast<size_t>(row)) *
                       static_cast<size_t>(span) +
                   static_cast<size_t>(x - x0)];
  };
  for (int row = 0; row < rows; ++row) {
    const int y = box.top + row;
    for (int x = x0; x < x1; ++x)
      at(0, row, x) = covered(y, x);
    for (int k = 1; k <= radius; ++k) {
      for (int x = x0; x < x1; ++x)
        at(k, row, x) = std::max({at(k - 1, row, x), covered(y, x - k), covered(y, x + k)});
    }
  }
  // The half-width of the disc's row dy pixels from its centre.
  std::vector<int> halfWidth(static_cast<size_t>(2 * radius + 1));
  for (int dy = -radius; dy <= radius; ++dy) {
    int k = radius;
    while (k * k + dy * dy > radius * radius)
      --k;
    halfWidth[static_cast<size_t>(dy + radius)] = k;
  }
  const int y0 = std::max(box.top - radius, 0), y1 = std::min(box.bottom + radius, height);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      float most = 0.0f;
      for (int dy = -radius; dy <= radius; ++dy) {
        const int row = y + dy - box.top;
        if (row >= 0 && row < rows)
          most = std::max(most, at(halfWidth[static_cast<size_t>(dy + radius)], row, x));
      }
      out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = most;
    }
  }
  return out;
}

}  // namespace sr
