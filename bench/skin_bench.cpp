// What skinned characters cost: loading every shipped glTF model, and skinning and drawing the
// five dressed runner presets side by side while their rigs move (bone matrices each frame, the
// faces' eyelid blend shape changing every frame, so each preset's merged mesh is rewritten
// where its face lies), on the CPU side alone and as a real GL frame on the offscreen context
// (Mesa's llvmpipe when there is no GPU).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/App.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/platform/OffscreenContext.h"
#include "engine/platform/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"
#include "engine/render/gl/GlRenderer.h"

namespace sr::bench {
namespace {
namespace fs = std::filesystem;

const char* const kPresets[] = {"characters/Cap", "characters/Hood", "characters/Crown",
                                "characters/Backpack", "characters/Helmet"};

fs::path Assets() {
  return Runtime::DefaultAssetsDir({});
}

std::vector<std::string> ModelNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Assets() / "models")) {
    const fs::path extension = entry.path().extension();
    if (extension == ".gltf" || extension == ".glb") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void BM_LoadEveryModel(benchmark::State& state) {
  RegisterTypes();
  const std::vector<std::string> names = ModelNames();
  size_t vertices = 0;
  for (auto _ : state) {
    Scene scratch;
    AssetDatabase assets(Assets());
    assets.SetScene(scratch);
    vertices = 0;
    for (const std::string& name : names) {
      const TemplateAsset* model = assets.GetModel(name);
      if (model == nullptr) {
        state.SkipWithError(("model " + name + " does not load").c_str());
        return;
      }
      std::vector<SkinnedMeshRenderer*> renderers;
      model->root->GetComponentsInChildren(renderers, true);
      for (const SkinnedMeshRenderer* r : renderers)
        vertices += r->sharedMesh->vertices.size();
    }
  }
  state.counters["models"] = static_cast<double>(names.size());
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_LoadEveryModel)->Unit(benchmark::kMillisecond);

// The five presets in a row before a camera, their behaviours off (no game runs), with a light.
class Parade {
 public:
  Parade() : runtime(Options()) {
    Scene& scene = runtime.GetScene();
    for (size_t i = 0; i < std::size(kPresets); ++i) {
      const TemplateAsset* preset = AssetDatabase::Current().GetTemplate(kPresets[i]);
      if (preset == nullptr) continue;
      CloneMap copies;
      SceneObject& copy = CloneTree(scene, *preset->root, copies);
      std::vector<Behaviour*> behaviours;
      copy.GetComponentsInChildren(behaviours, true);
      for (Behaviour* b : behaviours) {
        if (dynamic_cast<Renderer*>(b) == nullptr) b->SetEnabled(false);
      }
      copy.GetTransform().SetPosition(Vec3(static_cast<float>(i) * 1.2f - 2.4f, 0, 0));
      scene.Attach(copy);
      std::vector<SkinnedMeshRenderer*> renderers;
      copy.GetComponentsInChildren(renderers);
      for (SkinnedMeshRenderer* r : renderers) {
        skinned.push_back(r);
        for (const Ref<Transform>& bone : r->bones) {
          if (Transform* t = bone.Get(); t != nullptr && t->GetObject().Name() == "ArmL")
            arms.push_back(t);
        }
      }
    }
    SceneObject& eye = scene.CreateObject("Camera");
    eye.SetTag("MainCamera");
    eye.GetTransform().SetPosition(Vec3(0, 1.2f, -5));
    eye.AddComponent<Camera>();
    scene.CreateObject("Sun").AddComponent<Light>();
  }

  bool Ready() const { return skinned.size() >= std::size(kPresets); }
  Scene& GetScene() { return runtime.GetScene(); }
  size_t SkinnedCount() const { return skinned.size(); }

  /// Swings every left arm and moves every blend shape, as a running, blinking crowd would.
  void Pose(int frame) {
    const float swing = static_cast<float>(frame % 60) - 30.0f;
    for (Transform* arm : arms)
      arm->SetLocalEulerAngles(Vec3(swing, 0, 0));
    for (SkinnedMeshRenderer* r : skinned) {
      if (r->BlendShapeCount() > 0) r->SetBlendShapeWeight(0, static_cast<float>(frame % 100));
    }
  }

 private:
  static RuntimeOptions Options() {
    RegisterTypes();
    RuntimeOptions options;
    options.dataDir = fs::temp_directory_path() / "spellrun-skin-bench";
    options.assetsDir = Assets();
    return options;
  }

  Runtime runtime;
  std::vector<SkinnedMeshRenderer*> skinned;
  std::vector<Transform*> arms;
};

// The draws that skin (a preset's merged pieces are one); the presets' blob shadows are another.
size_t SkinnedDraws(const RenderQueue& queue) {
  size_t draws = 0;
  for (const DrawBatch& batch : queue.Batches())
    draws += batch.bones != nullptr ? 1 : 0;
  return draws;
}

void BM_SkinFivePresets(benchmark::State& state) {
  Parade parade;
  if (!parade.Ready()) {
    state.SkipWithError("the presets have no skinned renderers");
    return;
  }
  RenderQueue queue;
  int frame = 0;
  for (auto _ : state) {
    parade.Pose(++frame);
    queue.Build(parade.GetScene(), RenderView{});
    benchmark::DoNotOptimize(queue.Batches().data());
  }
  state.counters["skinned_renderers"] = static_cast<double>(parade.SkinnedCount());
  state.counters["draw_calls"] = queue.Stats().drawCalls;
  state.counters["skinned_draws"] = static_cast<double>(SkinnedDraws(queue));
}
BENCHMARK(BM_SkinFivePresets)->Unit(benchmark::kMicrosecond);

void BM_GlFiveDressedPresets(benchmark::State& state) {
  constexpr int kWidth = 270, kHeight = 480;  // a quarter of the phone reference in each axis
  OffscreenContext context(kWidth, kHeight);
  if (!context.Ok()) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  Screen::width = kWidth;
  Screen::height = kHeight;
  {
    Parade parade;
    GlRenderer renderer(parade.GetScene());
    if (!parade.Ready() || !renderer.Initialise()) {
      state.SkipWithError("no presets or no shaders");
      return;
    }
    int frame = 0;
    for (auto _ : state) {
      parade.Pose(++frame);
      renderer.Render();
      glFinish();
    }
    state.counters["draw_calls"] = renderer.LastStats().drawCalls;
    state.counters["skinned_renderers"] = static_cast<double>(parade.SkinnedCount());
    state.counters["skinned_draws"] = static_cast<double>(SkinnedDraws(renderer.Queue()));
  }
  Screen::Reset();
}
BENCHMARK(BM_GlFiveDressedPresets)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sr::bench

BENCHMARK_MAIN();
