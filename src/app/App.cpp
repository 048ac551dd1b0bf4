#include "app/App.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameDataCheck.h"
#include "app/LevelCheck.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/SynthesisWorkers.h"
#include "engine/audio/Wav.h"
#include "engine/audio/openal/OpenAlDevice.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/data/AssetDatabase.h"
#include "engine/platform/OffscreenContext.h"
#include "engine/platform/Replay.h"
#include "engine/platform/Runtime.h"
#include "engine/platform/StartupTimer.h"
#include "engine/platform/StateHash.h"
#include "engine/platform/desktop/DesktopPlatform.h"
#include "engine/platform/headless/HeadlessLoop.h"
#include "engine/render/Material.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/Png.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Font.h"
#include "game/GameController.h"
#include "player/PlayerController.h"

namespace sr {

namespace {

constexpr int kBadInput = 2;  // the exit status of a run refused for what it was asked

// The levels of the scene's GameController, read from a scratch copy of the scene so that
// nothing of it runs; -1 when the scene has no controller or does not build.
int LevelsInScene(const std::filesystem::path& assetsDir, const std::string& scene) {
  Scene scratch;
  AssetDatabase assets(assetsDir);
  assets.SetScene(scratch);
  std::vector<SceneObject*> roots;
  if (!assets.BuildScene(scratch, scene, roots)) return -1;
  int levels = -1;
  for (SceneObject* root : roots) {
    const auto* controller = root->GetComponentInChildren<spellrun::GameController>(true);
    if (levels < 0 && controller != nullptr) levels = static_cast<int>(controller->Levels.size());
    scratch.DestroyImmediate(*root);
  }
  return levels;
}

// Selects the run's level (checked by CheckPlan), then loads the start scene: the level is
// stored before the scene's menus and its controller read it.
bool StartScene(Runtime& runtime, int64_t startLevel, const std::string& scene, std::ostream& err) {
  using spellrun::GameController;
  if (startLevel >= 0) {
    StoredSettings& settings = StoredSettings::Current();
    const int level = static_cast<int>(startLevel);
    // Only a change is stored: a replay of the default level leaves the settings as a run on
    // a fresh install has them.
    if (settings.GetInt(GameController::CURRENT_LEVEL_PREF_KEY, 0) != level)
      settings.SetInt(GameController::CURRENT_LEVEL_PREF_KEY, level);
    if (settings.GetInt(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, 0) < level)
      settings.SetInt(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, level);
  }
  if (!runtime.GetScene().LoadSceneNow(scene)) {
    err << "spellrun: cannot start: scene '" << scene << "' did not load\n";
    return false;
  }
  return true;
}

// The data directory must be a folder that exists or can be made; anything else would run a
// game that silently saves nothing. The exit status when refused, else 0.
int PrepareDataDir(const std::filesystem::path& dataDir, std::ostream& err) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (!ec && std::filesystem::is_directory(dataDir, ec)) return 0;
  err << "spellrun: --data-dir " << dataDir.string() << ": "
      << (ec ? ec.message() : std::string("not a folder")) << '\n';
  return kBadInput;
}

int CheckAssets(const std::filesystem::path& assetsDir, std::ostream& out, std::ostream& err) {
  std::vector<DataError> errors = AssetDatabase::CheckAll(assetsDir);
  for (const auto& more : {ClipLibrary::CheckAll(assetsDir / "sounds"),
                           MaterialLibrary::CheckAll(assetsDir / "materials"),
                           FontLibrary::CheckAll(assetsDir), CheckGameData(assetsDir)}) {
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

int CheckLevelsCommand(const std::filesystem::path& assetsDir, std::ostream& out,
                       std::ostream& err) {
  const std::vector<DataError> errors = CheckLevels(assetsDir);
  for (const DataError& error : errors)
    err << error.ToString() << '\n';
  if (!errors.empty()) {
    err << "spellrun: " << errors.size() << " fault(s) in the levels of " << assetsDir.string()
        << '\n';
    return 1;
  }
  out << "spellrun: every level in " << assetsDir.string() << " passes the level check\n";
  return 0;
}

// Writes every recipe's clip as `<name>.wav`, so the sound set can be heard and measured
// without running the game.
int ExportSounds(const std::filesystem::path& assetsDir, const std::filesystem::path& dir,
                 std::ostream& out, std::ostream& err) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir, ec)) {
    err << "spellrun: --export-sounds: cannot make the directory " << dir.string() << '\n';
    return 1;
  }
  const fs::path folder = assetsDir / "sounds";
  std::vector<std::string> names;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".json") names.push_back(it->path().stem().string());
  }
  std::sort(names.begin(), names.end());
  ClipLibrary library(folder);
  int faults = 0;
  for (const std::string& name : names) {
    const std::shared_ptr<const AudioClip> clip = library.Get(name);  // logs its own faults
    const fs::path file = dir / (name + ".wav");
    if (clip == nullptr) {
      ++faults;
    } else if (!WriteWav(*clip, file)) {
      err << "spellrun: --export-sounds: cannot write " << file.string() << '\n';
      ++faults;
    }
  }
  if (names.empty() || faults > 0) {
    err << "spellrun: --export-sounds: " << (names.empty() ? "no sounds in " : "faults in ")
        << folder.string() << '\n';
    return 1;
  }
  out << "spellrun: wrote " << names.size() << " sounds to " << dir.string() << '\n';
  return 0;
}

