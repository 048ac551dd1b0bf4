#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/ui/UiTexture.h"

namespace sr {

class Font;

/// One picture of a sprite set: a rectangle of the set's texture.
struct Sprite {
  std::string name;
  Vec2 uvMin{0.0f};  ///< top-left corner in the texture, 0..1
  Vec2 uvMax{1.0f};  ///< bottom-right corner
  Vec2 size{1.0f};   ///< pixels; its aspect shapes the sprite where it is drawn
};

/// A named, ordered set of sprites on one texture: the digit themes of rich text labels, icons
/// for images. Indices are what `<sprite=N>` tags name.
///
/// Sets are data: `sprites/<name>.json` under the assets folder is a recipe the set is painted
/// from at load (no image files):
///   {"cell": 128,                         // pixels per sprite cell, 16..512
///    "style": {...},                      // defaults for every sprite below
///    "glyphs": "0123456789",              // one sprite per character, named after it
///    "sprites": [{"name": "coin", ...}]}  // further sprites, after the glyph ones
/// A style: "shape" ("none", "circle", "rounded"), "fill" colour, "outline" colour,
/// "outlineWidth" (fraction of the cell), "radius" (rounded: fraction of the cell), "ring"
/// colour with "ringInset" and "ringWidth" (fractions; an inner circle line), "glyph" (a
/// character drawn in the middle), "glyphColor", "glyphOutline" colour, "glyphOutlineWidth"
/// (fraction), "glyphSize" (fraction of the cell, ascent to descent), "bold", "width" (the
/// sprite's share of the cell's width, centred: narrower digits sit closer together).
class SpriteSet {
 public:
  /// A set from ready pixels (tests, code-made sets).
  SpriteSet(std::string name, std::shared_ptr<const UiTexture> texture,
            std::vector<Sprite> sprites);

  /// The faces glyphs are painted in; null ones paint no glyph.
  struct Faces {
    std::shared_ptr<const Font> regular, bold;
  };
  /// Paints a set from its JSON recipe; nullptr with every fault in `error` when it is broken.
  /// Glyphs are painted in `faces`, or without them in the run's own (FontLibrary::Get, which
  /// only the main thread may ask).
  static std::shared_ptr<const SpriteSet> FromJson(const std::string& name, std::string_view json,
                                                   std::string& error,
                                                   const Faces* faces = nullptr);

  const std::string& Name() const { return name; }
  int Count() const { return static_cast<int>(sprites.size()); }
  /// Sprite `index`, or nullptr outside 0..Count()-1.
  const Sprite* Get(int index) const;
  /// The index of the sprite called `spriteName`, or -1.
  int Find(std::string_view spriteName) const;
  const std::shared_ptr<const UiTexture>& Texture() const { return texture; }

 private:
  std::string name;
  std::shared_ptr<const UiTexture> texture;
  std::vector<Sprite> sprites;
};

/// Finds sprite sets by name in the running assets' `sprites/` folder and keeps each for the
/// app run. A set that is missing or broken is reported once per run and stays missing.
class SpriteSets {
 public:
  /// The set called `name`, or nullptr.
  static std::shared_ptr<const SpriteSet> Get(const std::string& name);
  /// Makes `set` findable under its name for this run (replacing any loaded one).
  static void Add(std::shared_ptr<const SpriteSet> set);
  /// Starts reading and painting every set in `<assetsDir>/sprites`, each on a thread of its
  /// own, so that the sets a scene asks for later are painted by then, their textures' mipmap
  /// levels made too (the desktop starts it while its GL driver loads). Get takes a set painted
  /// ahead only while its file reads the same. Only where the platform has threads.
  static void PaintAhead(const std::filesystem::path& assetsDir);
};

}  // namespace sr
