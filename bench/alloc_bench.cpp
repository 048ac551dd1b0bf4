// Heap allocations per frame. This program replaces the global operator new and delete to count
// every allocation (Bullet's too, through the engine's recycling Bullet memory); a frame after
// the first second should make none, so that a phone never pauses in the allocator or fragments
// its heap mid-level.
//
// Two kinds of scene:
// - the shipped game: MainScene from the shipped assets with Level 1 selected, as the program
//   starts it (the level's colliders, sound, particles, UI, the dressed runner), sitting on the
//   menu or playing Level 1's replay, headless and drawn into the offscreen GL context. Drawn,
//   the GL driver's own allocations (Mesa compiling a shader variant) are counted apart; of the
//   rest, those with Bullet on their call stack are counted too (`bullet_allocs`);
// - the engine core alone: a synthetic scene of behaviours and routines, with no colliders,
//   sound, particles, UI or drawing. Its zero says nothing of the game's frames.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BenchRun.h"
#include "CountingAllocator.h"
#include "DataFixtures.h"
#include "OffscreenDrawing.h"
#include "app/App.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Instantiate.h"
#include "engine/physics/BulletMemory.h"
#include "engine/platform/Replay.h"
#include "engine/platform/Runtime.h"
#include "engine/storage/StoredSettings.h"
#include "game/GameController.h"

namespace sr::bench {
namespace {

namespace fs = std::filesystem;
using spellrun::GameController;

fs::path shippedAssets;  // the source tree's (or the installed) assets, found from argv[0]

// --- The shipped game -------------------------------------------------------------------------

// The first second loads the scene, starts it and warms caches, as in level_bench.
constexpr int kShippedWarmUpFrames = 60;
// Frames 61 to 1,260 of Level 1's replay: the menu, play with pushes, pickups and slow motion,
// the win and the results panel (the replay wins at frame 1,077).
constexpr int kReplayFrames = 1200;
constexpr int kMenuFrames = 300;

// One app run from a fresh install with the first level selected, optionally drawn and fed
// Level 1's replay; removes its data folder when it ends.
class ShippedRun {
 public:
  ShippedRun(bool draw, const Replay* replay)
      : data(fs::temp_directory_path() / ("spellrun-alloc-bench-" + std::to_string(::getpid()) +
                                          "-" + std::to_string(++runs))) {
    RuntimeOptions options;
    options.dataDir = data;
    options.assetsDir = shippedAssets;
    if (replay != nullptr) options.seed = replay->seed;
    runtime = std::make_unique<Runtime>(options);
    if (draw) {
      drawing = std::make_unique<OffscreenDrawing>(runtime->GetScene());
      if (!drawing->Ready()) {
        problem = "no offscreen GL: " + drawing->Why();
        return;
      }
    }
    runtime->Settings().SetInt(GameController::CURRENT_LEVEL_PREF_KEY, 0);
    if (!runtime->GetScene().LoadSceneNow("MainScene")) {
      problem = "MainScene did not load from " + shippedAssets.string();
      return;
    }
    if (replay != nullptr) {
      player = std::make_unique<ReplayPlayer>(*replay);
      runtime->GetInput().SetFeed(player.get());
    }
    step = replay != nullptr ? replay->frameStep : kFrame;
  }
  ~ShippedRun() {
    if (runtime) runtime->GetInput().SetFeed(nullptr);
    drawing.reset();
    runtime.reset();
    std::error_code ec;
    fs::remove_all(data, ec);
  }
  ShippedRun(const ShippedRun&) = delete;
  ShippedRun& operator=(const ShippedRun&) = delete;

  /// Why the run cannot be measured; empty when it can.
  const std::string& Problem() const { return problem; }

  void Frame() {
    runtime->Tick(step);
    if (drawing != nullptr) glFinish();  // llvmpipe draws lazily
  }
  int DrawCalls() const { return drawing != nullptr ? drawing->DrawCalls() : 0; }
  bool Drawn() const { return drawing != nullptr; }