// The run's settings where a replay fills in what the command line left out.
struct RunPlan {
  uint64_t seed = 1;
  std::string scene;
  int64_t frames = 0;
  double step = HeadlessLoop::kFrameStep;
  int64_t level = -1;  // the level to select before the scene starts (from 0); -1 = as stored
  int viewWidth = 0;   // the view to run in, pixels; 0 = the platform's own size
  int viewHeight = 0;
};

// The largest view of the replay's shape inside `width` x `height`: a replay plays in a view of
// the shape it was recorded in, so every position lands on the same part of the layout.
void FitView(const Replay& replay, int width, int height, RunPlan& plan) {
  const double scale = std::min(static_cast<double>(width) / replay.viewWidth,
                                static_cast<double>(height) / replay.viewHeight);
  plan.viewWidth = std::clamp(static_cast<int>(std::lround(replay.viewWidth * scale)), 1, width);
  plan.viewHeight = std::clamp(static_cast<int>(std::lround(replay.viewHeight * scale)), 1, height);
}

// `defaultWidth` x `defaultHeight`: the view the platform gives when no --window is asked for.
RunPlan PlanRun(const CommandLine& options, const Replay* replay, int defaultWidth,
                int defaultHeight) {
  RunPlan plan{options.seed,  options.scene,       options.frames,      HeadlessLoop::kFrameStep,
               options.level, options.windowWidth, options.windowHeight};
  if (replay != nullptr) {
    if (!options.seedGiven) plan.seed = replay->seed;
    if (!options.sceneGiven) plan.scene = replay->scene;
    if (!options.framesGiven) plan.frames = replay->frames;
    if (options.level < 0) plan.level = replay->level;
    plan.step = replay->frameStep;
    FitView(*replay, options.windowWidth > 0 ? options.windowWidth : defaultWidth,
            options.windowHeight > 0 ? options.windowHeight : defaultHeight, plan);
  }
  // The screenshot's frame is the run's last.
  if (options.screenshotFrame > 0) plan.frames = options.screenshotFrame;
  return plan;
}

// A replay plays only in the scene and on the level it was recorded on, both of which must
// exist; the exit status when refused, else 0.
int CheckReplay(const CommandLine& options, const Replay& replay,
                const std::filesystem::path& assetsDir, std::ostream& err) {
  const std::string refused = "spellrun: cannot play the replay " + options.replayFile.string();
  std::error_code ec;
  if (options.sceneGiven && options.scene != replay.scene) {
    err << refused << ": it was recorded in scene '" << replay.scene << "', not in '"
        << options.scene << "'\n";
    return kBadInput;
  }
  if (!AssetDatabase::IsValidName(replay.scene) ||
      !std::filesystem::is_regular_file(assetsDir / "scenes" / (replay.scene + ".json"), ec)) {
    err << refused << ": it was recorded in scene '" << replay.scene
        << "', which this game does not have\n";
    return kBadInput;
  }
  if (options.level >= 0 && options.level != replay.level) {
    err << refused << ": it was recorded on "
        << (replay.level == kNoLevel ? std::string("no level")
                                     : "level " + std::to_string(replay.level))
        << ", not on --level " << options.level << '\n';
    return kBadInput;
  }
  return 0;
}

