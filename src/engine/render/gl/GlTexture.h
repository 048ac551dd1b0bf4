#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/MipChain.h"

namespace sr::gl {

/// Fills the bound GL_TEXTURE_2D with `pixels` (8-bit, 1 channel as GL_R8 or 4 as GL_RGBA8,
/// rows tightly packed) and every mipmap level below them, made on the CPU (MipChain) instead
/// of by glGenerateMipmap: a driver that draws in software compiles a pipeline of its own for
/// each format it generates mipmaps in, which cost more at start-up than the whole first frame.
void UploadMipmapped(int width, int height, int channels, const uint8_t* pixels);
/// The same with the levels below `pixels` made already (MipChain of `pixels`).
void UploadMipmapped(int width, int height, int channels, const uint8_t* pixels,
                     const std::vector<MipLevel>& chain);

}  // namespace sr::gl
