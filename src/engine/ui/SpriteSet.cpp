/*
 * Paints sprite textures on the CPU from JSON recipes and finds the finished sets by name.
 * FromJson reads styles into a list of recipes, paints each into its own square cell of one
 * texture and records the UV rectangle it takes. SpriteSets::Get asks the per-run map first, then
 * the sets painted ahead on worker threads, and paints on the calling thread if neither has the
 * set. Worker results arrive through one shared future behind a mutex, and count only if the
 * recipe file still reads the same. PaintAhead therefore helps only the Get calls that come after
 * it.
 */
#include "engine/ui/SpriteSet.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/RunStatic.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Json.h"
#include "engine/ui/DiscDilation.h"
#include "engine/ui/Font.h"

namespace sr {

SpriteSet::SpriteSet(std::string setName, std::shared_ptr<const UiTexture> image,
                     std::vector<Sprite> list)
    : name(std::move(setName)), texture(std::move(image)), sprites(std::move(list)) {}

const Sprite* SpriteSet::Get(int index) const {
  // The range check comes before the cast to size_t, which would turn -1 into a huge index.
  if (index < 0 || index >= Count()) return nullptr;
  return &sprites[static_cast<size_t>(index)];
}

// A linear search in which the first match wins: FromJson does not reject duplicate names, so a
// later sprite of the same name is reachable by index only.
int SpriteSet::Find(std::string_view spriteName) const {
  for (size_t i = 0; i < sprites.size(); ++i) {
    if (sprites[i].name == spriteName) return static_cast<int>(i);
  }
  return -1;
}

namespace {

enum class Shape { None, Circle, Rounded };

// Lengths are fractions of the cell, so a style looks alike at any cell size. The outline, ring
// and glyph outline start with alpha 0 and stay unseen until a recipe gives them a colour.
struct Style {
  Shape shape = Shape::None;
  Color fill{1, 1, 1, 1};
  Color outline{0, 0, 0, 0};
  float outlineWidth = 0.0f;
  float radius = 0.2f;
  Color ring{0, 0, 0, 0};
  float ringInset = 0.12f;
  float ringWidth = 0.04f;
  // PaintGlyph draws only the first byte; an empty string draws no glyph.
  std::string glyph;
  Color glyphColor{1, 1, 1, 1};
  Color glyphOutline{0, 0, 0, 0};
  float glyphOutlineWidth = 0.0f;
  float glyphSize = 0.8f;
  bool bold = true;
  float width = 1.0f;  // the sprite's share of its cell's width, centred
};

// Gathers faults instead of stopping at the first, so one load reports them together. A faulty
// field keeps the value it had, and FromJson paints nothing once `errors` has an entry.
struct RecipeReader {
  std::vector<std::string> errors;

