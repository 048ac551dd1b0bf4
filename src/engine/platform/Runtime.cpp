/*
 * Sets up one app run in a fixed order and takes it apart again. Construction resets the
 * process-wide state, opens the files of the data directory, then makes this run's settings,
 * assets, scene, input, tweens and UI events the current ones. Destruction withdraws the analytics
 * sink and the UI, tween, input and scene statics only where they still point at this run, so a
 * Runtime made since keeps its own.
 */
#include "engine/platform/Runtime.h"

#include <cstdlib>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/RunStatic.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/math/Random.h"
#include "engine/services/Analytics.h"

namespace sr {
namespace fs = std::filesystem;

Runtime::Runtime(const RuntimeOptions& runOptions)
    : options(runOptions), assets(runOptions.assetsDir) {
  RunStatics::ResetAll();
  Time::Reset();
  Screen::Reset();
  Random::ResetShared(options.seed);
  // With an error code the call does not throw: a failure is logged and the run goes on.
  std::error_code ec;
  fs::create_directories(options.dataDir, ec);
  if (ec)
    Log::Error("cannot create the data directory ", options.dataDir.string(), ": ", ec.message());
  analytics = std::make_unique<FileAnalyticsSink>(options.dataDir / "analytics.jsonl");
  // The sink is lent as a raw pointer; this object keeps ownership, so the destructor has to
  // withdraw it.
  Analytics::SetSink(analytics.get());
  settings = std::make_unique<StoredSettings>(options.dataDir / "settings.json");
  settings->Load();
  StoredSettings::SetCurrent(settings.get());
  assets.SetScene(scene);
  AssetDatabase::SetCurrent(&assets);
  Scene::SetCurrent(&scene);
  scene.AddSystem(input);
  InputSystem::SetCurrent(&input);
  scene.AddSystem(physics);
  scene.AddSystem(tweens);
  Tweens::SetCurrent(&tweens);
  scene.AddSystem(ui);
  UiEventSystem::SetCurrent(&ui);
  scene.SetBuilder(
      [this](Scene& target, const std::string& name, std::vector<SceneObject*>& roots) {
        return assets.BuildScene(target, name, roots);
      });
}

Runtime::~Runtime() {
  // Goes first, while the systems and statics are still in place for any OnDestroy that uses them.
  scene.Clear();
  if (Analytics::Sink() == analytics.get()) Analytics::SetSink(nullptr);
  scene.RemoveSystem(physics);
  scene.RemoveSystem(ui);
  if (UiEventSystem::Current() == &ui) UiEventSystem::SetCurrent(nullptr);
  scene.RemoveSystem(tweens);
  if (Tweens::Current() == &tweens) Tweens::SetCurrent(nullptr);
  scene.RemoveSystem(input);
  if (InputSystem::Current() == &input) InputSystem::SetCurrent(nullptr);
  if (Scene::HasCurrent() && &Scene::Current() == &scene) Scene::SetCurrent(nullptr);
}

void Runtime::Quit() {
  scene.NotifyAppQuit();
  // No tick follows the quit, so the notice is delivered here.
  scene.DeliverAppEvents();
}

fs::path Runtime::DefaultDataDir() {
  // An empty variable counts as unset; otherwise the result would be the relative path "spellrun".
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
    return fs::path(xdg) / "spellrun";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return fs::path(home) / ".local" / "share" / "spellrun";
  }
  return fs::path("spellrun-data");
}

fs::path Runtime::DefaultAssetsDir(const fs::path& executable) {
  if (executable.empty()) return fs::path(SPELLRUN_ASSETS_DIR);
  std::error_code ec;
  const fs::path beside = executable.parent_path() / "assets";
  // Looks for scenes/ inside, so an unrelated directory named assets is passed over.
  if (fs::is_directory(beside / "scenes", ec)) return beside;
  const fs::path installed = executable.parent_path().parent_path() / "share" / "spellrun";
  if (fs::is_directory(installed / "scenes", ec)) return installed;
  return fs::path(SPELLRUN_ASSETS_DIR);
}

}  // namespace sr
