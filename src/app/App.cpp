#include "app/App.h"

#include <cstdio>
#include <ostream>

#include "app/CommandLine.h"
#include "app/Demo.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Time.h"
#include "engine/data/AssetDatabase.h"
#include "engine/platform/Replay.h"
#include "engine/platform/Runtime.h"
#include "engine/platform/StateHash.h"
#include "engine/platform/headless/HeadlessLoop.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UiTypes.h"

namespace sr {

void RegisterTypes() {
  RegisterDemoTypes();
  RegisterAnimTypes();
  RegisterAudioTypes();
  RegisterUiTypes();
  RegisterRenderTypes();
}

namespace {

int CheckAssets(const std::filesystem::path& assetsDir, std::ostream& out, std::ostream& err) {
  std::vector<DataError> errors = AssetDatabase::CheckAll(assetsDir);
  for (const auto& more : {ClipLibrary::CheckAll(assetsDir / "sounds"),
                           MaterialLibrary::CheckAll(assetsDir / "materials")}) {
    errors.insert(errors.end(), more.begin(), more.end());
  }
  for (const DataError& error : errors)
    err << error.ToString() << '\n';
  if (!errors.empty()) {
    err << "spellrun: " << errors.size() << " fault(s) in " << assetsDir.string() << '\n';
    return 1;
  }
  out << "spellrun: every asset in " << assetsDir.string() << " loads\n";
  return 0;
}

// The run's settings where a replay fills in what the command line left out.
struct RunPlan {
  uint64_t seed = 1;
  std::string scene;
  int64_t frames = 0;
  double step = HeadlessLoop::kFrameStep;
};

RunPlan PlanRun(const CommandLine& options, const Replay* replay) {
  RunPlan plan{options.seed, options.scene, options.frames, HeadlessLoop::kFrameStep};
  if (replay == nullptr) return plan;
  if (!options.seedGiven) plan.seed = replay->seed;
  if (!options.sceneGiven) plan.scene = replay->scene;
  if (!options.framesGiven) plan.frames = replay->frames;
  plan.step = replay->frameStep;
  return plan;
}

// What a finished run prints; tests and CI compare it between runs.
std::string SummaryLine(Runtime& runtime) {
  const std::string hash =
      StateHash::Format(StateHash::OfRun(runtime.GetScene(), runtime.Settings()));
  char summary[200];
  std::snprintf(summary, sizeof summary,
                "spellrun: frames=%lld game_time=%.3f objects=%zu hash=%s\n",
                static_cast<long long>(Time::frameCount), Time::time,
                runtime.GetScene().ObjectCount(), hash.c_str());
  return summary;
}

int RunHeadlessWith(const CommandLine& options, const RunPlan& plan, const Replay& playback,
                    const std::filesystem::path& assetsDir, std::ostream& out, std::ostream& err);

int RunHeadless(const CommandLine& options, const std::filesystem::path& assetsDir,
                std::ostream& out, std::ostream& err) {
  Replay playback;
  std::string error;
  if (!options.replayFile.empty() && !Replay::Load(options.replayFile, playback, error)) {
    err << "spellrun: cannot play the replay: " << error << '\n';
    return 1;
  }
  const RunPlan plan = PlanRun(options, options.replayFile.empty() ? nullptr : &playback);

  // Headless runs play into a silent device; it outlives the run, whose sources stop on exit.
  NullAudioDevice audio(false);
  audio.SetMuted(options.mute);
  AudioDevice::SetCurrent(&audio);
  const int result = RunHeadlessWith(options, plan, playback, assetsDir, out, err);
  AudioDevice::SetCurrent(nullptr);
  return result;
}

int RunHeadlessWith(const CommandLine& options, const RunPlan& plan, const Replay& playback,
                    const std::filesystem::path& assetsDir, std::ostream& out, std::ostream& err) {
  std::string error;
  RuntimeOptions runOptions;
  runOptions.dataDir = options.dataDir.empty() ? Runtime::DefaultDataDir() : options.dataDir;
  runOptions.assetsDir = assetsDir;
  runOptions.seed = plan.seed;
  Runtime runtime(runOptions);
  if (!runtime.GetScene().LoadSceneNow(plan.scene)) {
    err << "spellrun: cannot start: scene '" << plan.scene << "' did not load\n";
    return 1;
  }
  ReplayPlayer player(playback);
  if (!options.replayFile.empty()) runtime.GetInput().SetFeed(&player);
  Replay recording;
  recording.seed = plan.seed;
  recording.frameStep = plan.step;
  recording.scene = plan.scene;
  ReplayRecorder recorder(recording);
  if (!options.recordFile.empty()) runtime.GetInput().SetRecorder(&recorder);

  HeadlessLoop::Run(runtime, plan.frames, plan.step);
  runtime.GetInput().SetFeed(nullptr);
  runtime.GetInput().SetRecorder(nullptr);
  out << SummaryLine(runtime);
  if (options.recordFile.empty()) return 0;
  recording.frames = Time::frameCount;
  if (!recording.Save(options.recordFile, error)) {
    err << "spellrun: cannot record: " << error << '\n';
    return 1;
  }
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

  return RunHeadless(options, assetsDir, out, err);
}

}  // namespace sr
