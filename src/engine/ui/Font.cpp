#include "engine/ui/Font.h"

#include <algorithm>

#include <stb/stb_truetype.h>

#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/RunStatic.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Json.h"
#include "engine/ui/TrueTypeCheck.h"

namespace sr {

struct Font::Info {
  stbtt_fontinfo font{};
};

Font::Font() : info(std::make_unique<Info>()) {}
Font::~Font() = default;

std::shared_ptr<const Font> Font::Load(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot open font '" + file.string() + "'";
    return nullptr;
  }
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  auto font = FromBytes(std::move(data), error);
  if (font == nullptr) error = "font '" + file.string() + "': " + error;
  return font;
}

std::shared_ptr<const Font> Font::FromBytes(std::vector<unsigned char> data, std::string& error) {
  std::shared_ptr<Font> font(new Font());
  font->bytes = std::move(data);
  // stb_truetype trusts every offset in the file, so nothing reaches it unchecked.
  if (const std::string problem = CheckTrueType(font->bytes); !problem.empty()) {
    error = "not a usable TrueType font: " + problem;
    return nullptr;
  }
  if (!stbtt_InitFont(&font->info->font, font->bytes.data(), 0)) {
    error = "not a TrueType font";
    return nullptr;
  }
  if (!font->Bake(error)) return nullptr;
  return font;
}

bool Font::Bake(std::string& error) {
  const stbtt_fontinfo& font = info->font;
  scale = stbtt_ScaleForPixelHeight(&font, kBakePixelHeight);
  int a = 0, d = 0, g = 0;
  stbtt_GetFontVMetrics(&font, &a, &d, &g);
  ascent = static_cast<float>(a) * scale;
  descent = static_cast<float>(d) * scale;
  lineGap = static_cast<float>(g) * scale;

  constexpr int kCount = kLastChar - kFirstChar + 1;
  std::vector<stbtt_packedchar> packed(kCount);
  // Grow the atlas until every glyph fits; 1024×512 is enough for 64 px faces.
  // Below the glyphs sits a block of full coverage: solid quads drawn from it share the atlas
  // with text, so panels and their labels batch into one draw.
  constexpr int kSolidRows = 4;
  for (int height = 256; height <= 4096; height *= 2) {
    const int width = 1024;
    const int total = height + kSolidRows;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(total), 0);
    stbtt_pack_context pack;
    if (!stbtt_PackBegin(&pack, pixels.data(), width, height, 0, 2, nullptr)) break;
    const int ok = stbtt_PackFontRange(&pack, bytes.data(), 0, kBakePixelHeight, kFirstChar, kCount,
                                       packed.data());
    stbtt_PackEnd(&pack);
    if (!ok) continue;
    std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(width) * height, pixels.end(),
              uint8_t{255});
    glyphs.resize(kCount);
    const Vec2 atlasSize(static_cast<float>(width), static_cast<float>(total));
    solidUv = Vec2(0.5f, (static_cast<float>(height) + 0.5f * kSolidRows) / atlasSize.y);
    for (int i = 0; i < kCount; ++i) {
      const stbtt_packedchar& p = packed[static_cast<size_t>(i)];
      GlyphInfo& glyph = glyphs[static_cast<size_t>(i)];
      glyph.uvMin = Vec2(p.x0, p.y0) / atlasSize;
      glyph.uvMax = Vec2(p.x1, p.y1) / atlasSize;
      glyph.offset = Vec2(p.xoff, p.yoff);
      glyph.size = Vec2(p.xoff2 - p.xoff, p.yoff2 - p.yoff);
      glyph.advance = p.xadvance;
    }
    atlas = std::make_shared<UiTexture>(width, total, 1, std::move(pixels));
    return true;
  }
  error = "its glyphs do not fit a 1024×4096 atlas";
  return false;
}

const GlyphInfo* Font::Glyph(char32_t c) const {
  if (c < kFirstChar || c > kLastChar) return nullptr;
  return &glyphs[static_cast<size_t>(c - kFirstChar)];
}

float Font::Kerning(char32_t left, char32_t right) const {
  const int units =
      stbtt_GetCodepointKernAdvance(&info->font, static_cast<int>(left), static_cast<int>(right));
  return static_cast<float>(units) * scale;
}

