#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/DataError.h"
#include "engine/math/Math.h"
#include "engine/ui/UiTexture.h"

namespace sr {

/// One baked glyph. Lengths are atlas pixels at Font::kBakePixelHeight; y grows downwards, as in
/// the atlas.
struct GlyphInfo {
  Vec2 uvMin{0.0f};   ///< top-left of the glyph in the atlas, 0..1
  Vec2 uvMax{0.0f};   ///< bottom-right
  Vec2 offset{0.0f};  ///< from the pen on the baseline to the quad's top-left corner
  Vec2 size{0.0f};    ///< quad size
  float advance = 0;  ///< pen movement after the glyph
};

/// A TrueType font with printable ASCII (32–126) baked into one single-channel atlas. Other
/// characters have no glyph; layout draws them as '?'.
class Font {
 public:
  static constexpr float kBakePixelHeight = 64.0f;  ///< ascent to descent in the atlas, pixels
  static constexpr int kFirstChar = 32;             ///< ' '
  static constexpr int kLastChar = 126;             ///< '~'

  /// Reads and bakes a .ttf file; nullptr with `error` set when it cannot.
  static std::shared_ptr<const Font> Load(const std::filesystem::path& file, std::string& error);
  /// Bakes a font from the bytes of a .ttf file; nullptr with `error` set when they are no font.
  static std::shared_ptr<const Font> FromBytes(std::vector<unsigned char> bytes,
                                               std::string& error);

  /// The glyph of `c`, or nullptr outside 32–126.
  const GlyphInfo* Glyph(char32_t c) const;
  /// Extra advance between two characters, atlas pixels (usually negative or 0).
  float Kerning(char32_t left, char32_t right) const;
  /// Baseline to the top of the tallest glyphs, atlas pixels (positive).
  float Ascent() const { return ascent; }
  /// Baseline to the bottom of the lowest glyphs, atlas pixels (negative).
  float Descent() const { return descent; }
  /// Extra space between lines, atlas pixels.
  float LineGap() const { return lineGap; }
  /// The coverage atlas.
  const std::shared_ptr<const UiTexture>& Atlas() const { return atlas; }
  /// A point of the atlas with full coverage, for solid quads that batch with text.
  Vec2 SolidUv() const { return solidUv; }

  /// Coverage of `c` drawn `pixelHeight` pixels from ascent to descent, for painting glyphs into
  /// sprites. Empty for characters without outline. `origin` is the top-left corner's offset from
  /// the pen on the baseline (y down).
  std::vector<uint8_t> Rasterise(char32_t c, float pixelHeight, int& width, int& height,
                                 Vec2& origin) const;

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

 private:
  Font();
  bool Bake(std::string& error);

  struct Info;  // stb_truetype's font info, kept out of this header
  std::unique_ptr<Info> info;
  std::vector<unsigned char> bytes;
  std::vector<GlyphInfo> glyphs;  // kFirstChar..kLastChar
  float ascent = 0, descent = 0, lineGap = 0;
  float scale = 0;  // font units to atlas pixels
  std::shared_ptr<const UiTexture> atlas;
  Vec2 solidUv{0.0f};
};

/// The UI's two faces, regular and bold. `fonts/fonts.json` under the assets folder names the
/// files: {"regular": "DejaVuSans.ttf", "bold": "DejaVuSans-Bold.ttf"} (those are also the
/// defaults when the file is absent). Each file is looked for in the running assets folder's
/// `fonts/`, then the shipped assets' `fonts/`, then Debian's fonts-dejavu-core folder
/// (/usr/share/fonts/truetype/dejavu), so no font file needs to live in the repository. The
/// choice is made once per app run; baked faces are shared by every run that uses the same file.
/// A font that cannot be found or read is reported once; text in it then draws nothing.
class FontLibrary {
 public:
  /// The regular or bold face; nullptr when it cannot be loaded.
  static std::shared_ptr<const Font> Get(bool bold);
  /// Reads the faces that `<assetsDir>/fonts/fonts.json` names (in that folder's fonts/, then
  /// the system's), as a run would; every face that is missing or cannot be baked, by its key.
  static std::vector<DataError> CheckAll(const std::filesystem::path& assetsDir);
  /// Where `file` was found, or an empty path.
  static std::filesystem::path Resolve(const std::string& file);
  /// Starts baking the running assets' regular and bold faces, each on a thread of its own, so
  /// that Get finds them baked (the desktop starts it while its GL driver loads), their atlases'
  /// mipmap levels made too. Only where the platform has threads.
  static void BakeAhead();
  /// The file of the running assets' regular or bold face, as Get would find it; empty when
  /// none is found. On the main thread, like Get.
  static std::filesystem::path FaceFilePath(bool bold);
  /// The face baked from `file`, baking it once per process; nullptr when it cannot be baked
  /// (not reported: Get reports it). Any thread may ask.
  static std::shared_ptr<const Font> Baked(const std::filesystem::path& file);

 private:
  static std::shared_ptr<const Font> Load(bool bold);
};

}  // namespace sr
