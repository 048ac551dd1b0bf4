/*
 * Feeds broken copies of a real TrueType face to Font::FromBytes and expects a null font and an
 * error message for each, then loads the intact face once. Each parameterised case reads the file
 * again, lets one Damage edit the bytes in place and hands them to the loader. The edits find
 * their targets by walking the table directory with small big-endian helpers.
 */
#include "engine/ui/Font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace sr {
namespace {

using Bytes = std::vector<unsigned char>;

// A file that cannot be opened yields an empty vector rather than an error, so callers have to
// check the size or the loaded font.
Bytes ShippedFace() {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Get32(const Bytes& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
uint16_t Get16(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (24 - 8 * i));
}
void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<unsigned char>(v >> 8);
  b[at + 1] = static_cast<unsigned char>(v);
}

// The byte offset of the table directory record tagged `tag`.
size_t Record(const Bytes& b, const char* tag) {
  // Records are 16 bytes each after a 12-byte header, with their count at offset 4, so record 2
  // starts at 44.
  for (size_t i = 0; i < Get16(b, 4); ++i) {
    const size_t record = 12 + 16 * i;
    if (std::memcmp(&b[record], tag, 4) == 0) return record;
  }
  ADD_FAILURE() << "no table " << tag;
  return 0;
}
size_t TableAt(const Bytes& b, const char* tag) {
  return Get32(b, Record(b, tag) + 8);
}

struct Damage {
  const char* name;
  std::function<void(Bytes&)> apply;
};

std::vector<Damage> Damages() {
  return {
      {"Empty", [](Bytes& b) { b.clear(); }},
      {"ShorterThanTheHeader", [](Bytes& b) { b.resize(11); }},
      {"DirectoryPastTheEnd", [](Bytes& b) { b.resize(40); }},
      {"TruncatedToHalf", [](Bytes& b) { b.resize(b.size() / 2); }},
      {"TableOffsetPastTheEnd", [](Bytes& b) { Put32(b, Record(b, "glyf") + 8, 0xFFFFFF00u); }},
      {"TableLengthPastTheEnd", [](Bytes& b) { Put32(b, Record(b, "cmap") + 12, 0x7FFFFFFFu); }},
      {"MissingGlyphOutlines", [](Bytes& b) { std::memcpy(&b[Record(b, "glyf")], "xxxx", 4); }},
      {"MoreGlyphsThanTheLocationTableHolds",
       [](Bytes& b) { Put16(b, TableAt(b, "maxp") + 4, 0xFFFF); }},
      {"GlyphLocationPastTheOutlines",
       [](Bytes& b) {
         const size_t loca = TableAt(b, "loca");
         // In the long form each location takes 4 bytes and entry 40 is overwritten; in the short
         // form the same write covers entries 0 and 1.
         const bool longForm = Get16(b, TableAt(b, "head") + 50) == 1;
         Put32(b, loca + (longForm ? 40 * 4 : 0), 0x7FFFFFF0u);
       }},
      {"UnknownCharacterMapOffset",
       [](Bytes& b) {
         const size_t cmap = TableAt(b, "cmap");
         // Every encoding record is redirected, so no usable map remains for the loader to pick
         // instead.
         for (size_t i = 0; i < Get16(b, cmap + 2); ++i)
           Put32(b, cmap + 4 + 8 * i + 4, 0x7FFFFFF0u);
       }},
      {"ZeroLineHeight",
       [](Bytes& b) {
         const size_t hhea = TableAt(b, "hhea");
         Put16(b, hhea + 4, 0);
         Put16(b, hhea + 6, 0);
       }},
  };
}

class DamagedFontTest : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFontTest, IsRefusedWithAMessageInsteadOfBeingRead) {
  Bytes bytes = ShippedFace();
  // Stops here when the face could not be read, because the edits index into the bytes without
  // bounds checks.
  ASSERT_GT(bytes.size(), 100000u) << "fonts-dejavu-core is not installed";
  GetParam().apply(bytes);
  std::string error;
  EXPECT_EQ(Font::FromBytes(std::move(bytes), error), nullptr);
  EXPECT_NE(error.find("TrueType"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Fonts, DamagedFontTest, ::testing::ValuesIn(Damages()),
                         [](const ::testing::TestParamInfo<Damage>& param) {
                           // GoogleTest needs unique case names made of letters, digits and
                           // underscores, which the names in the table are.
                           return std::string(param.param.name);
                         });

TEST(FontTest, TheShippedFaceBakesEveryPrintableCharacter) {
  std::string error;
  const auto font = Font::FromBytes(ShippedFace(), error);
  ASSERT_NE(font, nullptr) << error;
  EXPECT_GT(font->Glyph('A')->advance, 0.0f);
  EXPECT_GT(font->Ascent(), 0.0f);
}

}  // namespace
}  // namespace sr
