#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/ui/RectTransform.h"

namespace sr {

class Font;
class SpriteSet;

/// Where lines sit across a text's rect.
enum class TextAlign : int32_t { Left = 0, Center = 1, Right = 2 };
/// Where the block of lines sits up and down a text's rect.
enum class TextVerticalAlign : int32_t { Top = 0, Middle = 1, Bottom = 2 };

/// One thing a line holds: a character, a sprite from a rich text tag, or a line break.
struct TextItem {
  enum class Kind : uint8_t { Char, Sprite, Break };
  Kind kind = Kind::Char;
  char32_t character = 0;  ///< Char: the character ('?' for what the font cannot draw)
  int sprite = -1;         ///< Sprite: the index in the label's sprite set

  friend bool operator==(const TextItem&, const TextItem&) = default;
};

/// Splits plain text into items: '\n' breaks lines; UTF-8 sequences outside ASCII become '?'.
std::vector<TextItem> ParsePlainText(std::string_view text);
/// As ParsePlainText, and `<sprite=N>` (N: decimal digits) becomes sprite N. Anything else that
/// looks like a tag — `<sprite=>`, `<sprite=x>`, an unclosed `<sprite=1` — stays as its text.
std::vector<TextItem> ParseRichText(std::string_view text);
/// The same two into `out`, replacing what it held and reusing its room.
void ParsePlainText(std::string_view text, std::vector<TextItem>& out);
void ParseRichText(std::string_view text, std::vector<TextItem>& out);

/// How to lay out text in a rect. Lengths are canvas units.
struct TextStyle {
  float fontSize = 36.0f;  ///< ascent to descent of the face
  TextAlign alignment = TextAlign::Center;
  TextVerticalAlign verticalAlignment = TextVerticalAlign::Middle;
  bool wrap = true;          ///< break lines at spaces (or inside long words) to fit the width
  float lineSpacing = 1.0f;  ///< factor on the font's line height

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

/// One quad of laid-out text, in the rect's local space (y up).
struct PlacedGlyph {
  UiRect rect;             ///< where it is drawn
  Vec2 uvMin{0.0f};        ///< top-left texture corner (font atlas or sprite set)
  Vec2 uvMax{0.0f};        ///< bottom-right
  int sprite = -1;         ///< -1: a glyph of the font; else the sprite index
  int line = 0;            ///< which line, from the top
  char32_t character = 0;  ///< the character of a glyph
};

/// Laid-out text.
struct TextLayout {
  std::vector<PlacedGlyph> glyphs;  ///< blank characters (spaces) make none
  std::vector<float> lineWidths;    ///< each line's width without trailing spaces
  std::vector<float> baselines;     ///< each line's baseline y
  float lineHeight = 0.0f;          ///< baseline to baseline
  float ascent = 0.0f;              ///< baseline to the top of the line's glyphs
};

/// The font's line height at `fontSize` (canvas units), before lineSpacing.
float LineHeight(const Font& font, float fontSize);
/// Lays out `items` in `box`. Sprites (from `sprites`; tags of indices it lacks are skipped) are
/// as tall as the line, with their own aspect, and stand on the line's box.
TextLayout LayOutText(const Font& font, const std::vector<TextItem>& items, const UiRect& box,
                      const TextStyle& style, const SpriteSet* sprites = nullptr);
/// The same into `out`, reusing its room: a label laid out again allocates nothing once its
/// lists have grown to the longest text it has held.
void LayOutText(const Font& font, const std::vector<TextItem>& items, const UiRect& box,
                const TextStyle& style, const SpriteSet* sprites, TextLayout& out);
/// The width of the widest line of `items` laid out without wrapping.
float MeasureText(const Font& font, const std::vector<TextItem>& items, const TextStyle& style,
                  const SpriteSet* sprites = nullptr);

}  // namespace sr
