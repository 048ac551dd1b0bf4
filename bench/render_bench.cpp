// What a frame costs the renderer: draw calls and state changes per frame, and the time to batch
// the scene, for a 500-object and a 10,000-object scene that use every primitive with three
// materials, plus a particle burst. The GL case draws the real frame on the offscreen context
// (Mesa's llvmpipe when there is no GPU).

#include <benchmark/benchmark.h>

#include "BenchRun.h"
#include "engine/core/Screen.h"
#include "engine/platform/OffscreenContext.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace sr::bench {
namespace {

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

// A menu-like overlay over the level: rounded panels, icons and labels, as the game's HUD and
// results panel have. Its batches must not grow with the level either.
void BuildHud(Scene& scene) {
  SceneObject& canvasObject = scene.CreateObject("Hud");
  canvasObject.AddComponent<Canvas>();
  canvasObject.AddComponent<RectTransform>();
  for (int i = 0; i < 12; ++i) {
    SceneObject& panel = scene.CreateObject("Panel", &canvasObject.GetTransform());
    RectTransform* rect = panel.AddComponent<RectTransform>();
    rect->SetSizeDelta(Vec2(300.0f, 120.0f));
    rect->SetAnchoredPosition(Vec2(static_cast<float>(i % 3) * 320.0f - 320.0f,
                                   static_cast<float>(i / 3) * 140.0f - 210.0f));
    Image* image = panel.AddComponent<Image>();
    image->color = Color{0.95f, 0.75f, 0.2f, 1.0f};
    image->cornerRadius = 24.0f;
    SceneObject& label = scene.CreateObject("Label", &panel.GetTransform());
    RectTransform* labelRect = label.AddComponent<RectTransform>();
    labelRect->SetAnchorMin(Vec2(0.0f));
    labelRect->SetAnchorMax(Vec2(1.0f));
    labelRect->SetSizeDelta(Vec2(0.0f));
    Text* text = label.AddComponent<Text>();
    text->text = "Gold " + std::to_string(100 * i);
    text->fontSize = 48.0f;
  }
}

void BM_GlFrame(benchmark::State& state) {
  constexpr int kWidth = 270, kHeight = 480;  // a quarter of the phone reference in each axis
  OffscreenContext context(kWidth, kHeight);
  if (!context.Ok()) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  BenchRun run;
  Screen::width = kWidth;
  Screen::height = kHeight;
  BuildLevel(run.GetScene(), static_cast<int>(state.range(0)));
  BuildHud(run.GetScene());
  {
    GlRenderer renderer(run.GetScene());
    if (!renderer.Initialise()) {
      state.SkipWithError("shaders do not build");
      return;
    }
    for (auto _ : state) {
      renderer.Render();
      glFinish();
    }
    const GlRenderer::FrameStats& stats = renderer.LastStats();
    Report(state, stats.drawCalls, stats.stateChanges, stats.instances);
  }
  Screen::Reset();
}
BENCHMARK(BM_GlFrame)->Arg(500)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sr::bench

BENCHMARK_MAIN();