std::vector<uint8_t> Font::Rasterise(char32_t c, float pixelHeight, int& width, int& height,
                                     Vec2& origin) const {
  const float s = stbtt_ScaleForPixelHeight(&info->font, pixelHeight);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetCodepointBitmapBox(&info->font, static_cast<int>(c), s, s, &x0, &y0, &x1, &y1);
  width = x1 - x0;
  height = y1 - y0;
  origin = Vec2(static_cast<float>(x0), static_cast<float>(y0));
  // A box beyond any sprite worth painting comes from damaged metrics, not from a glyph.
  constexpr int kLargestSide = 4096;
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) {
    width = height = 0;
    return {};
  }
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  stbtt_MakeCodepointBitmap(&info->font, pixels.data(), width, height, width, s, s,
                            static_cast<int>(c));
  return pixels;
}

namespace {

constexpr const char* kSystemFontDir = "/usr/share/fonts/truetype/dejavu";

std::filesystem::path RunningAssets() {
  return AssetDatabase::HasCurrent() ? AssetDatabase::Current().Root() : std::filesystem::path();
}

// The face file names from fonts/fonts.json, or the defaults.
std::string FaceFile(bool bold) {
  std::string file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
  for (const std::filesystem::path& root :
       {RunningAssets(), std::filesystem::path(SPELLRUN_ASSETS_DIR)}) {
    if (root.empty()) continue;
    std::ifstream in(root / "fonts" / "fonts.json");
    if (!in) continue;
    const Json j = Json::parse(in, nullptr, false);
    const char* key = bold ? "bold" : "regular";
    if (j.is_object() && j.contains(key) && j[key].is_string()) {
      file = j[key].get<std::string>();
    } else {
      Log::Error("fonts/fonts.json in '", root.string(), "': expected an object with a string '",
                 key, "'; using ", file);
    }
    break;
  }
  return file;
}

}  // namespace

std::vector<DataError> FontLibrary::CheckAll(const std::filesystem::path& assetsDir) {
  std::vector<DataError> errors;
  const std::filesystem::path list = assetsDir / "fonts" / "fonts.json";
  const std::string label = (assetsDir.filename() / "fonts" / "fonts.json").generic_string();
  Json names = Json::object();
  if (std::ifstream in(list); in) {
    names = Json::parse(in, nullptr, false);
    if (!names.is_object()) {
      errors.push_back({label, "", "expected an object naming the regular and bold faces"});
      return errors;
    }
  }
  for (const char* face : {"regular", "bold"}) {
    std::string file = std::string(face) == "bold" ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    if (names.contains(face)) {
      if (!names[face].is_string()) {
        errors.push_back({label, std::string("/") + face, "expected a font file name"});
        continue;
      }
      file = names[face].get<std::string>();
    }
    std::filesystem::path path;
    std::error_code ec;
    for (const std::filesystem::path& dir :
         {assetsDir / "fonts", std::filesystem::path(kSystemFontDir)}) {
      if (path.empty() && file.find("..") == std::string::npos &&
          std::filesystem::is_regular_file(dir / file, ec))
        path = dir / file;
    }
    std::string error;
    if (path.empty()) {
      errors.push_back({label, std::string("/") + face, "font '" + file + "' not found"});
    } else if (Font::Load(path, error) == nullptr) {
      errors.push_back({label, std::string("/") + face, error});
    }
  }
  return errors;
}

std::filesystem::path FontLibrary::Resolve(const std::string& file) {
  if (file.empty() || file.find("..") != std::string::npos) return {};
  for (const std::filesystem::path& dir :
       {RunningAssets() / "fonts", std::filesystem::path(SPELLRUN_ASSETS_DIR) / "fonts",
        std::filesystem::path(kSystemFontDir)}) {
    if (dir.empty() || dir == "fonts") continue;
    std::error_code ec;
    if (std::filesystem::is_regular_file(dir / file, ec)) return dir / file;
  }
  return {};
}

