// Plays every shipped level's replay through the real runtime, frame by frame, and reports what
// each frame cost: wall time, heap allocations and draw calls, split by the screen the frame
// showed. Every level is played twice, once headless (no drawing: the game's own cost) and once
// drawn into the engine's offscreen GL context (renderer and UI included), each from a fresh
// install. A second, idle run of each level sits on the menu, since a replay leaves it at once.
//
//   level_bench [--levels 1,3] [--no-draw] [--runs K] [--menu-frames N] [--results-frames N]
//               [--worst K] [--first K] [--pace MS]
//
// Times: each headless level is played K times (default 3) and every frame keeps its fastest
// run, so a busy machine's preemptions drop out while a hitch the game makes (the same frame in
// every run) stays. The first frame, which starts the scene, is reported on its own ("first fr",
// from the run's start) and left out of the mean, p99 and worst. Allocation and draw counts are
// exact and the same in every run. Drawn runs tell the GL driver's allocations (Mesa's
// llvmpipe compiling a shader variant for a new pipeline state) apart from the game's.
//
// Frames run back to back unless --pace gives them a display's rhythm: a frame then starts MS
// after the one before started, the loop sleeping in between as a player's game does while it
// waits for the screen. Back to back, a frame finds the caches as the frame before left them;
// paced, it finds what the machine left after the pause.
//
// This is a plain program rather than a Google Benchmark: a level is a fixed sequence of
// frames, and what matters is each frame (the worst one, the allocating ones), not an average
// over repetitions.
#include <epoxy/gl.h>
#include <execinfo.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "BenchRun.h"
#include "CountingAllocator.h"
#include "GameScreens.h"
#include "OffscreenDrawing.h"
#include "app/App.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/BulletMemory.h"
#include "engine/platform/Replay.h"
#include "engine/platform/Runtime.h"
#include "engine/render/Material.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/storage/StoredSettings.h"
#include "game/GameController.h"
#include "player/PlayerController.h"

