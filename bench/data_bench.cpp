// The data layer: copying templates into the scene, and loading a scene file against the floor
// of parsing its JSON.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "BenchRun.h"
#include "DataFixtures.h"
#include "app/App.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/Json.h"
#include "engine/data/Loader.h"
#include "engine/platform/Runtime.h"

namespace sr::bench {
namespace {

size_t CountTree(const SceneObject& root) {
  size_t count = 1;
  for (const Transform* child : root.GetTransform().Children())
    count += CountTree(child->GetObject());
  return count;
}

// A copy whose references still point into the template would make the timings meaningless,
// so the first copy is checked before anything is timed.
bool CopyIsRemapped(const SceneObject& copy, size_t expected, std::string& why) {
  if (CountTree(copy) != expected) {
    why = "copy has " + std::to_string(CountTree(copy)) + " objects";
    return false;
  }
  for (const Transform* child : copy.GetTransform().Children()) {
    const Mover* mover = child->GetObject().GetComponent<Mover>();
    if (mover == nullptr || mover->target.Get() != &copy) {
      why = "a Mover's target was not remapped to the copy's root";
      return false;
    }
  }
  const Label* label = copy.GetComponent<Label>();
  if (expected > 1 &&
      (label == nullptr || label->partner == nullptr ||
       &label->partner->GetObject().GetTransform().Root() != &copy.GetTransform())) {
    why = "a Label's partner is outside the copy";
    return false;
  }
  return true;
}

// Sets up a run with the template written and loaded; false (benchmark skipped) on a fault.
bool PrepareTemplate(benchmark::State& state, BenchRun& run, const TemplateRef& ref) {
  RegisterFixtureTypes();
  const int64_t count = state.range(0);
  run.WriteAsset("templates/" + ref.name + ".json", TemplateJson(count));
  SceneObject* first = Instantiate(ref, Vec3(0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
  std::string why = "template did not load";
  if (first == nullptr || !CopyIsRemapped(*first, static_cast<size_t>(count), why)) {
    state.SkipWithError(why.c_str());
    return false;
  }
  run.GetScene().DestroyImmediate(*first);
  run.GetScene().Tick(0.0);
  return true;
}

void ReportPerObject(benchmark::State& state, int64_t objects) {
  state.SetItemsProcessed(state.iterations() * objects);
  state.counters["per_object"] = benchmark::Counter(
      static_cast<double>(objects),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Copy a template into the scene and destroy the copy at once. The start queue the copy's
// behaviours joined is drained by an empty frame outside the timed region.
void BM_InstantiateDestroy(benchmark::State& state) {
  BenchRun run;
  const TemplateRef ref{"Crowd" + std::to_string(state.range(0))};
  if (!PrepareTemplate(state, run, ref)) return;
  Scene& scene = run.GetScene();
  for (auto _ : state) {
    SceneObject* copy = Instantiate(ref, Vec3(1.0f, 2.0f, 3.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
    scene.DestroyImmediate(*copy);
    state.PauseTiming();
    scene.Tick(0.0);
    state.ResumeTiming();
  }
  ReportPerObject(state, state.range(0));
}

// Instantiate alone; the destruction and the frame are outside the timed region.
void BM_InstantiateOnly(benchmark::State& state) {
  BenchRun run;
  const TemplateRef ref{"Crowd" + std::to_string(state.range(0))};
  if (!PrepareTemplate(state, run, ref)) return;
  Scene& scene = run.GetScene();
  for (auto _ : state) {
    SceneObject* copy = Instantiate(ref, Vec3(1.0f, 2.0f, 3.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
    state.PauseTiming();
    scene.DestroyImmediate(*copy);
    scene.Tick(0.0);
    state.ResumeTiming();
  }
  ReportPerObject(state, state.range(0));
}

// The scene file of the load benchmarks: groups of five objects, `objects` in all.
const std::string& SceneText(int64_t objects) {
  static std::map<int64_t, std::string> texts;
  std::string& text = texts[objects];
  if (text.empty()) text = SceneJson(objects / 5);
  return text;
}

// A scene file from memory into detached objects, references resolved; the objects are
// destroyed outside the timed region.
void BM_LoadScene(benchmark::State& state) {
  RegisterFixtureTypes();
  BenchRun run;
  Scene& scene = run.GetScene();
  const int64_t objects = state.range(0);
  const std::string& text = SceneText(objects);
  for (auto _ : state) {
    std::vector<SceneObject*> roots;
    IdScope ids;
    std::vector<DataError> errors;
    if (!LoadDataFile(scene, run.Run().Assets(), DataFileKind::Scene, "scenes/Bench.json", text,
                      roots, ids, errors)) {
      const std::string why = errors.empty() ? "load failed" : errors.front().ToString();
      state.SkipWithError(why.c_str());
      break;
    }
    state.PauseTiming();
    size_t built = 0;
    for (SceneObject* root : roots)
      built += CountTree(*root);
    for (SceneObject* root : roots)
      scene.DestroyImmediate(*root);
    state.ResumeTiming();
    if (built != static_cast<size_t>(objects)) {
      state.SkipWithError("the scene did not build every object");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  ReportPerObject(state, objects);
}

// The floor: parsing the same bytes into a plain nlohmann document and freeing it.
void BM_ParseScene(benchmark::State& state) {
  const std::string& text = SceneText(state.range(0));
  for (auto _ : state) {
    nlohmann::json doc = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  ReportPerObject(state, state.range(0));
}

// An app run on the shipped assets (a scratch data folder), for loads of the game's own files.
class ShippedRun {
 public:
  ShippedRun()
      : data(std::filesystem::temp_directory_path() /
             ("spellrun-bench-shipped-" + std::to_string(::getpid()))) {
    RegisterTypes();
    RuntimeOptions options;
    options.dataDir = data;
    options.assetsDir = Runtime::DefaultAssetsDir({});
    runtime = std::make_unique<Runtime>(options);
  }
  ~ShippedRun() {
    runtime.reset();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
  }
  ShippedRun(const ShippedRun&) = delete;
  ShippedRun& operator=(const ShippedRun&) = delete;

  Runtime& Run() { return *runtime; }
  std::string Read(const std::string& relativePath) const {
    std::ifstream in(runtime->Assets().Root() / relativePath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path data;
  std::unique_ptr<Runtime> runtime;
};

// One shipped file through LoadDataFile, its objects destroyed outside the timed region. The
// templates, materials and sounds it names are loaded and cached before timing starts, as the
// game's asset database would have them after the first load.
void LoadShipped(benchmark::State& state, DataFileKind kind, const std::string& name,
                 const std::string& relativePath) {
  ShippedRun run;
  Scene& scene = run.Run().GetScene();
  AssetDatabase& assets = run.Run().Assets();
  std::vector<SceneObject*> roots;
  if (kind == DataFileKind::Template ? assets.GetTemplate(name) == nullptr
                                     : !assets.BuildScene(scene, name, roots)) {
    state.SkipWithError("the file did not load");
    return;
  }
  size_t objects = 0;
  for (SceneObject* root : roots) {
    objects += CountTree(*root);
    scene.DestroyImmediate(*root);
  }
  if (kind == DataFileKind::Template) objects = CountTree(*assets.GetTemplate(name)->root);
  const std::string text = run.Read(relativePath);
  for (auto _ : state) {
    IdScope ids;
    std::vector<DataError> errors;
    roots.clear();
    if (!LoadDataFile(scene, assets, kind, relativePath, text, roots, ids, errors)) {
      state.SkipWithError(errors.empty() ? "load failed" : errors.front().ToString().c_str());
      return;
    }
    state.PauseTiming();
    size_t built = 0;
    for (SceneObject* root : roots) {
      built += CountTree(*root);
      scene.DestroyImmediate(*root);
    }
    state.ResumeTiming();
    if (built != objects) {
      state.SkipWithError("a load built a different number of objects");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  ReportPerObject(state, static_cast<int64_t>(objects));
}

void BM_LoadShippedMainScene(benchmark::State& state) {
  LoadShipped(state, DataFileKind::Scene, "MainScene", "scenes/MainScene.json");
}

void BM_LoadShippedLevel(benchmark::State& state) {
  const std::string level = "levels/Level" + std::to_string(state.range(0));
  LoadShipped(state, DataFileKind::Template, level, "templates/" + level + ".json");
}

// The whole switch to the menu scene, as the game makes it: the previous copy destroyed, the
// file loaded, every object attached and woken.
void BM_LoadSceneNowMainScene(benchmark::State& state) {
  ShippedRun run;
  Scene& scene = run.Run().GetScene();
  if (!scene.LoadSceneNow("MainScene")) {
    state.SkipWithError("MainScene did not load");
    return;
  }
  for (auto _ : state) {
    if (!scene.LoadSceneNow("MainScene")) {
      state.SkipWithError("MainScene did not load");
      return;
    }
  }
}

BENCHMARK(BM_InstantiateDestroy)->Arg(20)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InstantiateOnly)->Arg(20)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadScene)->Arg(100)->Arg(500)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseScene)->Arg(100)->Arg(500)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadShippedMainScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadShippedLevel)->Arg(5)->Arg(12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadSceneNowMainScene)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sr::bench

BENCHMARK_MAIN();
