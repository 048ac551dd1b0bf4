// Heap allocations in steady play. This program replaces the global operator new and delete to
// count every allocation; a steady frame should make none, so that a phone never pauses in the
// allocator or fragments its heap mid-level.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BenchRun.h"
#include "CountingAllocator.h"
#include "DataFixtures.h"
#include "engine/core/Scene.h"
#include "engine/data/Instantiate.h"

namespace sr::bench {
namespace {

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

// A steady level: 1,000 objects, half ticking every frame and late, a quarter stepping with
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

// Steady frames: the count must be zero.
void BM_SteadyFrameAllocations(benchmark::State& state) {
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

// For scale, not a goal: the same level with one small template copied in and a copy destroyed
// every frame, as a spawner would.
void BM_SpawnFrameAllocations(benchmark::State& state) {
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

BENCHMARK(BM_SteadyFrameAllocations);
BENCHMARK(BM_SpawnFrameAllocations);

}  // namespace
}  // namespace sr::bench

BENCHMARK_MAIN();
