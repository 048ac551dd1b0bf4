// Sound synthesis: how fast the shipped recipes render into clips (they are made at scene
// load), and each waveform on its own with a pitch slide and an arpeggio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/SoundRecipe.h"

namespace sr::bench {
namespace {

namespace fs = std::filesystem;

std::vector<SoundRecipe> ShippedRecipes() {
  const fs::path folder = fs::path(__FILE__).parent_path().parent_path() / "assets" / "sounds";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<SoundRecipe> recipes;
  for (const fs::path& file : files) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<DataError> errors;
    SoundRecipe recipe;
    if (ParseSoundRecipe(text.str(), file.filename().string(), recipe, errors))
      recipes.push_back(std::move(recipe));
  }
  return recipes;
}

// Counters: `audio_s` is seconds of sound made per run, `x_realtime` how many times faster than
// it plays.
void BM_ShippedSet(benchmark::State& state) {
  const std::vector<SoundRecipe> recipes = ShippedRecipes();
  if (recipes.empty()) {
    state.SkipWithError("no recipes found");
    return;
  }
  double seconds = 0.0;
  for (auto _ : state) {
    seconds = 0.0;
    for (const SoundRecipe& recipe : recipes) {
      const AudioClip clip = SynthesizeSound(recipe, "bench");
      seconds += clip.Length();
      benchmark::DoNotOptimize(clip.samples.data());
    }
  }
  state.counters["clips"] = static_cast<double>(recipes.size());
  state.counters["audio_s"] = seconds;
  state.counters["x_realtime"] = benchmark::Counter(
      seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShippedSet)->Unit(benchmark::kMillisecond);

// One second of one layer of the given waveform.
void BM_Waveform(benchmark::State& state) {
  SoundRecipe recipe;
  SoundLayer layer;
  layer.wave = static_cast<Waveform>(state.range(0));
  layer.duration = 1.0f;
  layer.startFrequency = 220.0f;
  layer.endFrequency = 880.0f;
  layer.lowpass = 3000.0f;
  layer.arpeggio = {0.0f, 4.0f, 7.0f, 12.0f};
  layer.stepTime = 0.05f;
  layer.retrigger = true;
  recipe.layers.push_back(layer);
  for (auto _ : state) {
    const AudioClip clip = SynthesizeSound(recipe, "bench");
    benchmark::DoNotOptimize(clip.samples.data());
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Waveform)
    ->ArgName("wave")
    ->DenseRange(static_cast<int>(Waveform::Sine), static_cast<int>(Waveform::Noise))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sr::bench

BENCHMARK_MAIN();
