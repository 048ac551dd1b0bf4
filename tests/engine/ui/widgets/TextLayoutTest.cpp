/*
 * Checks the two stages that turn a string into placed glyphs, then the sprite sets that tags
 * refer to. The parsing tests compare the item lists that ParseRichText and ParsePlainText return.
 * The layout tests send parsed items through LayOutText with the UI font the fixture loads, and
 * judge the result by edges, baselines and line widths within tolerances, so that they do not
 * depend on exact font metrics. The final test builds sprite sets from JSON recipes and looks at
 * their indices, pixels, sizes and error text.
 */
#include "engine/ui/TextLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/ui/Font.h"
#include "engine/ui/SpriteSet.h"

namespace sr::test {
namespace {

using Kind = TextItem::Kind;

// The -1 fills the sprite slot of an item that is not a sprite; the Break item in the table below
// carries it too.
TextItem Char(char c) {
  return {Kind::Char, static_cast<char32_t>(c), -1};
}
TextItem Tag(int n) {
  return {Kind::Sprite, 0, n};
}

struct ParseCase {
  const char* text;
  std::vector<TextItem> items;
};

class RichTextParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RichTextParse, TagsBecomeSpritesAndMalformedTagsStayText) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(ParseRichText(c.text), c.items) << c.text;
}

// A malformed tag keeps all its characters, the '<' included, so "<sprite=>" gives nine items. In
// "<<sprite=2>" the first '<' stays text and parsing picks up again at the second. The last row
// holds three bytes: the first two form one UTF-8 character outside ASCII and become a single '?',
// so two items come out.
INSTANTIATE_TEST_SUITE_P(
    Table, RichTextParse,
    ::testing::Values(ParseCase{"<sprite=3>", {Tag(3)}},
                      ParseCase{"a<sprite=12>b", {Char('a'), Tag(12), Char('b')}},
                      ParseCase{"<sprite=0><sprite=5>", {Tag(0), Tag(5)}},
                      ParseCase{"<sprite=>",
                                {Char('<'), Char('s'), Char('p'), Char('r'), Char('i'), Char('t'),
                                 Char('e'), Char('='), Char('>')}},
                      ParseCase{"<sprite=x>",
                                {Char('<'), Char('s'), Char('p'), Char('r'), Char('i'), Char('t'),
                                 Char('e'), Char('='), Char('x'), Char('>')}},
                      ParseCase{"<sprite=1",
                                {Char('<'), Char('s'), Char('p'), Char('r'), Char('i'), Char('t'),
                                 Char('e'), Char('='), Char('1')}},
                      ParseCase{"<<sprite=2>", {Char('<'), Tag(2)}},
                      ParseCase{"x\ny", {Char('x'), {Kind::Break, 0, -1}, Char('y')}},
                      ParseCase{"\xC3\xA9!", {Char('?'), Char('!')}}));

// The tag is ten characters long and each becomes its own item; read as rich text it would be one
// sprite.
TEST(PlainText, KeepsTagsAsText) {
  EXPECT_EQ(ParsePlainText("<sprite=1>").size(), 10u);
}

class TextLayoutTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so Lay never dereferences a null
  // font.
  void SetUp() override {
    font = FontLibrary::Get(false);
    ASSERT_NE(font, nullptr) << "the UI font must load (fonts-dejavu-core)";
  }
  TextLayout Lay(const std::string& text, UiRect area, TextStyle style,
                 const SpriteSet* sprites = nullptr) {
    return LayOutText(*font, ParseRichText(text), area, style, sprites);
  }
  static float MinX(const TextLayout& l) {
    // The starting value lies far beyond any real coordinate, so the first glyph replaces it. A
    // layout without glyphs returns it unchanged, and a comparison with the box then fails.
    float v = 1e9f;
    for (const auto& g : l.glyphs)
      v = std::min(v, g.rect.min.x);
    return v;
  }
  static float MaxX(const TextLayout& l) {
    float v = -1e9f;
    for (const auto& g : l.glyphs)
      v = std::max(v, g.rect.Max().x);
    return v;
  }
  static float MinY(const TextLayout& l) {
    float v = 1e9f;
    for (const auto& g : l.glyphs)
      v = std::min(v, g.rect.min.y);
    return v;
  }
  static float MaxY(const TextLayout& l) {
    float v = -1e9f;
    for (const auto& g : l.glyphs)
      v = std::max(v, g.rect.Max().y);
    return v;
  }
  std::shared_ptr<const Font> font;
  // Given as corner and size: x runs from -300 to 300, y from -100 to 100, and the centre is (0,
  // 0).
  const UiRect box{Vec2(-300.0f, -100.0f), Vec2(600.0f, 200.0f)};
};

