/*
 * Shrinks 8-bit images on the CPU to make mipmap levels. Taps works out, one axis at a time, which
 * two source texels feed an output column or row; HalveImage blends them in integer arithmetic,
 * and MipChain feeds each result back in until one pixel is left. Nothing is kept between calls.
 */
#include "engine/render/MipChain.h"

#include <algorithm>
#include <cmath>

namespace sr {
namespace {

// Where one output column (or row) samples its source: the two texels and the 8-bit weight of
// the second.
struct Tap {
  int first = 0;
  int second = 0;
  int weight = 0;  // 0..256
};

// From 5 texels to 2 the scale is 2.5: output 0 lands at 0.75 and blends texels 0 and 1 with
// weight 192, output 1 lands at 3.25 and blends 3 and 4 with weight 64.
std::vector<Tap> Taps(int from, int to) {
  std::vector<Tap> taps(static_cast<size_t>(to));
  const double scale = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    const double at = (i + 0.5) * scale - 0.5;  // in source texels, 0 = the first one's centre
    const double base = std::floor(at);
    Tap& tap = taps[static_cast<size_t>(i)];
    tap.first = std::clamp(static_cast<int>(base), 0, from - 1);
    // Without the clamp a source of size 1 would read texel 1, past its end.
    tap.second = std::clamp(static_cast<int>(base) + 1, 0, from - 1);
    tap.weight = static_cast<int>(std::lround((at - base) * 256.0));
  }
  return taps;
}

// The two weights add up to 256, so the result stays between a and b; the 128 makes the shift
// round to nearest.
int Lerp(int a, int b, int weight) {
  return (a * (256 - weight) + b * weight + 128) >> 8;
}

}  // namespace

MipLevel HalveImage(const uint8_t* pixels, int width, int height, int channels) {
  MipLevel level;
  level.width = std::max(1, width / 2);
  level.height = std::max(1, height / 2);
  level.pixels.resize(static_cast<size_t>(level.width) * static_cast<size_t>(level.height) *
                      static_cast<size_t>(channels));
  const std::vector<Tap> columns = Taps(width, level.width);
  const std::vector<Tap> rows = Taps(height, level.height);
  const auto at = [&](int x, int y, int c) {
    return static_cast<int>(
        pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                   static_cast<size_t>(channels) +
               static_cast<size_t>(c)]);
  };
  uint8_t* out = level.pixels.data();
  for (const Tap& row : rows) {
    for (const Tap& column : columns) {
      for (int c = 0; c < channels; ++c) {
        const int top =
            Lerp(at(column.first, row.first, c), at(column.second, row.first, c), column.weight);
        const int bottom =
            Lerp(at(column.first, row.second, c), at(column.second, row.second, c), column.weight);
        *out++ = static_cast<uint8_t>(Lerp(top, bottom, row.weight));
      }
    }
  }
  return level;
}

std::vector<MipLevel> MipChain(const uint8_t* pixels, int width, int height, int channels) {
  std::vector<MipLevel> chain;
  chain.reserve(32);  // more levels than any 32-bit size has
  const uint8_t* above = pixels;
  while (width > 1 || height > 1) {
    chain.push_back(HalveImage(above, width, height, channels));
    // The next size comes from the level just made: 5 × 3 gives 2 × 1, then 1 × 1.
    width = chain.back().width;
    height = chain.back().height;
    above = chain.back().pixels.data();
  }
  return chain;
}

}  // namespace sr