namespace sr::bench {
namespace {

namespace fs = std::filesystem;
using spellrun::GameController;
using spellrun::PlayerController;

// The first second of a run loads the scene and warms caches; allocations there are not counted.
constexpr int64_t kWarmUpFrames = 60;

struct FrameSample {
  double ms = 0;
  uint64_t allocations = 0;        // the game's and the engine's
  uint64_t driverAllocations = 0;  // made inside the GL driver (Mesa compiling shader variants)
  int drawCalls = 0;
  long minorFaults = 0;  // pages the kernel mapped in on first touch during the frame
  GameScreen screen = GameScreen::Menu;
};

struct RunResult {
  std::vector<FrameSample> frames;
  double firstFrameMs = 0;  // from the run's start (before the scene loads) to its first frame
  bool won = false;
};

bool Won() {
  const PlayerController* runner = GameController::playerController->Get();
  return runner != nullptr && runner->CurrentPlayerState == PlayerController::PlayerState::Won;
}

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

bool trace = false;
int64_t showBatchesAt = 0;
size_t worstListed = 0;  // how many of the slowest frames after the first second to list
size_t firstListed = 0;  // how many frames after the first to list, in order
double paceMs = 0;       // a frame starts this long after the one before started; 0: at once

// What the scene pass drew in one frame, draw by draw (for finding what keeps draws apart).
void ShowBatches(const GlRenderer& renderer) {
  const RenderQueue& queue = renderer.Queue();
  std::fprintf(stderr, "scene draws %zu, UI and post %d:\n", queue.Batches().size(),
               renderer.LastStats().drawCalls - static_cast<int>(queue.Batches().size()));
  for (const DrawBatch& batch : queue.Batches()) {
    std::fprintf(stderr, "  mesh %p (%zu vertices) sub %u material '%s' %p: %u instances\n",
                 static_cast<const void*>(batch.mesh), batch.mesh->vertices.size(),
                 batch.subMesh.firstIndex, batch.material->name.c_str(),
                 static_cast<const void*>(batch.material), batch.instanceCount);
  }
}

// Anchors for callgrind, so that one frame can be counted alone: every frame's tick runs through
// TickFrame and the first frame that ends on the results panel is followed by ResultsShown, so
// `--zero-before` TickFrame with `--dump-before` ResultsShown dumps the win frame's tick (see
// bench/README.md). Kept out of line, or there is no function for callgrind to name.
[[gnu::noinline]] void TickFrame(Runtime& runtime, double step) {
  runtime.Tick(step);
}

[[gnu::noinline]] void ResultsShown() {
  asm volatile("");  // an empty function could be folded into another one
}

void PrintWhere(std::size_t size) {
  allocationHook = nullptr;  // backtrace may allocate
  if (FromDriver()) ++driverAllocations;
  void* frames[24];
  const int depth = backtrace(frames, 24);
  std::fprintf(stderr, "-- %zu bytes\n", size);
  backtrace_symbols_fd(frames, depth, 2);
  allocationHook = PrintWhere;
}

// One run from a fresh install with `level` selected, as `spellrun --level` starts it: the
// replay's frames (when given) followed by `extraFrames` without input.
RunResult PlayRun(const fs::path& assets, int level, const Replay* replay, int64_t extraFrames,
                  bool draw) {
  static int runs = 0;
  const fs::path data =
      fs::temp_directory_path() /
      ("spellrun-level-bench-" + std::to_string(::getpid()) + "-" + std::to_string(++runs));
  RunResult result;
  {
    const auto start = std::chrono::steady_clock::now();
    RuntimeOptions options;
    options.dataDir = data;
    options.assetsDir = assets;
    if (replay != nullptr) options.seed = replay->seed;
    Runtime runtime(options);
    std::unique_ptr<OffscreenDrawing> drawing;
    if (draw) {
      drawing = std::make_unique<OffscreenDrawing>(runtime.GetScene());
      if (!drawing->Ready()) {
        std::fprintf(stderr, "level_bench: no offscreen GL: %s\n", drawing->Why().c_str());
        std::exit(1);
      }
    }
    StoredSettings& settings = runtime.Settings();
    settings.SetInt(GameController::CURRENT_LEVEL_PREF_KEY, level);
    settings.SetInt(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, level);
    if (!runtime.GetScene().LoadSceneNow("MainScene")) {
      std::fprintf(stderr, "level_bench: MainScene did not load\n");
      std::exit(1);
    }
    std::unique_ptr<ReplayPlayer> player;
    if (replay != nullptr) {
      player = std::make_unique<ReplayPlayer>(*replay);
      runtime.GetInput().SetFeed(player.get());
    }
    const double step = replay != nullptr ? replay->frameStep : kFrame;
    const int64_t frames = (replay != nullptr ? replay->frames : 0) + extraFrames;
    result.frames.reserve(static_cast<size_t>(frames));
    auto nextStart = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < frames; ++i) {
      if (paceMs > 0) {
        std::this_thread::sleep_until(nextStart);
        nextStart += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double, std::milli>(paceMs));
      }
      const long faultsBefore = MinorFaults();
      const auto frameStart = std::chrono::steady_clock::now();
      const uint64_t allocationsBefore = allocationCount.load();
      const uint64_t driverBefore = driverAllocations;
      if (trace && i >= kWarmUpFrames) {
        std::fprintf(stderr, "== frame %lld\n", static_cast<long long>(i + 1));
        allocationHook = PrintWhere;
      } else if (draw && i >= kWarmUpFrames) {
        allocationHook = CountDriver;
      }
      TickFrame(runtime, step);
      allocationHook = nullptr;
      if (draw) glFinish();  // llvmpipe draws lazily; the frame is done when its pixels are
      FrameSample sample;
      sample.ms = MsSince(frameStart);
      sample.minorFaults = MinorFaults() - faultsBefore;
      sample.driverAllocations = driverAllocations - driverBefore;
      sample.allocations = allocationCount.load() - allocationsBefore - sample.driverAllocations;
      sample.drawCalls = drawing != nullptr ? drawing->DrawCalls() : 0;
      sample.screen = ScreenNow();
      if (sample.screen == GameScreen::Results &&
          (result.frames.empty() || result.frames.back().screen != GameScreen::Results))
        ResultsShown();
      if (drawing != nullptr && i + 1 == showBatchesAt) ShowBatches(drawing->Renderer());
      if (i == 0) result.firstFrameMs = MsSince(start);
      result.frames.push_back(sample);
    }
    result.won = Won();
    runtime.GetInput().SetFeed(nullptr);
  }
  std::error_code ec;
  fs::remove_all(data, ec);
  return result;
}

struct ScreenFigures {
  int64_t frames = 0;        // counted frames (after the warm-up)
  uint64_t allocations = 0;  // in those frames, outside the GL driver
  int64_t allocatingFrames = 0;
  long minorFaults = 0;  // in those frames
  uint64_t driverAllocations = 0;
  int64_t drawCallSum = 0;  // over every frame of the screen
  int64_t drawnFrames = 0;
  int maxDrawCalls = 0;
};

void AddScreens(const RunResult& run, std::array<ScreenFigures, kScreens>& screens) {
  for (size_t i = 0; i < run.frames.size(); ++i) {
    const FrameSample& frame = run.frames[i];
    ScreenFigures& figures = screens[static_cast<size_t>(frame.screen)];
    figures.drawCallSum += frame.drawCalls;
    ++figures.drawnFrames;
    figures.maxDrawCalls = std::max(figures.maxDrawCalls, frame.drawCalls);
    if (static_cast<int64_t>(i) < kWarmUpFrames) continue;
    ++figures.frames;
    figures.allocations += frame.allocations;
    figures.minorFaults += frame.minorFaults;
    figures.driverAllocations += frame.driverAllocations;
    if (frame.allocations > 0) ++figures.allocatingFrames;
  }
}

