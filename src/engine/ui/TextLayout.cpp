/*
 * Parses label text into items and places them as rectangles in a box whose y axis points up.
 * LayOutText and MeasureText share their first steps: scale the font's metrics, find one advance
 * per item, and split the items into lines. Measuring then takes the widest line, while layout
 * walks a pen along each line. Both write to the same static working lists, so their calls must
 * not overlap.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <utility>

#include "engine/ui/Font.h"
#include "engine/ui/SpriteSet.h"

namespace sr {
namespace {

// Appends the items of plain text; returns nothing, consumes all of `text`.
void AppendPlain(std::string_view text, std::vector<TextItem>& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast makes bytes from 0x80 up compare as 128..255 even where char is signed.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      out.push_back({TextItem::Kind::Break, 0, -1});
    } else if (byte == '\t') {
      out.push_back({TextItem::Kind::Char, U' ', -1});
    } else if (byte >= 0x80) {
      // One '?' per UTF-8 sequence: skip its continuation bytes.
      while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
        ++i;
      out.push_back({TextItem::Kind::Char, U'?', -1});
    } else if (byte >= 0x20 && byte != 0x7F) {
      // Other control characters match no branch and vanish, so "\r\n" makes a single break.
      out.push_back({TextItem::Kind::Char, static_cast<char32_t>(byte), -1});
    }
  }
}

// A sprite tag at the start of `text`: its length and index, or 0.
size_t MatchSpriteTag(std::string_view text, int& index) {
  constexpr std::string_view kOpen = "<sprite=";
  if (text.substr(0, kOpen.size()) != kOpen) return 0;
  size_t end = kOpen.size();
  long long value = 0;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
    // The cap stops a long run of digits from overflowing and keeps the value within int.
    value = std::min<long long>(value * 10 + (text[end] - '0'), 1 << 30);
    ++end;
  }
  // Needs at least one digit and a closing '>', so "<sprite=>" and "<sprite=-1>" return 0 and show
  // as text.
  if (end == kOpen.size() || end >= text.size() || text[end] != '>') return 0;
  index = static_cast<int>(value);
  // "<sprite=12>" gives index 12 and length 8 + 2 + 1 = 11.
  return end + 1;
}

struct Metrics {
  float scale;    // canvas units per atlas pixel
  float ascent;   // canvas units
  float descent;  // negative
  float lineHeight;
  float padding;  // half the space between lines above the ascent and below the descent
};

// Example: ascent 30, descent -10, no line gap, fontSize 20 and lineSpacing 1.5 give scale 0.5,
// ascent 15, descent -5, lineHeight 30 and padding 5. Spacing below 1 can make the padding
// negative, which moves lines into each other.
Metrics MetricsOf(const Font& font, const TextStyle& style) {
  Metrics m{};
  const float span = font.Ascent() - font.Descent();
  m.scale = span > 0.0f ? style.fontSize / span : 0.0f;
  m.ascent = font.Ascent() * m.scale;
  m.descent = font.Descent() * m.scale;
  m.lineHeight = LineHeight(font, style.fontSize) * style.lineSpacing;
  m.padding = (m.lineHeight - (m.ascent - m.descent)) * 0.5f;
  return m;
}

// Null also for an index the set lacks; such a tag then has no width and draws nothing.
const Sprite* SpriteOf(const TextItem& item, const SpriteSet* sprites) {
  return item.kind == TextItem::Kind::Sprite && sprites != nullptr ? sprites->Get(item.sprite)
                                                                   : nullptr;
}

bool IsSpace(const TextItem& item) {
  return item.kind == TextItem::Kind::Char && item.character == U' ';
}

// The advance of each item; kerning goes with the right-hand character.
void Advances(const Font& font, const std::vector<TextItem>& items, const Metrics& m,
              const SpriteSet* sprites, std::vector<float>& advances) {
  advances.assign(items.size(), 0.0f);
  // 0 means there is no left neighbour to kern with: at the start, and after a break or a sprite.
  char32_t previous = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const TextItem& item = items[i];
    if (item.kind == TextItem::Kind::Char) {
      const GlyphInfo* glyph = font.Glyph(item.character);
      if (glyph == nullptr) glyph = font.Glyph(U'?');
      float advance = glyph->advance;
      if (previous != 0) advance += font.Kerning(previous, item.character);
      advances[i] = advance * m.scale;
      previous = item.character;
      continue;
    }
    previous = 0;
    if (const Sprite* sprite = SpriteOf(item, sprites)) {
      // Scaled to the line's height with its aspect kept: a 76.8 by 128 sprite on a line of 40
      // advances 24.
      advances[i] = sprite->size.y > 0.0f ? m.lineHeight * sprite->size.x / sprite->size.y : 0.0f;
    }
  }
}

using Line = std::pair<size_t, size_t>;  // item range [first, last)

// Greedy: fills a line until an item would pass `width`, then breaks at the last space. It yields
// at least one line, [0, 0) for no items. The item that causes a break is in neither line.
void BreakLines(const std::vector<TextItem>& items, const std::vector<float>& advances, float width,
                bool wrap, std::vector<Line>& lines) {
  lines.clear();
  size_t start = 0;
  size_t lastSpace = std::string_view::npos;
  float used = 0.0f;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind == TextItem::Kind::Break) {
      lines.emplace_back(start, i);
      start = i + 1;
      used = 0.0f;
      lastSpace = std::string_view::npos;
      continue;
    }
    // A space may hang past the edge; it is dropped at the break anyway.
    if (wrap && i > start && !IsSpace(items[i]) && used + advances[i] > width + 1e-3f) {
      if (lastSpace != std::string_view::npos) {
        lines.emplace_back(start, lastSpace);
        start = lastSpace + 1;
      } else {
        // A word wider than the line has no space to break at, so it is cut before this item.
        lines.emplace_back(start, i);
        start = i;
      }
      used = 0.0f;
      // Recounts the items that moved to the new line. With advances of 10 and width 50, "abc
      // defg" overflows at 'e': the first line is [0, 3), start becomes 4 and used restarts at 10
      // for the 'd'.
      for (size_t k = start; k < i; ++k)
        used += advances[k];
      lastSpace = std::string_view::npos;
    }
    if (IsSpace(items[i])) lastSpace = i;
    used += advances[i];
  }
  // Added even when empty, so text ending in '\n' has an empty last line.
  lines.emplace_back(start, items.size());
}

// Working lists of a layout, kept between calls (the engine lays out on one thread).
struct Scratch {
  std::vector<float> advances;
  std::vector<Line> lines;
};

// What a caller holds from here is overwritten by the next layout or measurement.
Scratch& LayoutScratch() {
  static Scratch scratch;
  return scratch;
}

float LineWidth(const std::vector<TextItem>& items, const std::vector<float>& advances, Line line) {
  // Trailing spaces do not count, so centred and right-aligned lines go by what is visible. A line
  // of spaces has width 0.
  size_t last = line.second;
  while (last > line.first && IsSpace(items[last - 1]))
    --last;
  float width = 0.0f;
  for (size_t i = line.first; i < last; ++i)
    width += advances[i];
  return width;
}

}  // namespace

std::vector<TextItem> ParsePlainText(std::string_view text) {
  std::vector<TextItem> items;
  ParsePlainText(text, items);
  return items;
}

std::vector<TextItem> ParseRichText(std::string_view text) {
  std::vector<TextItem> items;
  ParseRichText(text, items);
  return items;
}

void ParsePlainText(std::string_view text, std::vector<TextItem>& items) {
  items.clear();
  AppendPlain(text, items);
}

void ParseRichText(std::string_view text, std::vector<TextItem>& items) {
  items.clear();
  size_t plainStart = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '<') continue;
    int index = 0;
    const size_t length = MatchSpriteTag(text.substr(i), index);
    // A '<' that opens no valid tag stays in the pending plain run and is shown.
    if (length == 0) continue;
    AppendPlain(text.substr(plainStart, i - plainStart), items);
    items.push_back({TextItem::Kind::Sprite, 0, index});
    // Stops on the tag's last byte, as the loop adds one more. In "a<sprite=2>b" the tag is 10
    // long, so i goes from 1 to 10 and plainStart to 11.
    i += length - 1;
    plainStart = i + 1;
  }
  AppendPlain(text.substr(plainStart), items);
}

// Without the style's lineSpacing, which MetricsOf applies. Ascent 30, descent -10, gap 4 and size
// 20 give 20 * 44 / 40 = 22.
float LineHeight(const Font& font, float fontSize) {
  const float span = font.Ascent() - font.Descent();
  return span > 0.0f ? fontSize * (span + font.LineGap()) / span : 0.0f;
}

float MeasureText(const Font& font, const std::vector<TextItem>& items, const TextStyle& style,
                  const SpriteSet* sprites) {
  const Metrics m = MetricsOf(font, style);
  Scratch& scratch = LayoutScratch();
  Advances(font, items, m, sprites, scratch.advances);
  // With wrapping off the width of 0 is not looked at, and only breaks end lines.
  BreakLines(items, scratch.advances, 0.0f, false, scratch.lines);
  float widest = 0.0f;
  for (const Line& line : scratch.lines)
    widest = std::max(widest, LineWidth(items, scratch.advances, line));
  return widest;
}

TextLayout LayOutText(const Font& font, const std::vector<TextItem>& items, const UiRect& box,
                      const TextStyle& style, const SpriteSet* sprites) {
  TextLayout layout;
  LayOutText(font, items, box, style, sprites, layout);
  return layout;
}

void LayOutText(const Font& font, const std::vector<TextItem>& items, const UiRect& box,
                const TextStyle& style, const SpriteSet* sprites, TextLayout& layout) {
  // Clearing keeps the vectors' capacity, so laying out again into the same layout need not
  // allocate.
  layout.glyphs.clear();
  layout.lineWidths.clear();
  layout.baselines.clear();
  const Metrics m = MetricsOf(font, style);
  layout.lineHeight = m.lineHeight;
  layout.ascent = m.ascent;
  Scratch& scratch = LayoutScratch();
  Advances(font, items, m, sprites, scratch.advances);
  BreakLines(items, scratch.advances, box.size.x, style.wrap, scratch.lines);
  const std::vector<float>& advances = scratch.advances;
  const std::vector<Line>& lines = scratch.lines;
  const float blockHeight = m.lineHeight * static_cast<float>(lines.size());
  const Vec2 max = box.Max();
  // The top edge of the first line. Centred at y = 0, two lines of 30 make a block of 60 that
  // starts at 30; a block taller than the box sticks out equally above and below.
  float top = max.y;
  if (style.verticalAlignment == TextVerticalAlign::Middle)
    top = box.Center().y + blockHeight * 0.5f;
  else if (style.verticalAlignment == TextVerticalAlign::Bottom)
    top = box.min.y + blockHeight;
  for (size_t l = 0; l < lines.size(); ++l) {
    const float width = LineWidth(items, advances, lines[l]);
    const float lineTop = top - m.lineHeight * static_cast<float>(l);
    // With lineTop 30, padding 5 and ascent 15 the first baseline is at 10, and the next line of
    // height 30 has its own at -20.
    const float baseline = lineTop - m.padding - m.ascent;
    float pen = box.min.x;
    if (style.alignment == TextAlign::Center)
      pen = box.Center().x - width * 0.5f;
    else if (style.alignment == TextAlign::Right)
      pen = max.x - width;
    // Pushed for empty lines too, so PlacedGlyph::line indexes both lists.
    layout.lineWidths.push_back(width);
    layout.baselines.push_back(baseline);
    char32_t previous = 0;
    for (size_t i = lines[l].first; i < lines[l].second; ++i) {
      const TextItem& item = items[i];
      PlacedGlyph placed;
      placed.line = static_cast<int>(l);
      if (item.kind == TextItem::Kind::Char) {
        const GlyphInfo* glyph = font.Glyph(item.character);
        if (glyph == nullptr) glyph = font.Glyph(U'?');
        // advances[i] already contains this kerning, but the pen moves only after the glyph is
        // placed, so the glyph itself needs the shift here.
        const float kern = previous != 0 ? font.Kerning(previous, item.character) * m.scale : 0.0f;
        previous = item.character;
        // Spaces and glyphs without area place nothing, yet the pen still moves past them.
        if (item.character != U' ' && glyph->size.x > 0.0f && glyph->size.y > 0.0f) {
          const Vec2 size = glyph->size * m.scale;
          const float x = pen + kern + glyph->offset.x * m.scale;
          // The glyph offset counts downward from the baseline: offset.y = -20 at scale 0.5 puts
          // the top 10 above it. The rect starts at its bottom edge, hence the size.y taken off
          // below.
          const float glyphTop = baseline - glyph->offset.y * m.scale;
          placed.rect = UiRect{Vec2(x, glyphTop - size.y), size};
          placed.uvMin = glyph->uvMin;
          placed.uvMax = glyph->uvMax;
          placed.character = item.character;
          layout.glyphs.push_back(placed);
        }
      } else if (const Sprite* sprite = SpriteOf(item, sprites)) {
        previous = 0;
        // Fills the line's full height, not just ascent to descent; the advance was computed from
        // that height, so the aspect holds.
        placed.rect = UiRect{Vec2(pen, lineTop - m.lineHeight), Vec2(advances[i], m.lineHeight)};
        placed.uvMin = sprite->uvMin;
        placed.uvMax = sprite->uvMax;
        placed.sprite = item.sprite;
        layout.glyphs.push_back(placed);
      }
      pen += advances[i];
    }
  }
}

}  // namespace sr
