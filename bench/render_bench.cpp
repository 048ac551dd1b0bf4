// What a frame costs the renderer: draw calls and state changes per frame, and the time to batch
// the scene, for a 500-object and a 10,000-object scene that use every primitive with three
// materials, plus a particle burst; and the game's own screens (menu, play, slow motion,
// results) as the game draws them. The GL cases draw real frames on the offscreen context (Mesa's
// llvmpipe when there is no GPU).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "BenchRun.h"
#include "GameScreens.h"
#include "app/App.h"
#include "engine/core/Screen.h"
#include "engine/platform/OffscreenContext.h"
#include "engine/platform/Replay.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/storage/StoredSettings.h"
#include "game/GameController.h"

namespace sr::bench {
namespace {
namespace fs = std::filesystem;

constexpr Primitive kShapes[] = {Primitive::Box,     Primitive::Sphere, Primitive::Cylinder,
                                 Primitive::Capsule, Primitive::Cone,   Primitive::Plane,
                                 Primitive::Quad};

// A level-like field of N objects ahead of the camera: every (shape, material) pair occurs at
// both sizes, so the draw count must not depend on N.
void BuildLevel(Scene& scene, int count) {
  const MaterialRef materials[] = {
      Material::Make(Color{0.4f, 0.8f, 0.3f, 1}), Material::Make(Color{0.9f, 0.8f, 0.6f, 1}),
      Material::Make(Color{1.0f, 0.2f, 0.1f, 1}, Shading::Lit, Color{0.3f, 0.0f, 0.0f, 1})};
  for (int i = 0; i < count; ++i) {
    SceneObject& object = scene.CreateObject("o");
    object.GetTransform().SetPosition(
        Vec3(static_cast<float>(i % 20) - 10.0f, 0.0f, static_cast<float>(i / 20) * 0.5f + 2.0f));
    object.GetTransform().SetLocalScale(Vec3(0.4f));
    MeshRenderer* r = object.AddComponent<MeshRenderer>();
    r->mesh = Mesh::Get(kShapes[i % 7]);
    r->SetSharedMaterial(materials[(i / 7) % 3]);
  }
  SceneObject& eye = scene.CreateObject("Camera");
  eye.SetTag("MainCamera");
  eye.GetTransform().SetPosition(Vec3(0, 8, -10));
  eye.GetTransform().SetEulerAngles(Vec3(35, 0, 0));
  eye.AddComponent<Camera>();
  scene.CreateObject("Sun").AddComponent<Light>();
  scene.CreateObject("Fog").AddComponent<Fog>();
  ParticleSystem* burst = scene.CreateObject("Burst").AddComponent<ParticleSystem>();
  burst->burstCount = 30;
  burst->lifetime = 1e6f;  // keeps flying for the whole benchmark
  burst->Play();
}

void Report(benchmark::State& state, int drawCalls, int stateChanges, int instances) {
  state.counters["draw_calls"] = drawCalls;
  state.counters["state_changes"] = stateChanges;
  state.counters["instances"] = instances;
}

void BM_RenderQueueBuild(benchmark::State& state) {
  BenchRun run;
  BuildLevel(run.GetScene(), static_cast<int>(state.range(0)));
  RenderView view;
  RenderQueue queue;
  for (auto _ : state) {
    queue.Build(run.GetScene(), view);
    benchmark::DoNotOptimize(queue.Batches().data());
  }
  const RenderStats stats = queue.Stats();
  // The backend adds one draw (and two bindings) for the post-processing pass.
  Report(state, stats.drawCalls + 1, stats.stateChanges + 2, stats.instances);
  state.counters["per_object"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderQueueBuild)->Arg(500)->Arg(10000)->Unit(benchmark::kMicrosecond);

constexpr int kWidth = 270, kHeight = 480;  // a quarter of the phone reference in each axis

// Times the renderer's frame, finished by the driver, and reports what the last one issued.
void DrawFrames(benchmark::State& state, GlRenderer& renderer) {
  for (auto _ : state) {
    renderer.Render();
    glFinish();
  }
  const GlRenderer::FrameStats& stats = renderer.LastStats();
  Report(state, stats.drawCalls, stats.stateChanges, stats.instances);
}

// The field of N objects alone: its draws must not grow with N.
void BM_GlFrame(benchmark::State& state) {
  OffscreenContext context(kWidth, kHeight);
  if (!context.Ok()) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  BenchRun run;
  Screen::width = kWidth;
  Screen::height = kHeight;
  BuildLevel(run.GetScene(), static_cast<int>(state.range(0)));
  {
    GlRenderer renderer(run.GetScene());
    if (!renderer.Initialise()) {
      state.SkipWithError("shaders do not build");
      return;
    }
    DrawFrames(state, renderer);
  }
  Screen::Reset();
}
BENCHMARK(BM_GlFrame)->Arg(500)->Arg(10000)->Unit(benchmark::kMillisecond);

// Plays level `level` from a fresh install in `data` until `screen` has shown for half a second
// (the menu without the replay, which leaves it at once), then times drawing that frame again.
void DrawGameScreen(benchmark::State& state, int level, GameScreen screen, const Replay& replay,
                    const fs::path& data) {
  RuntimeOptions options;
  options.dataDir = data;
  options.assetsDir = Runtime::DefaultAssetsDir({});
  options.seed = replay.seed;
  Runtime runtime(options);
  Screen::width = kWidth;
  Screen::height = kHeight;
  runtime.Settings().SetInt(spellrun::GameController::CURRENT_LEVEL_PREF_KEY, level - 1);
  runtime.Settings().SetInt(spellrun::GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, level - 1);
  GlRenderer renderer(runtime.GetScene());
  if (!renderer.Initialise() || !runtime.GetScene().LoadSceneNow("MainScene")) {
    state.SkipWithError("no shaders or no MainScene");
    return;
  }
  ReplayPlayer player(replay);
  if (screen != GameScreen::Menu) runtime.GetInput().SetFeed(&player);
  constexpr int kShownFrames = 30;
  int shown = 0;
  for (int64_t frame = 0; shown < kShownFrames && frame < replay.frames + 600; ++frame) {
    runtime.Tick(replay.frameStep);
    shown = ScreenNow() == screen ? shown + 1 : 0;
  }
  runtime.GetInput().SetFeed(nullptr);
  if (shown < kShownFrames) {
    state.SkipWithError("the replay never stays on that screen");
    return;
  }
  DrawFrames(state, renderer);
  state.SetLabel("level " + std::to_string(level) + " " +
                 kScreenNames[static_cast<size_t>(screen)]);
}

// The game's own frames: MainScene on the shipped assets, on level `range(0)` at screen
// `range(1)` (a GameScreen): the level, its effects, the post pass and that screen's canvases,
// drawn as the game draws them.
void BM_GlGameScreen(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  Replay replay;
  std::string error;
  const fs::path replays = Runtime::DefaultAssetsDir({}) / "replays";
  if (!Replay::Load(replays / ("Level" + std::to_string(level) + ".replay"), replay, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  OffscreenContext context(kWidth, kHeight);
  if (!context.Ok()) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  RegisterTypes();
  Log::SetSink([](LogLevel logLevel, std::string_view text) {
    if (logLevel >= LogLevel::Error)
      std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  });
  const fs::path data =
      fs::temp_directory_path() / ("spellrun-render-bench-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(level) + "-" + std::to_string(state.range(1)));
  DrawGameScreen(state, level, static_cast<GameScreen>(state.range(1)), replay, data);
  std::error_code ec;
  fs::remove_all(data, ec);
  Screen::Reset();
  Log::SetSink({});
}
BENCHMARK(BM_GlGameScreen)->ArgsProduct({{2, 5}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sr::bench

BENCHMARK_MAIN();
