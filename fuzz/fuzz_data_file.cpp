// Feeds bytes to the scene and template loader as both kinds of file, with the shipped assets
// behind it so that template instances, materials and sounds named by the input resolve.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/App.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Kept for the whole process and never destroyed: the engine's object table, a static of its
  // own, may be gone by the time statics of this file would be.
  static sr::Scene& scene = *new sr::Scene;
  static sr::AssetDatabase& assets = *new sr::AssetDatabase(SPELLRUN_FUZZ_ASSETS_DIR);
  static const bool ready = [] {
    sr::Log::SetLevel(sr::LogLevel::Off);
    sr::RegisterTypes();
    assets.SetScene(scene);
    return true;
  }();
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const sr::DataFileKind kind : {sr::DataFileKind::Scene, sr::DataFileKind::Template}) {
    std::vector<sr::SceneObject*> roots;
    sr::IdScope ids;
    std::vector<sr::DataError> errors;
    if (sr::LoadDataFile(scene, assets, kind, "fuzz.json", text, roots, ids, errors)) {
      for (sr::SceneObject* root : roots)
        scene.DestroyImmediate(*root);
    }
  }
  return 0;
}