// Keeps, frame by frame, the faster of `run` and `best`.
void KeepFastest(RunResult& best, const RunResult& run) {
  best.firstFrameMs = std::min(best.firstFrameMs, run.firstFrameMs);
  best.won = best.won && run.won;
  for (size_t i = 0; i < best.frames.size() && i < run.frames.size(); ++i) {
    best.frames[i].ms = std::min(best.frames[i].ms, run.frames[i].ms);
    // A page is first touched in one run only (a later run reuses the heap): keep the most.
    best.frames[i].minorFaults = std::max(best.frames[i].minorFaults, run.frames[i].minorFaults);
  }
}

void PrintFrame(const RunResult& run, size_t index, double mean) {
  const FrameSample& frame = run.frames[index];
  std::printf("         frame %6zu %10.3f ms %6.1fx mean  %-12s %llu allocs, %ld faults\n",
              index + 1, frame.ms, frame.ms / mean, kScreenNames[static_cast<size_t>(frame.screen)],
              static_cast<unsigned long long>(frame.allocations), frame.minorFaults);
}

// The frames right after the first, in order: the level starting and settling.
void PrintFirstFrames(const RunResult& run, double mean) {
  if (firstListed > 0) std::printf("         first frames:\n");
  for (size_t i = 1; i <= firstListed && i < run.frames.size(); ++i)
    PrintFrame(run, i, mean);
}

// The slowest frames after the first second, slowest first: where to look for a hitch in play.
void PrintWorstFrames(const RunResult& run, double mean) {
  if (worstListed == 0 || run.frames.size() <= static_cast<size_t>(kWarmUpFrames)) return;
  std::vector<size_t> order;
  order.reserve(run.frames.size());
  for (size_t i = static_cast<size_t>(kWarmUpFrames); i < run.frames.size(); ++i)
    order.push_back(i);
  const size_t listed = std::min(worstListed, order.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(listed), order.end(),
                    [&](size_t a, size_t b) { return run.frames[a].ms > run.frames[b].ms; });
  for (size_t k = 0; k < listed; ++k)
    PrintFrame(run, order[k], mean);
}

void PrintTimes(int level, const char* mode, const RunResult& run) {
  std::vector<double> ms;
  ms.reserve(run.frames.size());
  size_t worstAt = 1;
  for (size_t i = 1; i < run.frames.size(); ++i) {
    ms.push_back(run.frames[i].ms);
    if (run.frames[i].ms > run.frames[worstAt].ms) worstAt = i;
  }
  double sum = 0;
  for (double m : ms)
    sum += m;
  const double mean = sum / static_cast<double>(ms.size());
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  const double p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  const double worst = sorted.back();
  // After the first second, once the scene has started: where a hitch in play would show.
  double settled = 0;
  for (size_t i = static_cast<size_t>(kWarmUpFrames); i < run.frames.size(); ++i)
    settled = std::max(settled, run.frames[i].ms);
  std::printf("%5d  %-8s %6zu %10.3f %10.3f %10.3f %8.1f %7zu %10.3f %8.1f %10.1f  %s\n", level,
              mode, ms.size(), mean, p99, worst, worst / mean, worstAt + 1, settled, settled / mean,
              run.firstFrameMs, run.won ? "won" : "NOT WON");
  PrintWorstFrames(run, mean);
  PrintFirstFrames(run, mean);
}

void PrintScreens(int level, const char* mode, const std::array<ScreenFigures, kScreens>& screens) {
  for (int s = 0; s < kScreens; ++s) {
    const ScreenFigures& f = screens[static_cast<size_t>(s)];
    if (f.drawnFrames == 0) continue;
    const double perFrame =
        f.frames > 0 ? static_cast<double>(f.allocations) / static_cast<double>(f.frames) : 0.0;
    std::printf("%5d  %-8s %-12s %7lld %9.2f %9llu %10lld %7ld", level, mode, kScreenNames[s],
                static_cast<long long>(f.frames), perFrame,
                static_cast<unsigned long long>(f.allocations),
                static_cast<long long>(f.allocatingFrames), f.minorFaults);
    if (f.maxDrawCalls > 0) {
      std::printf(" %7.1f %5d %7llu",
                  static_cast<double>(f.drawCallSum) / static_cast<double>(f.drawnFrames),
                  f.maxDrawCalls, static_cast<unsigned long long>(f.driverAllocations));
    }
    std::printf("\n");
  }
}