  bool ReadColor(const Json& j, const char* key, Color& out, const std::string& path) {
    // A missing key is no fault and leaves `out` at its inherited value. The test must come before
    // j[key], because operator[] on a const Json may not be asked for an absent key.
    if (!j.contains(key)) return true;
    const Json& v = j[key];
    if (!v.is_array() || v.size() < 3 || v.size() > 4 ||
        !std::all_of(v.begin(), v.end(), [](const Json& x) { return x.is_number(); })) {
      errors.push_back(path + "." + key + ": expected [r, g, b] or [r, g, b, a]");
      return false;
    }
    out = Color{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
                v.size() == 4 ? v[3].get<float>() : 1.0f};
    return true;
  }
  void ReadFraction(const Json& j, const char* key, float& out, const std::string& path) {
    if (!j.contains(key)) return;
    if (!j[key].is_number() || j[key].get<float>() < 0.0f || j[key].get<float>() > 1.0f) {
      errors.push_back(path + "." + key + ": expected a number from 0 to 1");
      return;
    }
    out = j[key].get<float>();
  }
  // Overwrites only the fields whose keys are present, so the style passed in supplies the
  // defaults. FromJson relies on this when it hands over a copy of the base style for each sprite.
  void ReadStyle(const Json& j, Style& style, const std::string& path) {
    if (!j.is_object()) {
      errors.push_back(path + ": expected an object");
      return;
    }
    if (j.contains("shape")) {
      // A value that is not a string becomes "", which matches no shape name and so ends in the
      // error branch.
      const std::string shape = j["shape"].is_string() ? j["shape"].get<std::string>() : "";
      if (shape == "none")
        style.shape = Shape::None;
      else if (shape == "circle")
        style.shape = Shape::Circle;
      else if (shape == "rounded")
        style.shape = Shape::Rounded;
      else
        errors.push_back(path + ".shape: expected \"none\", \"circle\" or \"rounded\"");
    }
    ReadColor(j, "fill", style.fill, path);
    ReadColor(j, "outline", style.outline, path);
    ReadFraction(j, "outlineWidth", style.outlineWidth, path);
    ReadFraction(j, "radius", style.radius, path);
    ReadColor(j, "ring", style.ring, path);
    ReadFraction(j, "ringInset", style.ringInset, path);
    ReadFraction(j, "ringWidth", style.ringWidth, path);
    if (j.contains("glyph")) {
      if (j["glyph"].is_string())
        style.glyph = j["glyph"].get<std::string>();
      else
        errors.push_back(path + ".glyph: expected a string");
    }
    ReadColor(j, "glyphColor", style.glyphColor, path);
    ReadColor(j, "glyphOutline", style.glyphOutline, path);
    ReadFraction(j, "glyphOutlineWidth", style.glyphOutlineWidth, path);
    ReadFraction(j, "glyphSize", style.glyphSize, path);
    ReadFraction(j, "width", style.width, path);
    if (j.contains("bold")) {
      if (j["bold"].is_boolean())
        style.bold = j["bold"].get<bool>();
      else
        errors.push_back(path + ".bold: expected true or false");
    }
  }
};

// Straight-alpha "over".
Color Over(Color dst, Color src, float coverage) {
  // Worked example: black at alpha 1 with coverage 0.25 over opaque white gives a = 0.25, outA = 1
  // and channels of 0.75.
  const float a = src.a * coverage;
  const float outA = a + dst.a * (1.0f - a);
  // Two fully transparent colours would otherwise divide by zero in mix.
  if (outA <= 0.0f) return Color{0, 0, 0, 0};
  auto mix = [&](float s, float d) { return (s * a + d * dst.a * (1.0f - a)) / outA; };
  return Color{mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), outA};
}

// The signed distance from `u` to the shape's edge in cell units, negative inside, with the cell's
// centre at 0. The half extent of 0.48 leaves 2% of the cell free on each side.
float ShapeDistance(const Style& s, Vec2 u) {
  constexpr float kHalf = 0.48f;
  if (s.shape == Shape::Circle) return glm::length(u) - kHalf;
  // The cap keeps the inner box from getting a negative size; at the cap the rounded shape is a
  // circle.
  const float r = std::min(s.radius, kHalf);
  const Vec2 q = glm::abs(u) - Vec2(kHalf - r);
  // With radius 0.2, u = (0.48, 0) gives q = (0.2, -0.28) and a distance of 0.2 + 0 - 0.2 = 0, on
  // the edge. The centre gives 0 - 0.28 - 0.2 = -0.48.
  return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// A glyph's coverage (and its dilated outline) centred in a cell.
struct GlyphMask {
  // Row by row, cell * cell values from 0 to 1. Both stay empty when there is no glyph to paint,
  // and PaintCell tests `fill` for that.
  std::vector<float> fill, outline;
};

GlyphMask PaintGlyph(const Style& s, int cell, const SpriteSet::Faces* faces) {
  GlyphMask mask;
  // Worker threads must pass `faces`, because FontLibrary::Get is for the main thread only.
  const auto font = faces == nullptr ? FontLibrary::Get(s.bold)
                    : s.bold         ? faces->bold
                                     : faces->regular;
  if (s.glyph.empty() || font == nullptr) return mask;
  int w = 0, h = 0;
  Vec2 origin;
  const auto bitmap = font->Rasterise(static_cast<unsigned char>(s.glyph[0]),
                                      s.glyphSize * static_cast<float>(cell), w, h, origin);
  const size_t n = static_cast<size_t>(cell) * static_cast<size_t>(cell);
  mask.fill.assign(n, 0.0f);
  mask.outline.assign(n, 0.0f);
  // Centres the bitmap's own box, not its baseline: a 60x90 bitmap in a cell of 128 starts at (34,
  // 19). One larger than the cell gets negative starts, and the bounds test below crops it.
  const int left = (cell - w) / 2, top = (cell - h) / 2;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int cx = left + x, cy = top + y;
      if (cx < 0 || cy < 0 || cx >= cell || cy >= cell) continue;
      mask.fill[static_cast<size_t>(cy * cell + cx)] =
          bitmap[static_cast<size_t>(y * w + x)] / 255.0f;
    }
  }
  // A width of 0.05 in a cell of 128 is 6.4, so 6 pixels. Widths that round to 0 leave the outline
  // mask at zero.
  const int r = static_cast<int>(std::lround(s.glyphOutlineWidth * static_cast<float>(cell)));
  if (r <= 0 || s.glyphOutline.a <= 0.0f) return mask;
  mask.outline = DilateByDisc(mask.fill, cell, cell, r);
  return mask;
}

