/*
 * Turns asset names into file paths, loads the files and caches templates and models by name.
 * GetTemplate, GetModel and BuildScene each gather faults in a local list and hand it to Report,
 * which logs them or, during CheckAll, adds them to one result. Loading a template can lead back
 * into GetTemplate for the templates it contains, and the `loading` stack catches one that reaches
 * itself. SetScene must come before the first template or model request, since the failure without
 * a scene is cached like any other.
 */
#include "engine/data/AssetDatabase.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <system_error>

#include "engine/core/Scene.h"
#include "engine/data/Loader.h"

namespace sr {
namespace fs = std::filesystem;

AssetDatabase::AssetDatabase(fs::path assetsRoot) : root(std::move(assetsRoot)) {}

AssetDatabase::~AssetDatabase() {
  // Only the current database clears the pointer, so destroying another one, such as the one in
  // CheckAll, leaves the running app's in place.
  if (current == this) current = nullptr;
}

bool AssetDatabase::IsValidName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  for (char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ' ' || c == '.' ||
                         c == '/';
    if (!allowed) return false;
  }
  size_t start = 0;
  // Walks the parts between slashes. For "ui/button" the parts are [0, 2) and [3, 9); start then
  // becomes 10, past the size of 9, and the loop ends. "a//b" fails on its empty middle part.
  while (start <= name.size()) {
    const size_t slash = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = slash + 1;
  }
  return true;
}

// Names the file relative to the parent of the root, so with root "game/assets" a label reads
// "assets/scenes/x.json". Falls back to the full path when no relative one can be formed.
std::string AssetDatabase::Label(const fs::path& file) const {
  std::error_code ec;
  const fs::path relative = fs::relative(file, root.parent_path(), ec);
  return ec || relative.empty() ? file.string() : relative.generic_string();
}

bool AssetDatabase::ReadText(const fs::path& file, std::string& text,
                             std::vector<DataError>& errors) const {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    errors.push_back(DataError{Label(file), "", "no such file"});
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  // Catches a failed open, which sets failbit on `in`. An empty file sets failbit only on
  // `buffer`, so it passes here with empty text.
  if (!in.good() && !in.eof()) {
    errors.push_back(DataError{Label(file), "", "cannot be read"});
    return false;
  }
  text = buffer.str();
  return true;
}

void AssetDatabase::Report(std::vector<DataError> errors) {
  if (collected != nullptr) {
    collected->insert(collected->end(), errors.begin(), errors.end());
  } else {
    LogDataErrors(errors);
  }
}

bool AssetDatabase::HasTemplate(std::string_view name) const {
  std::error_code ec;
  return IsValidName(name) &&
         fs::is_regular_file(root / "templates" / (std::string(name) + ".json"), ec);
}

const TemplateAsset* AssetDatabase::GetTemplate(std::string_view name) {
  const std::string key(name);
  // A cached null is returned as well, which is why a broken template is reported once and not
  // read again.
  if (auto it = templates.find(key); it != templates.end()) return it->second.get();
  std::vector<DataError> errors;
  const fs::path file = root / "templates" / (key + ".json");
  if (!IsValidName(name)) {
    errors.push_back(DataError{key, "", "not a valid template name"});
    Report(std::move(errors));
    return nullptr;
  }
  // The key is on the stack only while its file loads, so finding it here means the template
  // contains itself, directly or through others. Nothing is cached at this point: the outer call
  // for the same key stores the final result.
  if (std::find(loading.begin(), loading.end(), key) != loading.end()) {
    errors.push_back(
        DataError{Label(file), "", "template '" + key + "' contains an instance of itself"});
    Report(std::move(errors));
    return nullptr;
  }
  auto asset = std::make_unique<TemplateAsset>();
  asset->name = key;
  std::string text;
  std::vector<SceneObject*> roots;
  bool loaded = false;
  if (owner == nullptr) {
    errors.push_back(DataError{Label(file), "", "no scene to keep templates in"});
  } else if (ReadText(file, text, errors)) {
    loading.push_back(key);
    loaded = LoadDataFile(*owner, *this, DataFileKind::Template, Label(file), text, roots,
                          asset->ids, errors);
    loading.pop_back();
  }
  Report(std::move(errors));
  if (!loaded) {
    templates[key] = nullptr;
    return nullptr;
  }
  // Relies on LoadDataFile succeeding only with at least one root.
  asset->root = roots.front();
  owner->MarkAsTemplate(*asset->root);
  // The map owns the asset through a pointer, so its address, and that of its `ids`, stays the
  // same when the map grows.
  return (templates[key] = std::move(asset)).get();
}

