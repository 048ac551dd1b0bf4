#pragma once

#include <cstdint>
#include <vector>

namespace sr {

/// One image of a texture's mipmap chain: rows top first, `channels` bytes per pixel.
struct MipLevel {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

/// The level below a `width` × `height` image of 8-bit `channels`: half its size in each
/// direction (rounded down, at least 1), each pixel the bilinear sample of the image at that
/// pixel's centre, with 8-bit weights and rounding as GL drivers filter 8-bit textures. For an
/// even size that is the rounded average of each 2 × 2 block (rows first, then columns).
/// Made on the CPU so that a texture's chain costs no draw of the driver's own.
MipLevel HalveImage(const uint8_t* pixels, int width, int height, int channels);

/// Every level below the image, down to 1 × 1 (none for a 1 × 1 image).
std::vector<MipLevel> MipChain(const uint8_t* pixels, int width, int height, int channels);

}  // namespace sr