// Layers go on from back to front: fill, outline, ring, glyph outline, glyph. cellX and cellY
// count cells while texWidth counts pixels, and `out` must already have room for the whole RGBA
// texture.
void PaintCell(const Style& s, int cell, int cellX, int cellY, int texWidth,
               std::vector<uint8_t>& out, const SpriteSet::Faces* faces) {
  const GlyphMask glyph = PaintGlyph(s, cell, faces);
  const float size = static_cast<float>(cell);
  for (int y = 0; y < cell; ++y) {
    for (int x = 0; x < cell; ++x) {
      // Samples at the pixel's centre, mapped to -0.5..0.5: in a cell of 128, x = 0 becomes about
      // -0.496.
      const Vec2 u = (Vec2(static_cast<float>(x), static_cast<float>(y)) + 0.5f) / size - 0.5f;
      Color c{0, 0, 0, 0};
      if (s.shape != Shape::None) {
        const float d = ShapeDistance(s, u) * size;  // pixels
        // Coverage falls from 1 to 0 as d goes from -0.5 to 0.5 pixels, which smooths the edge
        // over one pixel. That is why d was scaled to pixels first.
        c = Over(c, s.fill, std::clamp(0.5f - d, 0.0f, 1.0f));
        if (s.outlineWidth > 0.0f) {
          const float inner = d + s.outlineWidth * size;  // > 0 inside the outline band
          // One ramp for the outer edge times one for the inner edge. With outlineWidth 0.05 and a
          // cell of 128 the band is 6.4 pixels wide: d = -3 is fully covered, d = -7 not at all.
          // The fill lies beneath, so a translucent outline shows it.
          c = Over(c, s.outline,
                   std::clamp(0.5f - d, 0.0f, 1.0f) * std::clamp(inner + 0.5f, 0.0f, 1.0f));
        }
        if (s.ring.a > 0.0f && s.shape == Shape::Circle) {
          // 0.48 must stay equal to kHalf in ShapeDistance, since the inset is measured from the
          // circle's edge to the ring's middle line. The defaults put the ring between radius 0.34
          // and 0.38.
          const float ringRadius = 0.48f - s.ringInset;
          const float dr = (std::abs(glm::length(u) - ringRadius) - s.ringWidth * 0.5f) * size;
          c = Over(c, s.ring, std::clamp(0.5f - dr, 0.0f, 1.0f));
        }
      }
      if (!glyph.fill.empty()) {
        const size_t i = static_cast<size_t>(y * cell + x);
        // The dilated mask covers the glyph's own area too, so the glyph has to be painted after
        // it.
        c = Over(c, s.glyphOutline, glyph.outline[i]);
        c = Over(c, s.glyphColor, glyph.fill[i]);
      }
      // Example: cell 128, texWidth 512, cell (1, 2), pixel (3, 5) gives (261 * 512 + 131) * 4 =
      // 535052.
      const size_t p = (static_cast<size_t>(cellY * cell + y) * static_cast<size_t>(texWidth) +
                        static_cast<size_t>(cellX * cell + x)) *
                       4;
      const float rgba[4] = {c.r, c.g, c.b, c.a};
      for (int k = 0; k < 4; ++k)
        out[p + static_cast<size_t>(k)] =
            static_cast<uint8_t>(std::lround(std::clamp(rgba[k], 0.0f, 1.0f) * 255.0f));
    }
  }
}

}  // namespace