// Checks the replay and the level against the scene before anything is stored or sent; the
// exit status when refused, else 0.
int CheckPlan(const CommandLine& options, const RunPlan& plan, const Replay* replay,
              const std::filesystem::path& assetsDir, std::ostream& err) {
  if (replay != nullptr) {
    if (const int refused = CheckReplay(options, *replay, assetsDir, err)) return refused;
  }
  if (plan.level < 0) return 0;
  const int levels = LevelsInScene(assetsDir, plan.scene);
  if (plan.level < levels) return 0;
  if (options.level >= 0) {
    err << "spellrun: --level " << options.level << ": scene";
  } else {
    err << "spellrun: cannot play the replay " << options.replayFile.string()
        << ": it was recorded on level " << plan.level << ", but scene";
  }
  err << " '" << plan.scene << "' has " << std::max(levels, 0) << " level(s)\n";
  return kBadInput;
}

// Loads the replay to play, if one was asked for; false with the message on `err`.
bool LoadPlayback(const CommandLine& options, Replay& playback, std::ostream& err) {
  std::string error;
  if (options.replayFile.empty() || Replay::Load(options.replayFile, playback, error)) return true;
  err << "spellrun: cannot play the replay: " << error << '\n';
  return false;
}

RuntimeOptions MakeRuntimeOptions(const CommandLine& options, const RunPlan& plan,
                                  const std::filesystem::path& assetsDir) {
  RuntimeOptions runOptions;
  runOptions.dataDir = options.dataDir.empty() ? Runtime::DefaultDataDir() : options.dataDir;
  runOptions.assetsDir = assetsDir;
  runOptions.seed = plan.seed;
  return runOptions;
}

// The level the started scene built, as a replay records it: the stored level when the scene
// has a game controller, else none.
int64_t StartedLevel() {
  using spellrun::GameController;
  if (GameController::NumberOfLevels() < 0) return kNoLevel;
  return StoredSettings::Current().GetInt(GameController::CURRENT_LEVEL_PREF_KEY, 0);
}

// Plays a replay into the run and records its input while it lives, as the command line asks.
// Made once the scene has started, so a recording states the level and the view it began with.
class InputHookup {
 public:
  InputHookup(const CommandLine& options, const RunPlan& plan, const Replay& playback,
              InputSystem& runInput)
      : input(runInput),
        player(playback),
        recorder(recording),
        recordFile(options.recordFile),
        replaying(!options.replayFile.empty()) {
    recording.seed = plan.seed;
    recording.frameStep = plan.step;
    recording.scene = plan.scene;
    recording.level = replaying ? playback.level : StartedLevel();
    recording.viewWidth = replaying ? playback.viewWidth : Screen::width;
    recording.viewHeight = replaying ? playback.viewHeight : Screen::height;
    // While a replay plays, live input is dropped: a recording of it is the replay's own
    // events, kept in the replay's view instead of mapped there and back.
    if (replaying) {
      recording.events = playback.events;
      input.SetFeed(&player);
    } else if (!recordFile.empty()) {
      input.SetRecorder(&recorder);
    }
  }
  ~InputHookup() { Detach(); }
  InputHookup(const InputHookup&) = delete;
  InputHookup& operator=(const InputHookup&) = delete;

  void Detach() {
    input.SetFeed(nullptr);
    input.SetRecorder(nullptr);
  }
  // Writes the recording, if one was asked for; false with the message on `err`.
  bool Save(std::ostream& err) {
    Detach();
    if (recordFile.empty()) return true;
    recording.frames = Time::frameCount;
    if (replaying) {
      const auto played =
          std::find_if(recording.events.begin(), recording.events.end(),
                       [](const ReplayEvent& e) { return e.frame > Time::frameCount; });
      recording.events.erase(played, recording.events.end());
    }
    std::string error;
    if (recording.Save(recordFile, error)) return true;
    err << "spellrun: cannot record: " << error << '\n';
    return false;
  }

 private:
  InputSystem& input;
  ReplayPlayer player;
  Replay recording;
  ReplayRecorder recorder;
  std::filesystem::path recordFile;
  bool replaying;
};

// Draws a headless run into an offscreen GL view of the Screen's size, for its screenshot.
class HeadlessView {
 public:
  explicit HeadlessView(Scene& viewScene)
      : scene(viewScene), context(Screen::width, Screen::height), renderer(viewScene) {
    if (!context.Ok()) return;
    if (!renderer.Initialise()) return;
    scene.AddSystem(renderer);
    ready = true;
  }
  ~HeadlessView() { scene.RemoveSystem(renderer); }
  HeadlessView(const HeadlessView&) = delete;
  HeadlessView& operator=(const HeadlessView&) = delete;

  bool Ready() const { return ready; }
  std::string Why() const {
    return context.Ok() ? "the offscreen GL context cannot run the renderer" : context.Error();
  }
  bool Write(const std::filesystem::path& file) {
    return gl::WritePng(file, Screen::width, Screen::height,
                        renderer.ReadPixels(Screen::width, Screen::height));
  }