struct Options {
  std::vector<int> levels;  // 1-based; empty: every level
  bool draw = true;
  int runs = 3;
  int64_t menuFrames = 180;
  int64_t resultsFrames = 120;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--trace") {
      trace = true;
    } else if (arg == "--show-batches" && hasValue) {
      showBatchesAt = std::atoll(argv[++i]);
    } else if (arg == "--worst" && hasValue) {
      worstListed = static_cast<size_t>(std::max(0, std::atoi(argv[++i])));
    } else if (arg == "--first" && hasValue) {
      firstListed = static_cast<size_t>(std::max(0, std::atoi(argv[++i])));
    } else if (arg == "--pace" && hasValue) {
      paceMs = std::max(0.0, std::atof(argv[++i]));
    } else if (arg == "--no-draw") {
      options.draw = false;
    } else if (arg == "--levels" && hasValue) {
      for (const char* p = argv[++i]; *p != '\0';) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p || n < 1) return false;
        options.levels.push_back(static_cast<int>(n));
        p = *end == ',' ? end + 1 : end;
      }
    } else if (arg == "--runs" && hasValue) {
      options.runs = std::atoi(argv[++i]);
    } else if (arg == "--menu-frames" && hasValue) {
      options.menuFrames = std::atoll(argv[++i]);
    } else if (arg == "--results-frames" && hasValue) {
      options.resultsFrames = std::atoll(argv[++i]);
    } else {
      return false;
    }
  }
  return options.runs > 0 && options.menuFrames > kWarmUpFrames && options.resultsFrames >= 0;
}

int Main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: level_bench [--levels 1,3] [--no-draw] [--runs K] [--menu-frames N>60] "
                 "[--results-frames N] [--worst K] [--first K] [--pace MS]\n");
    return 2;
  }
  Log::SetSink([](LogLevel level, std::string_view text) {
    if (level >= LogLevel::Error)
      std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  });
  UseRecyclingBulletMemory();  // its fresh blocks come from the counted operator new
  RegisterTypes();
  const fs::path assets = Runtime::DefaultAssetsDir(fs::path(argv[0]));
  NullAudioDevice audio(false);
  AudioDevice::SetCurrent(&audio);
  if (options.levels.empty()) {
    for (int n = 1; fs::exists(assets / "replays" / ("Level" + std::to_string(n) + ".replay")); ++n)
      options.levels.push_back(n);
  }
  std::vector<const char*> modes{"headless"};
  if (options.draw) modes.push_back("drawn");

  std::printf(
      "Frame times (ms; the replay, then %lld frames on the results panel; headless: "
      "each frame's fastest of %d runs, drawn: one run):\n",
      static_cast<long long>(options.resultsFrames), options.runs);
  if (paceMs > 0) std::printf("Each frame started %.2f ms after the one before.\n", paceMs);
  std::printf(
      "level  mode     frames       mean        p99      worst  w/mean   at fr  worst>1s  "
      "w/mean  first fr  outcome\n");
  std::vector<std::array<std::array<ScreenFigures, kScreens>, 2>> screens(options.levels.size());
  for (size_t l = 0; l < options.levels.size(); ++l) {
    const int level = options.levels[l];
    Replay replay;
    std::string error;
    if (!Replay::Load(assets / "replays" / ("Level" + std::to_string(level) + ".replay"), replay,
                      error)) {
      std::fprintf(stderr, "level_bench: %s\n", error.c_str());
      return 1;
    }
    for (size_t m = 0; m < modes.size(); ++m) {
      const bool draw = m == 1;
      RunResult played = PlayRun(assets, level - 1, &replay, options.resultsFrames, draw);
      for (int run = 1; !draw && run < options.runs; ++run)
        KeepFastest(played, PlayRun(assets, level - 1, &replay, options.resultsFrames, draw));
      PrintTimes(level, modes[m], played);
      AddScreens(played, screens[l][m]);
      AddScreens(PlayRun(assets, level - 1, nullptr, options.menuFrames, draw), screens[l][m]);
    }
  }
  std::printf(
      "\nHeap allocations per frame after the first %lld frames of each run (the GL "
      "driver's own, inside Mesa, counted apart), the pages the kernel mapped in during those "
      "frames (faults; headless: the most of any run, frame by frame), and draw calls per frame "
      "(every frame), by screen:\n",
      static_cast<long long>(kWarmUpFrames));
  std::printf(
      "level  mode     screen        frames  allocs/fr    allocs  alloc frs  faults  draws   "
      "max  driver\n");
  for (size_t l = 0; l < options.levels.size(); ++l) {
    for (size_t m = 0; m < modes.size(); ++m)
      PrintScreens(options.levels[l], modes[m], screens[l][m]);
  }
  AudioDevice::SetCurrent(nullptr);
  return 0;
}

}  // namespace
}  // namespace sr::bench

int main(int argc, char** argv) {
  return sr::bench::Main(argc, argv);
}
