/*
 * Uploads an image and its smaller levels to the bound texture, one glTexImage2D per level; the
 * shorter overload builds the levels first and passes them on.
 */
#include "engine/render/gl/GlTexture.h"

#include "engine/render/gl/GlApi.h"

namespace sr::gl {

void UploadMipmapped(int width, int height, int channels, const uint8_t* pixels) {
  UploadMipmapped(width, height, channels, pixels, MipChain(pixels, width, height, channels));
}

void UploadMipmapped(int width, int height, int channels, const uint8_t* pixels,
                     const std::vector<MipLevel>& chain) {
  const bool coverage = channels == 1;
  const GLint internal = coverage ? GL_R8 : GL_RGBA8;
  const GLenum format = coverage ? GL_RED : GL_RGBA;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // rows of odd widths are not padded
  glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
  // Level 0 is the full image, so chain[0] becomes level 1. A chain ending before 1x1 would leave
  // the texture incomplete for mipmapped filters.
  for (size_t i = 0; i < chain.size(); ++i) {
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i + 1), internal, chain[i].width,
                 chain[i].height, 0, format, GL_UNSIGNED_BYTE, chain[i].pixels.data());
  }
}

}  // namespace sr::gl