 private:
  static inline int runs = 0;
  fs::path data;
  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<OffscreenDrawing> drawing;
  std::unique_ptr<ReplayPlayer> player;
  double step = kFrame;
  std::string problem;
};

// Allocations outside the GL driver with Bullet's libraries on their call stack: Bullet's own,
// and the objects of its classes the physics world makes (they come through Bullet's aligned
// allocator), when a body or collider first takes part in physics.
uint64_t bulletAllocations = 0;

bool FromBullet() {
  return FromLibrary({"libBullet", "libLinearMath"});
}

// An allocation hook that sorts each counted allocation: the driver's, Bullet's, or the rest.
void CountDriverAndBullet(std::size_t) {
  allocationHook = nullptr;  // backtrace and dladdr may allocate
  if (FromDriver()) {
    ++driverAllocations;
  } else if (FromBullet()) {
    ++bulletAllocations;
  }
  allocationHook = CountDriverAndBullet;
}

// Runs the warm-up, then one frame per iteration, counting what each frame allocates outside
// the GL driver, and how much of that is Bullet's.
void MeasureShippedFrames(benchmark::State& state, const Replay* replay) {
  ShippedRun run(state.range(0) != 0, replay);
  if (!run.Problem().empty()) {
    state.SkipWithError(run.Problem().c_str());
    return;
  }
  for (int i = 0; i < kShippedWarmUpFrames; ++i)
    run.Frame();
  uint64_t allocations = 0;
  uint64_t allocatingFrames = 0;
  const uint64_t driverBefore = driverAllocations;
  const uint64_t bulletBefore = bulletAllocations;
  int64_t drawCalls = 0;
  for (auto _ : state) {
    const uint64_t before = allocationCount.load();
    const uint64_t driverFrameBefore = driverAllocations;
    allocationHook = CountDriverAndBullet;
    run.Frame();
    allocationHook = nullptr;
    const uint64_t made = allocationCount.load() - before - (driverAllocations - driverFrameBefore);
    allocations += made;
    if (made > 0) ++allocatingFrames;
    drawCalls += run.DrawCalls();
  }
  const auto frames = static_cast<double>(state.iterations());
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
  state.counters["allocs_total"] = static_cast<double>(allocations);
  state.counters["alloc_frames"] = static_cast<double>(allocatingFrames);
  state.counters["bullet_allocs"] = static_cast<double>(bulletAllocations - bulletBefore);
  if (run.Drawn()) {
    state.counters["driver_allocs"] = static_cast<double>(driverAllocations - driverBefore);
    state.counters["draws_per_frame"] = static_cast<double>(drawCalls) / frames;
  }
}

// MainScene on the menu of Level 1, its level built behind it: the idle screen a player sees
// first.
void BM_ShippedMenuFrames(benchmark::State& state) {
  MeasureShippedFrames(state, nullptr);
}

// Level 1 played by its replay: menu, play, slow motion, win and results.
void BM_ShippedLevel1Frames(benchmark::State& state) {
  static Replay replay;
  static std::string error;
  static const bool loaded =
      Replay::Load(shippedAssets / "replays" / "Level1.replay", replay, error);
  if (!loaded) {
    state.SkipWithError(error.c_str());
    return;
  }
  MeasureShippedFrames(state, &replay);
}

BENCHMARK(BM_ShippedMenuFrames)
    ->ArgName("drawn")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kMenuFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShippedLevel1Frames)
    ->ArgName("drawn")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kReplayFrames)
    ->Unit(benchmark::kMillisecond);

// --- The engine core alone --------------------------------------------------------------------

class Ticker final : public Behaviour {
 public:
  void OnFrame() override { ++frames; }
  void OnLateFrame() override { ++lateFrames; }
  uint64_t frames = 0;
  uint64_t lateFrames = 0;
};

class Stepper final : public Behaviour {
 public:
  void OnPhysicsStep() override { ++steps; }
  uint64_t steps = 0;
};