namespace {
// The faces this run picked, so fonts.json is read once per run rather than per label and frame.
struct RunFaces {
  bool resolved[2] = {false, false};
  std::shared_ptr<const Font> faces[2];
  bool named[2] = {false, false};
  std::string files[2];  // as fonts.json names them
};
RunStatic<RunFaces> runFaces;

// The run's face file, read from fonts.json once per run and face (so a fault in it is
// reported once, however many ask).
const std::string& RunFaceFile(bool bold) {
  RunFaces& run = *runFaces;
  const int slot = bold ? 1 : 0;
  if (!run.named[slot]) {
    run.files[slot] = FaceFile(bold);
    run.named[slot] = true;
  }
  return run.files[slot];
}
}  // namespace

std::shared_ptr<const Font> FontLibrary::Get(bool bold) {
  RunFaces& run = *runFaces;
  const int slot = bold ? 1 : 0;
  if (!run.resolved[slot]) {
    run.faces[slot] = Load(bold);
    run.resolved[slot] = true;
  }
  return run.faces[slot];
}

namespace {

// Baked faces are immutable and keyed by their file, so keeping them for the whole process
// carries nothing from one run to the next; baking is the expensive part. A face bakes on the
// thread that first asks for it, and a thread asking meanwhile waits for that face alone, so
// the faces bake side by side.
struct Baking {
  std::shared_ptr<const Font> font;  // null: it failed
  std::string error;                 // why it failed
};
struct BakedFace {
  std::shared_future<Baking> baking;
  bool reported = false;  // its failure has been logged
};
std::mutex bakedMutex;
std::map<std::string, BakedFace> baked;      // by file (or "missing:" name); bakedMutex
std::vector<std::future<void>> bakingAhead;  // main thread only

Baking BakeOnce(const std::string& key, const std::function<Baking()>& bake) {
  std::promise<Baking> promise;
  std::shared_future<Baking> baking;
  {
    const std::lock_guard<std::mutex> lock(bakedMutex);
    const auto it = baked.find(key);
    if (it != baked.end()) {
      baking = it->second.baking;
    } else {
      baked.emplace(key, BakedFace{promise.get_future().share()});
    }
  }
  if (baking.valid()) return baking.get();
  Baking made = bake();
  promise.set_value(made);
  return made;
}

Baking BakeFile(const std::filesystem::path& file) {
  Baking made;
  made.font = Font::Load(file, made.error);
  return made;
}

// True for the one caller that is to report the face's failure.
bool TakeReport(const std::string& key) {
  const std::lock_guard<std::mutex> lock(bakedMutex);
  BakedFace& face = baked[key];
  return !std::exchange(face.reported, true);
}

}  // namespace

std::filesystem::path FontLibrary::FaceFilePath(bool bold) {
  return Resolve(RunFaceFile(bold));
}

std::shared_ptr<const Font> FontLibrary::Baked(const std::filesystem::path& file) {
  if (file.empty()) return nullptr;
  // A face that fails here is reported by Load, on the main thread.
  return BakeOnce(file.string(), [&file] { return BakeFile(file); }).font;
}

void FontLibrary::BakeAhead() {
  const std::filesystem::path regular = FaceFilePath(false);
  const std::filesystem::path bold = FaceFilePath(true);
  for (std::future<void>& baking : bakingAhead)
    baking.wait();
  bakingAhead.clear();
  for (const std::filesystem::path& file : {regular, bold})
    bakingAhead.push_back(std::async(std::launch::async, [file] {
      // The window that the face is baked ahead of uploads its atlas in its first frame.
      if (const std::shared_ptr<const Font> font = Baked(file)) font->Atlas()->MipLevels();
    }));
}

std::shared_ptr<const Font> FontLibrary::Load(bool bold) {
  const std::string file = RunFaceFile(bold);
  const std::filesystem::path path = Resolve(file);
  const std::string key = path.empty() ? "missing:" + file : path.string();
  // Waits for a face being baked ahead.
  const Baking made = BakeOnce(key, [&] {
    if (!path.empty()) return BakeFile(path);
    return Baking{nullptr, "font '" + file + "' not found in the assets' fonts/ folder nor in " +
                               kSystemFontDir + " (install fonts-dejavu-core)"};
  });
  if (made.font == nullptr && TakeReport(key)) Log::Error(made.error, "; text will not be drawn");
  return made.font;
}

}  // namespace sr