const TemplateAsset* AssetDatabase::GetModel(std::string_view name) {
  const std::string key(name);
  if (auto it = models.find(key); it != models.end()) return it->second.get();
  std::vector<DataError> errors;
  const fs::path folder = root / "models";
  fs::path file = folder / key;
  const fs::path extension = file.extension();
  // The extension is appended to the key, not swapped in, so "crate.v2" becomes "crate.v2.glb". If
  // there is no .glb the path ends in .gltf, and that is the name a fault shows when neither
  // exists.
  if (extension != ".gltf" && extension != ".glb") {
    std::error_code ec;
    file = folder / (key + ".glb");
    if (!fs::is_regular_file(file, ec)) file = folder / (key + ".gltf");
  }
  SceneObject* built = nullptr;
  auto asset = std::make_unique<TemplateAsset>();
  asset->name = key;
  if (!IsValidName(name)) {
    errors.push_back(DataError{key, "", "not a valid model name"});
  } else if (owner == nullptr) {
    errors.push_back(DataError{Label(file), "", "no scene to keep models in"});
  } else if (modelReader == nullptr) {
    errors.push_back(DataError{Label(file), "", "no model reader is installed"});
  } else {
    built = modelReader(*owner, file, Label(file), asset->ids, errors);
  }
  Report(std::move(errors));
  if (built == nullptr) {
    // Every failure is cached here, an invalid name included, whereas GetTemplate reports an
    // invalid name on each call.
    models[key] = nullptr;
    return nullptr;
  }
  asset->root = built;
  owner->MarkAsTemplate(*built);
  return (models[key] = std::move(asset)).get();
}

// Nothing is cached: each call reads the file again and reports its faults again. The id scope
// lives only for the duration of the load.
bool AssetDatabase::BuildScene(Scene& scene, const std::string& name,
                               std::vector<SceneObject*>& roots) {
  std::vector<DataError> errors;
  const fs::path file = root / "scenes" / (name + ".json");
  std::string text;
  bool built = false;
  if (!IsValidName(name)) {
    errors.push_back(DataError{name, "", "not a valid scene name"});
  } else if (ReadText(file, text, errors)) {
    IdScope ids;
    built = LoadDataFile(scene, *this, DataFileKind::Scene, Label(file), text, roots, ids, errors);
  }
  Report(std::move(errors));
  return built;
}

std::vector<DataError> AssetDatabase::CheckAll(const fs::path& assetsRoot) {
  std::vector<DataError> errors;
  // Declared before `assets` so that it outlives the database, whose templates and models are kept
  // in it.
  Scene scratch;
  AssetDatabase assets(assetsRoot);
  assets.SetScene(scratch);
  assets.collected = &errors;
  auto namesIn = [&](const char* folder, std::initializer_list<const char*> extensions,
                     bool dropExtension) {
    std::vector<std::string> names;
    std::error_code ec;
    const fs::path dir = assetsRoot / folder;
    // The error code turns a missing folder into an empty list instead of an exception.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file()) continue;
      const fs::path extension = it->path().extension();
      for (const char* wanted : extensions) {
        if (extension != wanted) continue;
        fs::path relative = fs::relative(it->path(), dir);
        if (dropExtension) relative.replace_extension();
        names.push_back(relative.generic_string());
      }
    }
    // Directory order is unspecified; sorting keeps the order of reported faults the same from run
    // to run.
    std::sort(names.begin(), names.end());
    return names;
  };
  for (const std::string& name : namesIn("templates", {".json"}, true))
    assets.GetTemplate(name);
  // Extensions are kept so that crate.glb and crate.gltf are both checked; a bare "crate" would
  // find only the .glb.
  for (const std::string& name : namesIn("models", {".gltf", ".glb"}, false))
    assets.GetModel(name);
  for (const std::string& name : namesIn("scenes", {".json"}, true)) {
    std::vector<SceneObject*> roots;
    if (assets.BuildScene(scratch, name, roots)) {
      // The scratch scene is shared by the whole check, so each scene's objects are destroyed
      // before the next is built.
      for (SceneObject* root : roots)
        scratch.DestroyImmediate(*root);
    }
  }
  return errors;
}

}  // namespace sr