TEST_F(TextLayoutTest, HorizontalAlignmentPlacesTheLine) {
  TextStyle style;
  style.fontSize = 40.0f;
  style.alignment = TextAlign::Left;
  const TextLayout left = Lay("HELLO", box, style);
  style.alignment = TextAlign::Center;
  const TextLayout centre = Lay("HELLO", box, style);
  style.alignment = TextAlign::Right;
  const TextLayout right = Lay("HELLO", box, style);
  ASSERT_EQ(left.glyphs.size(), 5u);
  EXPECT_NEAR(MinX(left), box.min.x, 6.0f);
  // Together with the line above, this lets the first glyph start 0 to 6 units inside the edge,
  // which leaves room for the blank margin that belongs to the glyph itself.
  EXPECT_GE(MinX(left), box.min.x);
  EXPECT_NEAR(MaxX(right), box.Max().x, 6.0f);
  EXPECT_LE(MaxX(right), box.Max().x + 0.01f);
  EXPECT_NEAR((MinX(centre) + MaxX(centre)) * 0.5f, box.Center().x, 4.0f);
  EXPECT_NEAR(left.lineWidths[0], right.lineWidths[0], 1e-4f);
}

TEST_F(TextLayoutTest, VerticalAlignmentPlacesTheBlock) {
  TextStyle style;
  style.fontSize = 40.0f;
  style.verticalAlignment = TextVerticalAlign::Top;
  const TextLayout top = Lay("H", box, style);
  style.verticalAlignment = TextVerticalAlign::Middle;
  const TextLayout middle = Lay("H", box, style);
  style.verticalAlignment = TextVerticalAlign::Bottom;
  const TextLayout bottom = Lay("H", box, style);
  EXPECT_LE(MaxY(top), box.Max().y);
  // Y grows upwards here, so Top means close to Max().y. The gap above the glyph has to be smaller
  // than one line.
  EXPECT_GT(MaxY(top), box.Max().y - top.lineHeight);
  EXPECT_GE(MinY(bottom), box.min.y);
  EXPECT_LT(MinY(bottom), box.min.y + bottom.lineHeight);
  // The three blocks have the same height, so the middle baseline lies exactly halfway between the
  // other two.
  EXPECT_NEAR(middle.baselines[0], (top.baselines[0] + bottom.baselines[0]) * 0.5f, 1e-3f);
}

TEST_F(TextLayoutTest, WrapsAtSpacesToFitTheWidth) {
  TextStyle style;
  style.fontSize = 40.0f;
  const float twoWords = MeasureText(*font, ParseRichText("aaa bbb"), style);
  const float three = MeasureText(*font, ParseRichText("aaa bbb ccc"), style);
  // Halfway between the two measured widths, two words fit and three do not, whatever the font's
  // metrics are.
  const UiRect narrow{Vec2(0.0f), Vec2((twoWords + three) * 0.5f, 400.0f)};
  const TextLayout wrapped = Lay("aaa bbb ccc", narrow, style);
  ASSERT_EQ(wrapped.lineWidths.size(), 2u);
  // The space at which the line broke does not count towards its width.
  EXPECT_NEAR(wrapped.lineWidths[0], twoWords, 1e-3f);
  for (const auto& g : wrapped.glyphs)
    EXPECT_EQ(g.line, g.character == 'c' ? 1 : 0);
  style.wrap = false;
  EXPECT_EQ(Lay("aaa bbb ccc", narrow, style).lineWidths.size(), 1u);
}

TEST_F(TextLayoutTest, BreaksAWordLongerThanTheWidth) {
  TextStyle style;
  style.fontSize = 40.0f;
  const UiRect narrow{Vec2(0.0f), Vec2(70.0f, 400.0f)};
  // Without a space to break at, the word is split between characters. The checks below make sure
  // that no line exceeds the width and that all eight letters survive.
  const TextLayout l = Lay("WWWWWWWW", narrow, style);
  EXPECT_GE(l.lineWidths.size(), 3u);
  for (float w : l.lineWidths)
    EXPECT_LE(w, 70.0f + 1e-3f);
  EXPECT_EQ(l.glyphs.size(), 8u);
}