std::shared_ptr<const SpriteSet> SpriteSet::FromJson(const std::string& setName,
                                                     std::string_view text, std::string& error,
                                                     const Faces* faces) {
  // The last argument turns parse exceptions off: broken text yields a discarded value, which is
  // no object and gets the same error.
  const Json j = Json::parse(text, nullptr, false);
  if (!j.is_object()) {
    error = "not a JSON object";
    return nullptr;
  }
  RecipeReader reader;
  int cell = 128;
  if (j.contains("cell")) {
    if (!j["cell"].is_number_integer() || j["cell"].get<int>() < 16 || j["cell"].get<int>() > 512)
      reader.errors.push_back("cell: expected a whole number from 16 to 512");
    else
      cell = j["cell"].get<int>();
  }
  Style base;
  if (j.contains("style")) reader.ReadStyle(j["style"], base, "style");
  std::vector<std::pair<std::string, Style>> recipes;
  if (j.contains("glyphs")) {
    if (!j["glyphs"].is_string())
      reader.errors.push_back("glyphs: expected a string");
    else
      for (char c : j["glyphs"].get<std::string>()) {
        // One sprite per byte, named after it. With "0123456789" the index equals the digit, so
        // `<sprite=7>` draws a 7.
        Style s = base;
        s.glyph = std::string(1, c);
        recipes.emplace_back(s.glyph, s);
      }
  }
  if (j.contains("sprites")) {
    const Json& list = j["sprites"];
    if (!list.is_array()) reader.errors.push_back("sprites: expected an array");
    // The array test is repeated in the condition because size() is also nonzero for some values
    // that are not arrays.
    for (size_t i = 0; list.is_array() && i < list.size(); ++i) {
      const std::string path = "sprites[" + std::to_string(i) + "]";
      Style s = base;
      // Read before the name is checked, so that an unnamed sprite's style faults are reported as
      // well.
      reader.ReadStyle(list[i], s, path);
      const Json& item = list[i];
      if (!item.is_object() || !item.contains("name") || !item["name"].is_string()) {
        reader.errors.push_back(path + ".name: expected a string");
        continue;
      }
      recipes.emplace_back(item["name"].get<std::string>(), s);
    }
  }
  // This also keeps `columns` below from being 0, which would make the row count a division by
  // zero.
  if (recipes.empty()) reader.errors.push_back("no sprites: give \"glyphs\" or \"sprites\"");
  if (!reader.errors.empty()) {
    std::ostringstream all;
    for (size_t i = 0; i < reader.errors.size(); ++i)
      all << (i ? "; " : "") << reader.errors[i];
    error = all.str();
    return nullptr;
  }
  // A nearly square grid: 10 recipes give 4 columns and (10 + 3) / 4 = 3 rows. Cells left over
  // stay transparent.
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(recipes.size()))));
  const int rows = (static_cast<int>(recipes.size()) + columns - 1) / columns;
  const int width = columns * cell, height = rows * cell;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  std::vector<Sprite> sprites;
  const Vec2 texSize(static_cast<float>(width), static_cast<float>(height));
  for (size_t i = 0; i < recipes.size(); ++i) {
    const int cx = static_cast<int>(i) % columns, cy = static_cast<int>(i) / columns;
    PaintCell(recipes[i].second, cell, cx, cy, width, pixels, faces);
    Sprite sprite;
    sprite.name = recipes[i].first;
    const Vec2 corner(static_cast<float>(cx * cell), static_cast<float>(cy * cell));
    // At least one pixel wide, so a width of 0 still gives a sprite with an aspect.
    const float share = std::max(recipes[i].second.width, 1.0f / static_cast<float>(cell));
    const Vec2 span(static_cast<float>(cell) * share, static_cast<float>(cell));
    const Vec2 start = corner + Vec2((static_cast<float>(cell) - span.x) * 0.5f, 0.0f);
    // Half a pixel is taken off each side so that linear filtering at the edge does not blend in
    // the neighbouring cell. `size` keeps the full span: width 0.6 in a cell of 128 gives 76.8 by
    // 128.
    sprite.uvMin = (start + 0.5f) / texSize;
    sprite.uvMax = (start + span - 0.5f) / texSize;
    sprite.size = span;
    sprites.push_back(sprite);
  }
  auto texture = std::make_shared<UiTexture>(width, height, 4, std::move(pixels));
  return std::make_shared<SpriteSet>(setName, std::move(texture), std::move(sprites));
}