 private:
  Scene& scene;
  OffscreenContext context;  // before the renderer, whose GL objects need it to the end
  GlRenderer renderer;
  bool ready = false;
};

// How the run ended: on the results of a level won or lost, still playing one, on the menus,
// or in a scene without levels.
std::string Outcome() {
  using spellrun::GameController;
  const GameController* controller = GameController::Instance();
  if (controller == nullptr) return "no level";
  const std::string level = "level " + std::to_string(controller->BuiltLevel());
  switch (controller->CurrentGameState) {
    case GameController::GameState::Active:
      return "playing " + level;
    case GameController::GameState::End: {
      const spellrun::PlayerController* runner = GameController::playerController->Get();
      const bool won = runner != nullptr &&
                       runner->CurrentPlayerState == spellrun::PlayerController::PlayerState::Won;
      return (won ? "won " : "lost ") + level;
    }
    case GameController::GameState::Menu:
    case GameController::GameState::Intro:
      break;
  }
  return "in menu";
}

// What a finished run prints; tests and CI compare it between runs.
std::string SummaryLine(Runtime& runtime) {
  const std::string hash =
      StateHash::Format(StateHash::OfRun(runtime.GetScene(), runtime.Settings()));
  char summary[240];
  std::snprintf(summary, sizeof summary,
                "spellrun: frames=%lld game_time=%.3f objects=%zu hash=%s %s\n",
                static_cast<long long>(Time::frameCount), Time::time,
                runtime.GetScene().ObjectCount(), hash.c_str(), Outcome().c_str());
  return summary;
}

int RunHeadlessWith(const CommandLine& options, const RunPlan& plan, const Replay& playback,
                    const std::filesystem::path& assetsDir, std::ostream& out, std::ostream& err);

int RunHeadless(const CommandLine& options, const std::filesystem::path& assetsDir,
                std::ostream& out, std::ostream& err) {
  Replay playback;
  if (!LoadPlayback(options, playback, err)) return 1;
  Screen::Reset();  // the headless view, as every run starts with it
  const RunPlan plan = PlanRun(options, options.replayFile.empty() ? nullptr : &playback,
                               Screen::width, Screen::height);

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
  const RuntimeOptions runOptions = MakeRuntimeOptions(options, plan, assetsDir);
  if (const int refused = PrepareDataDir(runOptions.dataDir, err)) return refused;
  const Replay* replay = options.replayFile.empty() ? nullptr : &playback;
  if (const int refused = CheckPlan(options, plan, replay, assetsDir, err)) return refused;
  Runtime runtime(runOptions);
  StartupTimer::Mark("runtime");
  if (plan.viewWidth > 0) {
    Screen::width = plan.viewWidth;
    Screen::height = plan.viewHeight;
  }
  std::unique_ptr<HeadlessView> view;
  if (!options.screenshotFile.empty()) {
    view = std::make_unique<HeadlessView>(runtime.GetScene());
    if (!view->Ready()) {
      err << "spellrun: cannot draw a headless screenshot: " << view->Why() << '\n';
      return 1;
    }
  }
  if (!StartScene(runtime, plan.level, plan.scene, err)) return 1;
  StartupTimer::Mark("scene loaded");
  InputHookup hookup(options, plan, playback, runtime.GetInput());
  HeadlessLoop::Run(runtime, plan.frames, plan.step);
  out << SummaryLine(runtime);
  if (!hookup.Save(err)) return 1;
  if (view != nullptr && !view->Write(options.screenshotFile)) {
    err << "spellrun: cannot write the screenshot " << options.screenshotFile.string() << '\n';
    return 1;
  }
  return 0;
}

constexpr const char* kNoWindowHint =
    " (run with --headless, or set SDL_VIDEODRIVER=offscreen to draw without a display)\n";

// The desktop's mixer; without a sound device (or with --mute) the game runs silent.
std::unique_ptr<AudioDevice> OpenAudio(bool mute) {
  if (!mute) {
    std::string error;
    if (std::unique_ptr<OpenAlDevice> device = OpenAlDevice::Open("", error)) return device;
    Log::Warning("no sound: ", error);
  }
  auto silent = std::make_unique<NullAudioDevice>(false);
  silent->SetMuted(mute);
  return silent;
}