// Routines in the two waits game code uses, each looping for ever.
class Pulser final : public Behaviour {
 public:
  void OnStart() override {
    StartRoutine(EveryFrame());
    StartRoutine(EveryTenth());
  }
  Routine EveryFrame() {
    for (;;) {
      ++frames;
      co_await NextFrame{};
    }
  }
  Routine EveryTenth() {
    for (;;) {
      ++pulses;
      co_await WaitSeconds{0.1f};
    }
  }
  uint64_t frames = 0;
  uint64_t pulses = 0;
};

// A synthetic level: 1,000 objects, half ticking every frame and late, a quarter stepping with
// physics, a quarter running two routines; some objects nested under others.
void BuildSteadyScene(Scene& scene) {
  std::vector<Transform*> parents;
  for (int i = 0; i < 1000; ++i) {
    Transform* parent = (i % 10 != 0 && !parents.empty()) ? parents.back() : nullptr;
    SceneObject& object = scene.CreateObject("Object", parent);
    if (i % 10 == 0) parents.push_back(&object.GetTransform());
    if (i % 2 == 0) {
      object.AddComponent<Ticker>();
    } else if (i % 4 == 1) {
      object.AddComponent<Stepper>();
    } else {
      object.AddComponent<Pulser>();
    }
  }
}

constexpr int kWarmUpFrames = 120;

void ReportAllocations(benchmark::State& state, uint64_t counted) {
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(counted) / static_cast<double>(state.iterations()));
  state.counters["allocs_total"] = benchmark::Counter(static_cast<double>(counted));
}

// The core's steady frame (hooks, physics steps without colliders, routines): the count must be
// zero.
void BM_CoreSteadyFrameAllocations(benchmark::State& state) {
  BenchRun run;
  Scene& scene = run.GetScene();
  BuildSteadyScene(scene);
  for (int i = 0; i < kWarmUpFrames; ++i)
    scene.Tick(kFrame);
  // A zero only means something if the routines are really there and waiting.
  if (scene.Routines().Count() != 500) {
    state.SkipWithError("the routines of the steady scene are not running");
    return;
  }
  const uint64_t before = allocationCount.load();
  for (auto _ : state)
    scene.Tick(kFrame);
  ReportAllocations(state, allocationCount.load() - before);
}

// For scale, not a goal: the same scene with one small template copied in and a copy destroyed
// every frame, as a spawner would.
void BM_CoreSpawnFrameAllocations(benchmark::State& state) {
  RegisterFixtureTypes();
  BenchRun run;
  Scene& scene = run.GetScene();
  BuildSteadyScene(scene);
  run.WriteAsset("templates/Spark.json", TemplateJson(5));
  const TemplateRef spark{"Spark"};
  std::vector<Ref<SceneObject>> live;
  auto frame = [&] {
    live.emplace_back(Instantiate(spark, Vec3(0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f)));
    if (live.size() > 30) {
      if (SceneObject* oldest = live.front().Get()) scene.Destroy(*oldest);
      live.erase(live.begin());
    }
    scene.Tick(kFrame);
  };
  for (int i = 0; i < kWarmUpFrames; ++i)
    frame();
  const uint64_t before = allocationCount.load();
  for (auto _ : state)
    frame();
  ReportAllocations(state, allocationCount.load() - before);
}

BENCHMARK(BM_CoreSteadyFrameAllocations);
BENCHMARK(BM_CoreSpawnFrameAllocations);

}  // namespace
}  // namespace sr::bench

int main(int argc, char** argv) {
  using namespace sr;
  UseRecyclingBulletMemory();  // before any Bullet object; its fresh blocks are counted
  Log::SetSink([](LogLevel level, std::string_view text) {
    if (level >= LogLevel::Error)
      std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  });
  RegisterTypes();
  bench::shippedAssets = Runtime::DefaultAssetsDir(std::filesystem::path(argv[0]));
  NullAudioDevice audio(false);
  AudioDevice::SetCurrent(&audio);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  AudioDevice::SetCurrent(nullptr);
  return 0;
}
