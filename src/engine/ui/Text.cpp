/*
 * Turns a label's string into placed glyphs and then quads, laying it out again only when an input
 * has changed. Parsing goes through the virtual Items and pictures come from the virtual Sprites,
 * so RichText swaps both while layout and drawing stay shared. CurrentLayout owns the cache that
 * Layout and PopulateMesh read, and OnEnterScene reserves its room beforehand.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <utility>

#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/ui/Font.h"
#include "engine/ui/SpriteSet.h"

namespace sr {

void Text::Describe(TypeBuilder<Text>& type) {
  DescribeText(type);
}

std::shared_ptr<const Font> Text::GetFont() const {
  return FontLibrary::Get(bold);
}

TextStyle Text::Style() const {
  TextStyle style;
  style.fontSize = fontSize;
  style.alignment = alignment;
  style.verticalAlignment = verticalAlignment;
  style.wrap = wrap;
  style.lineSpacing = lineSpacing;
  return style;
}

void Text::Items(std::vector<TextItem>& out) const {
  ParsePlainText(text, out);
}

// Const, yet it refills the mutable cache. The returned reference is to the cache itself, so a
// later call may change what it shows.
const TextLayout& Text::CurrentLayout() const {
  const auto font = GetFont();
  const RectTransform* rect = GetComponent<RectTransform>();
  if (font == nullptr || rect == nullptr) {
    // Marked invalid so that the label is laid out as soon as a font and a rect are there.
    cache.valid = false;
    cache.layout = TextLayout{};
    return cache.layout;
  }
  const auto sprites = Sprites();
  const UiRect box = rect->Rect();
  const TextStyle style = Style();
  // Font and sprite set are compared by address only; the cache does not own them and never reads
  // through these pointers.
  if (cache.valid && cache.text == text && cache.style == style && cache.rect.min == box.min &&
      cache.rect.size == box.size && cache.font == font.get() && cache.sprites == sprites.get())
    return cache.layout;
  cache.text = text;
  cache.style = style;
  cache.rect = box;
  cache.font = font.get();
  cache.sprites = sprites.get();
  cache.valid = true;
  Items(cache.items);
  LayOutText(*font, cache.items, box, style, sprites.get(), cache.layout);
  return cache.layout;
}

void Text::OnEnterScene() {
  // Its own text or a short replacement (a count, a title) without growing.
  constexpr size_t kAtLeast = 24;
  // Each item takes at least one byte of text, so text.size() bounds both items and glyphs. "OK"
  // still reserves 24.
  const size_t room = std::max(text.size(), kAtLeast);
  cache.items.reserve(room);
  cache.layout.glyphs.reserve(room);
  cache.layout.lineWidths.reserve(4);
  cache.layout.baselines.reserve(4);
  cache.text.reserve(room);
}

TextLayout Text::Layout() const {
  return CurrentLayout();
}

float Text::PreferredWidth() const {
  const auto font = GetFont();
  if (font == nullptr) return 0.0f;
  const auto sprites = Sprites();
  // Borrows the cache's working list. The cached layout stays valid, because a cache hit returns
  // `layout` without reading `items`.
  Items(cache.items);
  return MeasureText(*font, cache.items, Style(), sprites.get());
}

void Text::ListTextures(std::vector<std::shared_ptr<const UiTexture>>& out) const {
  if (const auto font = GetFont()) out.push_back(font->Atlas());
  if (const auto sprites = Sprites()) out.push_back(sprites->Texture());
}

void Text::PopulateMesh(UiMeshBuilder& builder) const {
  const auto font = GetFont();
  if (font == nullptr || text.empty()) return;
  const auto sprites = Sprites();
  if (outlineColor.a > 0.0f && outlineWidth > 0.0f) {
    // Eight offset copies under the glyphs: a rim that keeps light text readable on light
    // ground. All of them first, so no glyph's rim covers its neighbour.
    const Color rim{outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a * color.a};
    // 0.7071 is about 1/√2, which puts the diagonal copies at the same distance as the straight
    // ones: width 2 gives (1.41, 1.41).
    const float d = outlineWidth, e = outlineWidth * 0.7071f;
    const Vec2 offsets[] = {{d, 0}, {-d, 0}, {0, d}, {0, -d}, {e, e}, {-e, e}, {e, -e}, {-e, -e}};
    for (const PlacedGlyph& glyph : CurrentLayout().glyphs) {
      if (glyph.sprite >= 0) continue;
      for (const Vec2 offset : offsets)
        builder.AddQuad({glyph.rect.min + offset, glyph.rect.size}, glyph.uvMin, glyph.uvMax, rim,
                        font->Atlas());
    }
  }
  for (const PlacedGlyph& glyph : CurrentLayout().glyphs) {
    if (glyph.sprite >= 0) {
      // Sprites keep their own colours; only the label's alpha fades them.
      builder.AddQuad(glyph.rect, glyph.uvMin, glyph.uvMax, Color{1, 1, 1, color.a},
                      sprites->Texture());
    } else {
      builder.AddQuad(glyph.rect, glyph.uvMin, glyph.uvMax, color, font->Atlas());
    }
  }
}

void RichText::Describe(TypeBuilder<RichText>& type) {
  DescribeText(type);
  type.Field("spriteSet", &RichText::spriteSet);
}

// No cache reset is needed: CurrentLayout sees the new set's address and lays the label out again.
void RichText::SetSpriteSet(std::shared_ptr<const SpriteSet> set) {
  replacement = std::move(set);
}

void RichText::Items(std::vector<TextItem>& out) const {
  ParseRichText(text, out);
}

void RichText::OnEnterScene() {
  Text::OnEnterScene();
  // Called for its side effect of filling `loaded`; with a replacement set it loads nothing.
  Sprites();
}

std::shared_ptr<const SpriteSet> RichText::Sprites() const {
  if (replacement != nullptr) return replacement;
  if (spriteSet.empty()) return nullptr;
  // Asks again when `spriteSet` was renamed. A set that failed leaves `loaded` null, so each call
  // goes back to SpriteSets::Get, which answers from its map.
  if (loaded == nullptr || loaded->Name() != spriteSet) loaded = SpriteSets::Get(spriteSet);
  return loaded;
}

}  // namespace sr
