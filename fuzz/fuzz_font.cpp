// Feeds bytes to the font reader as a .ttf; a face it accepts is used as text and sprites use
// it: glyphs, kerning and rasterised characters inside and outside the baked range.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto font = sr::Font::FromBytes(std::vector<unsigned char>(data, data + size), error);
  if (font == nullptr) return 0;
  for (const char32_t c : {U'A', U'g', U'?', U'\u00e9', U'\u4e2d', U'\U0001F600'}) {
    (void)font->Glyph(c);
    (void)font->Kerning(c, U'V');
    int width = 0, height = 0;
    sr::Vec2 origin(0.0f);
    (void)font->Rasterise(c, 48.0f, width, height, origin);
  }
  return 0;
}
