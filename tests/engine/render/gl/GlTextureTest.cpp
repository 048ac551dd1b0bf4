// Textures uploaded with their mipmap chain made on the CPU, read back level by level from GL.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/platform/OffscreenContext.h"
#include "engine/render/MipChain.h"
#include "engine/render/gl/GlApi.h"
#include "engine/render/gl/GlTexture.h"

namespace sr::test {
namespace {

class GlTextureTest : public ::testing::Test {
 protected:
  GlTextureTest() : context(8, 8) {}

  void SetUp() override {
    if (!context.Ok()) GTEST_SKIP() << "no offscreen GL: " << context.Error();
  }
  void TearDown() override {
    if (texture != 0) glDeleteTextures(1, &texture);
  }

  void Bind() {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
  }
  std::vector<uint8_t> Level(int level, int width, int height, int channels) const {
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * channels));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, channels == 1 ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE,
                  pixels.data());
    return pixels;
  }

  // Every level below the bound texture's first holds what MipChain makes of `pixels`.
  void ExpectLevelsBelow(const std::vector<uint8_t>& pixels, int width, int height, int channels) {
    const std::vector<MipLevel> chain = MipChain(pixels.data(), width, height, channels);
    for (size_t i = 0; i < chain.size(); ++i) {
      EXPECT_EQ(Level(static_cast<int>(i + 1), chain[i].width, chain[i].height, channels),
                chain[i].pixels)
          << channels << " channel(s), level " << i + 1;
    }
    glDeleteTextures(1, &texture);
    texture = 0;
  }

  // Odd sizes, so that rows are not multiples of four bytes and levels are not exact halves.
  static std::vector<uint8_t> Pattern(int width, int height, int channels) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * channels));
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<uint8_t>((i * 97 + i / 7 * 31) % 256);
    return pixels;
  }

  OffscreenContext context;
  GLuint texture = 0;
};

TEST_F(GlTextureTest, EveryLevelHoldsTheChainMadeOnTheCpu) {
  for (const int channels : {1, 4}) {
    const int width = 13, height = 7;
    const std::vector<uint8_t> pixels = Pattern(width, height, channels);
    Bind();
    gl::UploadMipmapped(width, height, channels, pixels.data());
    EXPECT_EQ(Level(0, width, height, channels), pixels) << channels << " channel(s)";
    ExpectLevelsBelow(pixels, width, height, channels);
  }
}

// The pictures stay what they were when GL made the chain itself: llvmpipe filters 8-bit
// levels exactly so. Other drivers round in their own ways, which the check leaves to them.
TEST_F(GlTextureTest, TheChainIsTheOneLlvmpipeWouldGenerate) {
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (renderer == nullptr || std::strstr(renderer, "llvmpipe") == nullptr)
    GTEST_SKIP() << "not llvmpipe: " << (renderer != nullptr ? renderer : "?");
  for (const int channels : {1, 4}) {
    const int width = 37, height = 10;
    const std::vector<uint8_t> pixels = Pattern(width, height, channels);
    Bind();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, channels == 1 ? GL_R8 : GL_RGBA8, width, height, 0,
                 channels == 1 ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    ExpectLevelsBelow(pixels, width, height, channels);
  }
}

}  // namespace
}  // namespace sr::test
