#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/data/FieldCodecFwd.h"
#include "engine/math/Math.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiMesh.h"

namespace sr {

class Font;
class SpriteSet;

/// A text label drawn inside its RectTransform with the UI font (FontLibrary), aligned and
/// wrapped to the rect. Needs a RectTransform on its object.
class Text : public Graphic, public IUiDrawable {
 public:
  std::string text;                         ///< what is shown; '\n' breaks lines
  float fontSize = 36.0f;                   ///< canvas units, ascent to descent
  Color color;                              ///< default opaque white
  TextAlign alignment = TextAlign::Center;  ///< across the rect
  TextVerticalAlign verticalAlignment = TextVerticalAlign::Middle;  ///< up and down the rect
  bool bold = false;                                                ///< the bold face
  bool wrap = true;                ///< break lines to fit the rect's width
  float lineSpacing = 1.0f;        ///< factor on the font's line height
  Color outlineColor{0, 0, 0, 0};  ///< drawn around every glyph; alpha 0 (default): no outline
  float outlineWidth = 0.0f;       ///< canvas units the outline reaches past the glyphs

  static void Describe(TypeBuilder<Text>& type);
  /// Registers the fields of every label; derived labels call it from their Describe.
  template <class T>
  static void DescribeText(TypeBuilder<T>& type) {
    DescribeGraphic(type);
    type.Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("color", &Text::color)
        .Field("alignment", &Text::alignment)
        .Field("verticalAlignment", &Text::verticalAlignment)
        .Field("bold", &Text::bold)
        .Field("wrap", &Text::wrap)
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("outlineColor", &Text::outlineColor)
        .Field("outlineWidth", &Text::outlineWidth);
  }

  /// The face in use; nullptr when no font could be loaded.
  std::shared_ptr<const Font> GetFont() const;
  /// The text laid out in the rect as it is now (empty without a font or a rect).
  TextLayout Layout() const;
  /// The width the text needs on one line per '\n', canvas units.
  float PreferredWidth() const;

  void PopulateMesh(UiMeshBuilder& builder) const override;
  void ListTextures(std::vector<std::shared_ptr<const UiTexture>>& out) const override;
  /// Takes room for laying out its text, so a panel's labels first shown in play (the results)
  /// lay out without allocating.
  void OnEnterScene() override;

 protected:
  /// The items the text stands for, into `out`; rich text reads its tags here.
  virtual void Items(std::vector<TextItem>& out) const;
  /// The sprites tags draw from; none for plain text.
  virtual std::shared_ptr<const SpriteSet> Sprites() const { return nullptr; }

 private:
  // The last layout and what it was made from: a label is laid out again only when its text,
  // style, rect, face or sprites change, so a steady frame draws it without parsing or
  // allocating.
  struct LayoutCache {
    std::string text;
    TextStyle style;
    UiRect rect;
    const Font* font = nullptr;
    const SpriteSet* sprites = nullptr;
    bool valid = false;
    TextLayout layout;
    std::vector<TextItem> items;  // working list, kept for its room
  };

  TextStyle Style() const;
  /// The layout as it is now, laid out again only if something it depends on changed.
  const TextLayout& CurrentLayout() const;

  mutable LayoutCache cache;
};

/// A text label whose `<sprite=N>` tags draw sprite N of its sprite set, as tall as a line.
/// Malformed tags show as text; tags of sprites the set lacks draw nothing. The set is the
/// `spriteSet` asset until code replaces it with SetSpriteSet.
class RichText final : public Text {
 public:
  std::string spriteSet;  ///< sprite set asset the tags draw from

  static void Describe(TypeBuilder<RichText>& type);

  /// Draws tags from `set` from now on (nullptr: the `spriteSet` asset again).
  void SetSpriteSet(std::shared_ptr<const SpriteSet> set);
  /// The set the tags draw from, or nullptr.
  std::shared_ptr<const SpriteSet> GetSpriteSet() const { return Sprites(); }
  /// Loads the `spriteSet` asset, so a label first shown in play paints nothing.
  void OnEnterScene() override;

 protected:
  void Items(std::vector<TextItem>& out) const override;
  std::shared_ptr<const SpriteSet> Sprites() const override;

 private:
  std::shared_ptr<const SpriteSet> replacement;
  mutable std::shared_ptr<const SpriteSet> loaded;
};

}  // namespace sr