DesktopOptions WindowOptions(const CommandLine& options, const RunPlan& plan) {
  DesktopOptions window;
  if (plan.viewWidth > 0) {
    window.width = plan.viewWidth;
    window.height = plan.viewHeight;
  }
  // A replay plays in a view of its own shape, which a desktop of another shape cannot give,
  // nor a window the player reshapes.
  window.fullscreen = options.fullscreen && options.replayFile.empty();
  window.resizable = options.replayFile.empty();
  if (options.fullscreen && !window.fullscreen)
    Log::Info("a replay plays in a window of its own shape; --fullscreen is left out");
  window.screenshotFile = options.screenshotFile;
  window.screenshotFrame = options.screenshotFrame;
  // A screenshot shows the same moment of game time in every run, as a headless one does.
  if (options.screenshotFrame > 0) window.fixedStep = HeadlessLoop::kFrameStep;
  if (options.framesGiven) window.frames = options.frames;
  // Recorded and replayed runs step by the replay's fixed step, so a playback in a window
  // reproduces the run exactly; a playback ends with the replay unless --frames says otherwise.
  if (!options.recordFile.empty() || !options.replayFile.empty()) window.fixedStep = plan.step;
  if (!options.replayFile.empty()) window.frames = plan.frames;
  return window;
}

int RunWindowWith(const CommandLine& options, const RunPlan& plan, const Replay& playback,
                  const std::filesystem::path& assetsDir, std::ostream& err) {
  const RuntimeOptions runOptions = MakeRuntimeOptions(options, plan, assetsDir);
  if (const int refused = PrepareDataDir(runOptions.dataDir, err)) return refused;
  const Replay* replay = options.replayFile.empty() ? nullptr : &playback;
  if (const int refused = CheckPlan(options, plan, replay, assetsDir, err)) return refused;
  Runtime runtime(runOptions);
  // A window's sounds are made beside the main thread while the scene loads and its first frames
  // draw; headless runs make them in the loading call, so that every run plays the same.
  if (const size_t threads = SynthesisWorkers::DefaultThreads(); threads > 0)
    ClipLibrary::Current().SynthesizeOn(std::make_shared<SynthesisWorkers>(threads));
  StartupTimer::Mark("runtime");
  DesktopPlatform platform(runtime);
  std::string error;
  // The scene loads while the window and its GL driver open, which take the main thread's time
  // and none of the scene's; it sees the screen at the size the window is asked for.
  bool started = false;
  std::ostringstream startError;
  const bool opened = platform.Open(WindowOptions(options, plan), error, [&] {
    started = StartScene(runtime, plan.level, plan.scene, startError);
  });
  err << startError.str();
  if (!opened) {
    err << "spellrun: " << error << kNoWindowHint;
    return 1;
  }
  if (!started) return 1;
  StartupTimer::Mark("scene loaded");
  InputHookup hookup(options, plan, playback, runtime.GetInput());
  const bool shotsWritten = platform.Run();
  if (!hookup.Save(err)) return 1;
  if (!shotsWritten) {
    err << "spellrun: a screenshot could not be written (see the log)\n";
    return 1;
  }
  return 0;
}

int RunWindow(const CommandLine& options, const std::filesystem::path& assetsDir,
              std::ostream& err) {
  std::string error;
  if (!DesktopPlatform::DisplayAvailable(error)) {
    err << "spellrun: " << error << kNoWindowHint;
    return 1;
  }
  Replay playback;
  if (!LoadPlayback(options, playback, err)) return 1;
  const DesktopOptions defaults;
  const RunPlan plan = PlanRun(options, options.replayFile.empty() ? nullptr : &playback,
                               defaults.width, defaults.height);
  std::unique_ptr<AudioDevice> audio = OpenAudio(options.mute);
  AudioDevice::SetCurrent(audio.get());
  StartupTimer::Mark("audio device");
  const int result = RunWindowWith(options, plan, playback, assetsDir, err);
  AudioDevice::SetCurrent(nullptr);
  return result;
}

}  // namespace

int RunApp(int argc, const char* const* argv, const std::filesystem::path& executable,
           std::ostream& out, std::ostream& err) {
  StartupTimer::Begin();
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
  StartupTimer::Mark("types registered");
  const std::filesystem::path assetsDir = Runtime::DefaultAssetsDir(executable);
  if (options.checkAssets) return CheckAssets(assetsDir, out, err);
  if (options.checkLevels) return CheckLevelsCommand(assetsDir, out, err);
  if (!options.exportSoundsDir.empty())
    return ExportSounds(assetsDir, options.exportSoundsDir, out, err);
  if (!options.headless) return RunWindow(options, assetsDir, err);
  return RunHeadless(options, assetsDir, out, err);
}

}  // namespace sr
