/*
 * Reads materials from JSON, either inline in a field or from files by name, and keeps the named
 * ones in a library for the app run. A field's name normally goes through the current library,
 * whose Get loads and parses the file on first use and remembers the outcome, failures included.
 * Faults are collected as data errors instead of being thrown, and a material with any fault is
 * dropped whole. Checking a whole folder uses the same loader but bypasses the cache.
 */
#include "engine/render/Material.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/RunStatic.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/ReadContext.h"
#include "engine/data/TypeRegistry.h"

namespace sr {
namespace fs = std::filesystem;

namespace {

struct ShadingName {
  Shading shading;
  const char* name;
};
constexpr ShadingName kShadings[] = {
    {Shading::Lit, "lit"}, {Shading::Unlit, "unlit"}, {Shading::Particle, "particle"}};

void ReadShading(const Json& j, Shading& out, ReadContext& ctx, const std::string& path) {
  // Any other JSON type falls through to the same error as an unknown word, and `out` keeps its
  // value.
  if (j.is_string()) {
    for (const ShadingName& entry : kShadings) {
      if (j.get_ref<const std::string&>() == entry.name) {
        out = entry.shading;
        return;
      }
    }
  }
  ctx.Error(path, "expected \"lit\", \"unlit\" or \"particle\"");
}

void ReadBlend(const Json& j, Blend& out, ReadContext& ctx, const std::string& path) {
  // Comparing a non-string value with a string is simply false, so numbers or objects end in the
  // error branch too.
  if (j == "alpha") {
    out = Blend::Alpha;
  } else if (j == "additive") {
    out = Blend::Additive;
  } else {
    ctx.Error(path, "expected \"alpha\" or \"additive\"");
  }
}

bool ReadText(const fs::path& file, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

// Shared rather than unique only because a RunStatic's initial value must be copyable.
RunStatic<std::shared_ptr<MaterialLibrary>> current;

}  // namespace

std::shared_ptr<Material> Material::Make(Color color, Shading shading, Color emission) {
  auto material = std::make_shared<Material>();
  material->color = color;
  material->shading = shading;
  material->emission = emission;
  return material;
}

void Material::Read(const Json& j, Material& out, ReadContext& ctx, const std::string& path) {
  if (!j.is_object())
    return ctx.Error(path, "expected a material object, found " + DescribeJsonType(j));
  // Walks the keys that are present, so an omitted field keeps the value `out` came with. A bad
  // field does not stop the loop; one pass reports them all. Unknown keys are errors, which
  // catches misspelt fields, and that includes "name", since the name comes from the file.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string at = JsonPathJoin(path, it.key());
    if (it.key() == "color") {
      FieldCodec<Color>::Read(*it, out.color, ctx, at);
    } else if (it.key() == "emission") {
      FieldCodec<Color>::Read(*it, out.emission, ctx, at);
    } else if (it.key() == "texture") {
      FieldCodec<std::string>::Read(*it, out.texture, ctx, at);
      if (!out.texture.empty() && !AssetDatabase::IsValidName(out.texture))
        ctx.Error(at, "'" + out.texture + "' is not a valid texture name");
    } else if (it.key() == "shading") {
      ReadShading(*it, out.shading, ctx, at);
    } else if (it.key() == "blend") {
      ReadBlend(*it, out.blend, ctx, at);
    } else {
      ctx.Error(at, "a material has no field '" + it.key() +
                        "' (it has color, emission, texture, shading, blend)");
    }
  }
}

MaterialLibrary::MaterialLibrary(fs::path materialsFolder) : folder(std::move(materialsFolder)) {}

bool MaterialLibrary::Has(std::string_view name) const {
  // The error code overload makes a failed file query count as false instead of throwing. The name
  // is checked first, before it becomes part of a path.
  std::error_code ec;
  return AssetDatabase::IsValidName(name) &&
         fs::is_regular_file(folder / (std::string(name) + ".json"), ec);
}

MaterialRef MaterialLibrary::Load(const fs::path& file, std::string name,
                                  std::vector<DataError>& errors) {
  const std::string label = "materials/" + file.filename().string();
  std::string text;
  if (!ReadText(file, text)) {
    errors.push_back({label, "", "there is no material '" + name + "' (no such file)"});
    return nullptr;
  }
  // With exceptions turned off, a syntax error comes back as a discarded value, tested next.
  const Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    errors.push_back({label, "", "not valid JSON"});
    return nullptr;
  }
  auto material = std::make_shared<Material>();
  material->name = std::move(name);
  ReadContext ctx(label, errors, nullptr);
  // `errors` may already hold faults of other files, as in CheckAll, so success means that this
  // read added none, not that the list is empty.
  const size_t before = errors.size();
  Material::Read(j, *material, ctx, "");
  return errors.size() == before ? material : nullptr;
}

