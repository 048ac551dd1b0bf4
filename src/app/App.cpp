#include "app/App.h"

#include <cstdio>
#include <ostream>

#include "app/CommandLine.h"
#include "app/Demo.h"
#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/data/AssetDatabase.h"
#include "engine/platform/Runtime.h"
#include "engine/platform/headless/HeadlessLoop.h"

namespace sr {

void RegisterTypes() {
  RegisterDemoTypes();
}

namespace {

int CheckAssets(const std::filesystem::path& assetsDir, std::ostream& out, std::ostream& err) {
  const std::vector<DataError> errors = AssetDatabase::CheckAll(assetsDir);
  for (const DataError& error : errors)
    err << error.ToString() << '\n';
  if (!errors.empty()) {
    err << "spellrun: " << errors.size() << " fault(s) in " << assetsDir.string() << '\n';
    return 1;
  }
  out << "spellrun: every asset in " << assetsDir.string() << " loads\n";
  return 0;
}

}  // namespace

int RunApp(int argc, const char* const* argv, const std::filesystem::path& executable,
           std::ostream& out, std::ostream& err) {
  CommandLine options;
  std::string error;
  if (!ParseCommandLine(argc, argv, options, error)) {
    err << "spellrun: " << error << '\n' << UsageText();
    return 2;
  }
  if (options.help) {
    out << UsageText();
    return 0;
  }
  Log::SetLevel(options.logLevel);
  RegisterTypes();
  const std::filesystem::path assetsDir = Runtime::DefaultAssetsDir(executable);
  if (options.checkAssets) return CheckAssets(assetsDir, out, err);
  if (!options.headless) {
    err << "spellrun: this build has no window yet; run it with --headless\n" << UsageText();
    return 2;
  }

  RuntimeOptions runOptions;
  runOptions.dataDir = options.dataDir.empty() ? Runtime::DefaultDataDir() : options.dataDir;
  runOptions.assetsDir = assetsDir;
  runOptions.seed = options.seed;
  Runtime runtime(runOptions);
  if (!runtime.GetScene().LoadSceneNow(options.scene)) {
    err << "spellrun: cannot start: scene '" << options.scene << "' did not load\n";
    return 1;
  }
  HeadlessLoop::Run(runtime, options.frames);
  char summary[160];
  std::snprintf(summary, sizeof summary, "spellrun: frames=%lld game_time=%.3f objects=%zu\n",
                static_cast<long long>(Time::frameCount), Time::time,
                runtime.GetScene().ObjectCount());
  out << summary;
  return 0;
}

}  // namespace sr
