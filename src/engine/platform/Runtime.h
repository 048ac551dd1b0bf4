#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/anim/Tweens.h"
#include "engine/core/Scene.h"
#include "engine/data/AssetDatabase.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/services/FileAnalyticsSink.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/UiEventSystem.h"

namespace sr {

/// What an app run is started with.
struct RuntimeOptions {
  std::filesystem::path
      dataDir;  ///< stored settings and other per-device files; created if missing
  std::filesystem::path assetsDir;  ///< scenes/, templates/ and the other data we make
  uint64_t seed = 1;                ///< seed of the shared random generator
};

/// One app run: the scene, the stored settings, the assets, the input, the tweens and the UI
/// events, with every class static, the clock and the screen reset to a fresh start. The program
/// makes one; every test makes its own.
class Runtime {
 public:
  explicit Runtime(const RuntimeOptions& options);
  /// Ends the run: the scene is cleared (OnDestroy runs), the store is uninstalled.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Scene& GetScene() { return scene; }
  StoredSettings& Settings() { return *settings; }
  AssetDatabase& Assets() { return assets; }
  Tweens& GetTweens() { return tweens; }
  /// The run's input: platforms, tests and replays push events into it.
  InputSystem& GetInput() { return input; }
  UiEventSystem& GetUi() { return ui; }
  PhysicsWorld& Physics() { return physics; }
  const RuntimeOptions& Options() const { return options; }

  /// Runs one frame of `realDelta` real seconds.
  void Tick(double realDelta) { scene.Tick(realDelta); }
  /// The app is closing: OnAppQuit goes out at once.
  void Quit();

  /// The per-user data directory: $XDG_DATA_HOME/spellrun, else ~/.local/share/spellrun, else
  /// ./spellrun-data.
  static std::filesystem::path DefaultDataDir();
  /// The shipped assets: `assets/` beside the executable if present, else `share/spellrun/` of
  /// the executable's prefix (`<prefix>/bin/spellrun`, installed), else the source tree's.
  static std::filesystem::path DefaultAssetsDir(const std::filesystem::path& executable);

 private:
  RuntimeOptions options;
  std::unique_ptr<StoredSettings> settings;
  std::unique_ptr<FileAnalyticsSink> analytics;  // design events, appended to analytics.jsonl
  AssetDatabase assets;
  InputSystem input;     // outlives the scene, whose behaviours read it until the end
  Tweens tweens;         // outlives the scene, whose objects its tweens point at
  PhysicsWorld physics;  // outlives the scene, whose colliders it mirrors
  Scene scene;
  UiEventSystem ui{scene};
};

}  // namespace sr