namespace {
// Null entries remember sets that failed, so each is reported once per run.
RunStatic<std::map<std::string, std::shared_ptr<const SpriteSet>>> loadedSets;

// Fails only if the file cannot be opened; an empty file gives true and an empty text.
bool ReadText(const std::filesystem::path& file, std::string& text) {
  std::ifstream in(file);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

// Sets painted ahead, by file: the text each was painted from, and the set (null if it failed).
using PaintedSets = std::map<std::string, std::pair<std::string, std::shared_ptr<const SpriteSet>>>;

std::mutex paintingMutex;
std::shared_future<PaintedSets> painting;  // guarded by paintingMutex

// Each set paints on a thread of its own: the sets' sizes differ, and the largest alone is then
// the time until every set is ready.
PaintedSets PaintEvery(const std::filesystem::path& folder, const std::filesystem::path& regular,
                       const std::filesystem::path& bold) {
  using Painted = std::pair<std::string, std::shared_ptr<const SpriteSet>>;
  std::vector<std::pair<std::string, std::future<Painted>>> sets;
  std::error_code ec;
  // The error_code overloads end the loop on a missing or unreadable folder instead of throwing,
  // which leaves the map empty.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().extension() != ".json") continue;
    const std::filesystem::path file = it->path();
    // The task captures its paths by value because it runs on after this iteration's `file` is
    // gone.
    sets.emplace_back(
        file.string(), std::async(std::launch::async, [file, regular, bold] {
          std::string text;
          if (!ReadText(file, text)) return Painted{};
          const SpriteSet::Faces faces{FontLibrary::Baked(regular), FontLibrary::Baked(bold)};
          std::string error;
          // The error is dropped here: a null set makes Get paint the recipe again and log the
          // fault itself.
          auto set = SpriteSet::FromJson(file.stem().string(), text, error, &faces);
          // For the window that the set is painted ahead of, whose first frame uploads it.
          if (set != nullptr) set->Texture()->MipLevels();
          return Painted{std::move(text), std::move(set)};
        }));
  }
  PaintedSets painted;
  for (auto& [file, set] : sets) {
    // Waits for the tasks in turn, so the map is complete only when the slowest set is done.
    Painted one = set.get();
    if (!one.first.empty()) painted.emplace(file, std::move(one));
  }
  return painted;
}

// The set painted ahead from `file` if it was painted from `text`, else nullptr.
std::shared_ptr<const SpriteSet> PaintedAhead(const std::filesystem::path& file,
                                              const std::string& text) {
  // The future is copied under the lock and waited for outside it, so a long paint does not hold
  // the mutex. The copy also keeps the map alive while it is searched.
  std::shared_future<PaintedSets> sets;
  {
    const std::lock_guard<std::mutex> lock(paintingMutex);
    sets = painting;
  }
  if (!sets.valid()) return nullptr;
  // Blocks until every set is painted, not just this one. Keys compare as strings, so a folder
  // spelt differently in PaintAhead misses and Get paints the set itself.
  const auto it = sets.get().find(file.string());
  if (it == sets.get().end() || it->second.first != text) return nullptr;
  return it->second.second;
}

}  // namespace

void SpriteSets::PaintAhead(const std::filesystem::path& assetsDir) {
  // The faces the run's glyphs come from, found here: the painting thread bakes them (or takes
  // them baked) by file, and asks nothing of the run.
  const std::filesystem::path regular = FontLibrary::FaceFilePath(false);
  const std::filesystem::path bold = FontLibrary::FaceFilePath(true);
  const std::lock_guard<std::mutex> lock(paintingMutex);
  // Replacing an unfinished run can block here: the last future of a std::async task waits for
  // that task to end.
  painting =
      std::async(std::launch::async, PaintEvery, assetsDir / "sprites", regular, bold).share();
}

// Belongs on the main thread, since the fallback FromJson call passes no faces and so asks
// FontLibrary::Get.
std::shared_ptr<const SpriteSet> SpriteSets::Get(const std::string& name) {
  auto it = loadedSets->find(name);
  if (it != loadedSets->end()) return it->second;
  std::shared_ptr<const SpriteSet> set;
  if (!AssetDatabase::IsValidName(name) || name.empty()) {
    Log::Error("sprite set '", name, "': not a valid asset name");
  } else if (!AssetDatabase::HasCurrent()) {
    Log::Error("sprite set '", name, "': no assets folder in this run");
  } else {
    const auto file = AssetDatabase::Current().Root() / "sprites" / (name + ".json");
    std::string text;
    if (!ReadText(file, text)) {
      Log::Error("sprite set '", name, "': cannot open ", file.string());
    } else {
      // The file is read even when a painted set is waiting, because its text decides whether that
      // set is still current.
      set = PaintedAhead(file, text);
      std::string error;
      if (set == nullptr) set = SpriteSet::FromJson(name, text, error);
      if (set == nullptr) Log::Error("sprite set ", file.string(), ": ", error);
    }
  }
  loadedSets->emplace(name, set);
  return set;
}

// A RichText that already loaded a set of this name keeps the one it holds.
void SpriteSets::Add(std::shared_ptr<const SpriteSet> set) {
  if (set == nullptr) return;
  (*loadedSets)[set->Name()] = std::move(set);
}

}  // namespace sr
