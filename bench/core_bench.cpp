// Frame-tick dispatch: what the scene costs per behaviour each frame, against the floor of a
// plain loop of virtual calls over the very same objects.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "BenchRun.h"
#include "engine/core/HookList.h"
#include "engine/core/Scene.h"

namespace sr::bench {
namespace {

// The least work a frame tick can do that the compiler must still perform.
class Ticker final : public Behaviour {
 public:
  void OnFrame() override { ++frames; }
  uint64_t frames = 0;
};

// A behaviour with no frame hook: the scene must not call it at all.
class Idle final : public Behaviour {
 public:
  void OnStart() override { ++starts; }
  uint64_t starts = 0;
};

// A routine that does a step of work every frame, for ever.
class Looper final : public Behaviour {
 public:
  Routine Loop() {
    for (;;) {
      ++steps;
      co_await NextFrame{};
    }
  }
  uint64_t steps = 0;
};

// Every object gets one Ticker; the run is ticked once so the start queue is empty.
std::vector<Behaviour*> FillTickers(Scene& scene, int64_t count) {
  std::vector<Behaviour*> tickers;
  tickers.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i)
    tickers.push_back(scene.CreateObject("Ticker").AddComponent<Ticker>());
  scene.Tick(kFrame);
  return tickers;
}

uint64_t TotalFrames(const std::vector<Behaviour*>& tickers) {
  uint64_t total = 0;
  for (Behaviour* b : tickers)
    total += static_cast<Ticker*>(b)->frames;
  return total;
}

void ReportPerObject(benchmark::State& state, int64_t objects) {
  state.SetItemsProcessed(state.iterations() * objects);
  state.counters["per_object"] = benchmark::Counter(
      static_cast<double>(objects),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The full frame: start queue, physics accumulator (about five fixed steps per six frames at
// 1/60 s), frame hooks, routines, late hooks, end of frame.
void BM_SceneTick(benchmark::State& state) {
  BenchRun run;
  Scene& scene = run.GetScene();
  const std::vector<Behaviour*> tickers = FillTickers(scene, state.range(0));
  for (auto _ : state)
    scene.Tick(kFrame);
  benchmark::DoNotOptimize(TotalFrames(tickers));
  ReportPerObject(state, state.range(0));
}

// One virtual OnFrame call per behaviour per iteration, and nothing else.
void TimeVirtualCalls(benchmark::State& state, const std::vector<Behaviour*>& tickers) {
  for (auto _ : state) {
    // Hide the vector's contents from the optimiser so each call stays a virtual call.
    benchmark::DoNotOptimize(tickers.data());
    for (Behaviour* b : tickers)
      b->OnFrame();
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(TotalFrames(tickers));
  ReportPerObject(state, state.range(0));
}

// The floor: one virtual call per object, nothing else.
void BM_PlainVirtualLoop(benchmark::State& state) {
  BenchRun run;
  std::vector<Behaviour*> tickers = FillTickers(run.GetScene(), state.range(0));
  TimeVirtualCalls(state, tickers);
}

// The same loop over behaviours packed side by side in one array instead of one heap block
// each beside their objects: how much of the per-object cost is memory layout, not dispatch.
void BM_PlainVirtualLoopPacked(benchmark::State& state) {
  const auto count = static_cast<size_t>(state.range(0));
  std::unique_ptr<Ticker[]> packed(new Ticker[count]);
  std::vector<Behaviour*> tickers;
  for (size_t i = 0; i < count; ++i)
    tickers.push_back(&packed[i]);
  TimeVirtualCalls(state, tickers);
}

// The frame-hook pass alone: the same HookList the scene keeps, outside the rest of the frame.
void BM_HookListPass(benchmark::State& state) {
  BenchRun run;
  const std::vector<Behaviour*> tickers = FillTickers(run.GetScene(), state.range(0));
  HookList list;
  for (Behaviour* b : tickers)
    list.Add(*b);
  for (auto _ : state)
    list.ForEach([](Behaviour& b) { b.OnFrame(); });
  benchmark::DoNotOptimize(TotalFrames(tickers));
  ReportPerObject(state, state.range(0));
}

// What a frame costs with nothing in it: the fixed part of Tick.
void BM_SceneTickEmpty(benchmark::State& state) {
  BenchRun run;
  Scene& scene = run.GetScene();
  scene.Tick(kFrame);
  for (auto _ : state)
    scene.Tick(kFrame);
}

// Behaviours without a frame hook must cost nothing per frame: 10,000 objects of which one in
// twenty has OnFrame; per_object is over the ticking ones only.
void BM_SceneTickSparse(benchmark::State& state) {
  BenchRun run;
  Scene& scene = run.GetScene();
  const int64_t total = 10000;
  const int64_t ticking = total / 20;
  std::vector<Behaviour*> tickers;
  for (int64_t i = 0; i < total; ++i) {
    SceneObject& object = scene.CreateObject("Object");
    if (i % 20 == 0) {
      tickers.push_back(object.AddComponent<Ticker>());
    } else {
      object.AddComponent<Idle>();
    }
  }
  scene.Tick(kFrame);
  for (auto _ : state)
    scene.Tick(kFrame);
  benchmark::DoNotOptimize(TotalFrames(tickers));
  ReportPerObject(state, ticking);
}

// Resuming routines that wait one frame; per_object is per routine.
void BM_RoutineNextFrame(benchmark::State& state) {
  BenchRun run;
  Scene& scene = run.GetScene();
  std::vector<Looper*> loopers;
  for (int64_t i = 0; i < state.range(0); ++i) {
    Looper* looper = scene.CreateObject("Looper").AddComponent<Looper>();
    looper->StartRoutine(looper->Loop());
    loopers.push_back(looper);
  }
  scene.Tick(kFrame);
  for (auto _ : state)
    scene.Tick(kFrame);
  uint64_t steps = 0;
  for (Looper* looper : loopers)
    steps += looper->steps;
  benchmark::DoNotOptimize(steps);
  ReportPerObject(state, state.range(0));
}

BENCHMARK(BM_SceneTick)->Arg(100)->Arg(500)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PlainVirtualLoop)->Arg(100)->Arg(500)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PlainVirtualLoopPacked)->Arg(100)->Arg(500)->Arg(1000)->Arg(10000);
BENCHMARK(BM_HookListPass)->Arg(100)->Arg(500)->Arg(1000)->Arg(10000);
BENCHMARK(BM_SceneTickEmpty);
BENCHMARK(BM_SceneTickSparse);
BENCHMARK(BM_RoutineNextFrame)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
}  // namespace sr::bench

BENCHMARK_MAIN();
