#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/data/DataError.h"
#include "engine/data/IdScope.h"

namespace sr {

class Scene;
class SceneObject;

/// A template loaded once and kept for the app run: a tree of objects that never runs, and the
/// ids of its file (so files that instance it can reach inside it).
struct TemplateAsset {
  std::string name;
  SceneObject* root = nullptr;
  IdScope ids;
};

/// Finds data files by name under the assets folder: `scenes/<name>.json`,
/// `templates/<name>.json` and `models/<name>.gltf|.glb`. Templates load on first use and stay for
/// the app run; a file that fails to load is reported once (every fault, with its JSON path) and
/// then counts as missing.
class AssetDatabase {
 public:
  explicit AssetDatabase(std::filesystem::path root = {});
  AssetDatabase(const AssetDatabase&) = delete;
  AssetDatabase& operator=(const AssetDatabase&) = delete;
  ~AssetDatabase();

  /// The assets of the running app; set by the app run.
  static AssetDatabase& Current() { return *current; }
  static bool HasCurrent() { return current != nullptr; }
  static void SetCurrent(AssetDatabase* assets) { current = assets; }

  const std::filesystem::path& Root() const { return root; }
  /// The scene that template objects are kept in (they are never part of it).
  void SetScene(Scene& scene) { owner = &scene; }

  /// The template named `name`, loading it on first use; nullptr if it cannot be loaded.
  const TemplateAsset* GetTemplate(std::string_view name);
  /// True if a template file of that name exists (it may still fail to load).
  bool HasTemplate(std::string_view name) const;
  /// The model `models/<name>` (`name` with its ".gltf" or ".glb", or without: the ".glb" is
  /// looked for first), built as a template tree on first use; nullptr if it cannot be loaded.
  /// Node k of the model has the id k + 1.
  const TemplateAsset* GetModel(std::string_view name);
  /// What builds a model file into a detached tree of scene objects (node k under id k + 1), its
  /// faults naming `label`; the renderer installs its glTF reader, since meshes are its business.
  using ModelReader = SceneObject* (*)(Scene& scene, const std::filesystem::path& file,
                                       const std::string& label, IdScope& ids,
                                       std::vector<DataError>& errors);
  static void SetModelReader(ModelReader reader) { modelReader = reader; }
  /// Builds the named scene's objects, detached; false (faults reported) if it cannot.
  bool BuildScene(Scene& scene, const std::string& name, std::vector<SceneObject*>& roots);

  /// Loads every scene, template and model under `root` and returns every fault found.
  static std::vector<DataError> CheckAll(const std::filesystem::path& root);

  /// Asset names are relative paths of letters, digits, '_', '-', ' ', '.' and '/', without
  /// "..", so that data cannot reach files outside the assets folder.
  static bool IsValidName(std::string_view name);

 private:
  void Report(std::vector<DataError> errors);
  bool ReadText(const std::filesystem::path& file, std::string& text,
                std::vector<DataError>& errors) const;
  std::string Label(const std::filesystem::path& file) const;

  static inline AssetDatabase* current = nullptr;
  static inline ModelReader modelReader = nullptr;
  std::filesystem::path root;
  Scene* owner = nullptr;
  std::unordered_map<std::string, std::unique_ptr<TemplateAsset>> templates;  // null: failed
  std::unordered_map<std::string, std::unique_ptr<TemplateAsset>> models;     // null: failed
  std::vector<std::string> loading;  // templates being loaded, to catch one that holds itself
  std::vector<DataError>* collected = nullptr;  // when set, faults go here instead of the log
};

}  // namespace sr