MaterialRef MaterialLibrary::Get(std::string_view name) {
  const std::string key(name);
  // A null entry is a hit as well: a failed material is neither read nor logged a second time, and
  // a file repaired later is not noticed by this library.
  if (auto known = materials.find(key); known != materials.end()) return known->second;
  std::vector<DataError> errors;
  MaterialRef loaded;
  if (!AssetDatabase::IsValidName(name)) {
    errors.push_back({"materials/" + key + ".json", "", "'" + key + "' is not a valid name"});
  } else {
    loaded = Load(folder / (key + ".json"), key, errors);
  }
  LogDataErrors(errors);
  materials[key] = loaded;
  return loaded;
}

// Loads each .json file directly in the folder, not in subfolders, only for the faults it adds;
// the materials themselves are discarded. A folder that cannot be opened gives an empty list.
std::vector<DataError> MaterialLibrary::CheckAll(const fs::path& materialsFolder) {
  std::vector<DataError> errors;
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(materialsFolder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".json") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());  // reports in a stable order
  for (const fs::path& file : files)
    Load(file, file.stem().string(), errors);
  return errors;
}

MaterialLibrary& MaterialLibrary::Current() {
  const fs::path folder = AssetDatabase::HasCurrent()
                              ? AssetDatabase::Current().Root() / "materials"
                              : fs::path("materials");
  // Replaced when the app's asset folder differs from the library's. That can destroy the old
  // library, so call Current() again rather than keep the reference; materials already handed out
  // live on through their shared pointers.
  if (*current == nullptr || (*current)->Folder() != folder)
    *current = std::make_shared<MaterialLibrary>(folder);
  return **current;
}

void FieldCodec<MaterialRef>::Read(const Json& j, MaterialRef& out, ReadContext& ctx,
                                   const std::string& path) {
  if (j.is_null()) {
    out = nullptr;
    return;
  }
  // An inline object becomes a new material of its own, unnamed and outside the library, so two
  // fields with equal objects do not share one. It reaches `out` only if reading it added no
  // errors.
  if (j.is_object()) {
    auto material = std::make_shared<Material>();
    const size_t before = ctx.ErrorCount();
    Material::Read(j, *material, ctx, path);
    if (ctx.ErrorCount() == before) out = std::move(material);
    return;
  }
  if (!j.is_string())
    return ctx.Error(path, "expected a material name or object, found " + DescribeJsonType(j));
  const std::string& name = j.get_ref<const std::string&>();
  if (!AssetDatabase::IsValidName(name))
    return ctx.Error(path, "'" + name + "' is not a valid material name");
  // A file read for a folder other than the running app's (an asset check) gets its own copy.
  const bool ownFolder = ctx.Assets() == nullptr ||
                         (AssetDatabase::HasCurrent() && &AssetDatabase::Current() == ctx.Assets());
  MaterialRef loaded;
  if (ownFolder) {
    loaded = MaterialLibrary::Current().Get(name);
  } else {
    std::vector<DataError> errors;
    loaded =
        MaterialLibrary::Load(ctx.Assets()->Root() / "materials" / (name + ".json"), name, errors);
    // The faults went to a local list, so the first one is passed on under the path of the field
    // that names the material.
    if (loaded == nullptr && !errors.empty())
      return ctx.Error(path, "material '" + name + "': " + errors.front().message);
  }
  // On the library path the details were logged at the first failed Get; each field naming the
  // material still gets its own error here, and `out` is left as it was.
  if (loaded == nullptr) return ctx.Error(path, "there is no usable material '" + name + "'");
  out = std::move(loaded);
}

}  // namespace sr