TEST_F(TextLayoutTest, SpritesAreAsTallAsTheLineAndKeepTheirAspect) {
  std::vector<Sprite> sprites(2);
  sprites[0].size = Vec2(64.0f, 64.0f);
  sprites[1].size = Vec2(128.0f, 64.0f);
  const SpriteSet set("test", UiTexture::White(), sprites);
  TextStyle style;
  style.fontSize = 50.0f;
  // The set holds sprites 0 and 1 only, so the tag for 7 has nothing to draw. Sprite 1 is 128 by
  // 64, twice as wide as high, and so takes up two line heights across.
  const TextLayout l = Lay("<sprite=0>x<sprite=1><sprite=7>", box, style, &set);
  ASSERT_EQ(l.glyphs.size(), 3u);  // the tag of sprite 7 is skipped
  const float line = LineHeight(*font, 50.0f);
  EXPECT_EQ(l.glyphs[0].sprite, 0);
  EXPECT_NEAR(l.glyphs[0].rect.size.y, line, 1e-4f);
  EXPECT_NEAR(l.glyphs[0].rect.size.x, line, 1e-4f);
  EXPECT_EQ(l.glyphs[2].sprite, 1);
  EXPECT_NEAR(l.glyphs[2].rect.size.x, 2.0f * line, 1e-4f);
  EXPECT_LT(l.glyphs[0].rect.Max().x, l.glyphs[1].rect.min.x + 1e-3f);
  // Without a sprite set every tag is skipped.
  EXPECT_EQ(Lay("<sprite=0>", box, style).glyphs.size(), 0u);
}

TEST(SpriteSetRecipe, PaintsOneSpritePerGlyphAndReportsFaults) {
  std::string error;
  auto set = SpriteSet::FromJson("d", R"({"cell": 32, "glyphs": "012",
      "style": {"shape": "circle", "fill": [1, 0.8, 0]},
      "sprites": [{"name": "coin", "glyph": ""}]})",
                                 error);
  ASSERT_NE(set, nullptr) << error;
  // The three characters of "glyphs" take indices 0 to 2 and the named sprite follows at 3.
  EXPECT_EQ(set->Count(), 4);
  EXPECT_EQ(set->Find("1"), 1);
  EXPECT_EQ(set->Find("coin"), 3);
  // The middle of a circle cell is the fill colour, a corner is clear.
  const auto& px = set->Texture()->Pixels();
  const int w = set->Texture()->Width();
  // Row 48, column 48 is the middle of a 32 pixel cell that starts at (32, 32). Each pixel takes
  // four bytes, with alpha in the last.
  const size_t corner = 0, middle = (static_cast<size_t>(48 * w) + 48) * 4;  // coin: cell (1, 1)
  EXPECT_EQ(px[corner + 3], 0);
  EXPECT_EQ(px[middle + 0], 255);
  EXPECT_EQ(px[middle + 3], 255);
  auto narrow =
      SpriteSet::FromJson("n", R"({"cell": 32, "glyphs": "1", "style": {"width": 0.5}})", error);
  ASSERT_NE(narrow, nullptr) << error;
  EXPECT_EQ(narrow->Get(0)->size, Vec2(16.0f, 32.0f));
  // A sprite 16 wide, centred in a 32 pixel cell, leaves 8 on either side; the further half pixel
  // moves the edge to the middle of its first texel.
  EXPECT_NEAR(narrow->Get(0)->uvMin.x, 8.5f / 32.0f, 1e-6f);
  // One call has to report all three faults, the cell size, the fill and the missing name, so
  // reading goes on past the first one.
  EXPECT_EQ(SpriteSet::FromJson("b", R"({"cell": 4, "sprites": [{"fill": 3}]})", error), nullptr);
  EXPECT_NE(error.find("cell"), std::string::npos) << error;
  EXPECT_NE(error.find("sprites[0].fill"), std::string::npos) << error;
  EXPECT_NE(error.find("sprites[0].name"), std::string::npos) << error;
}

}  // namespace
}  // namespace sr::test
