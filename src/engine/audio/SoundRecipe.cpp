#include "engine/audio/SoundRecipe.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <sstream>
#include <string_view>

#include "engine/data/FieldCodec.h"
#include "engine/data/Json.h"
#include "engine/data/ReadContext.h"
#include "engine/math/Random.h"

namespace sr {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kMaxFrequency = 20000.0f;

bool CheckKeys(const Json& object, std::initializer_list<std::string_view> known, ReadContext& ctx,
               const std::string& path) {
  bool ok = true;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (std::find(known.begin(), known.end(), std::string_view(it.key())) == known.end()) {
      ctx.Error(JsonPathJoin(path, it.key()), "unknown key '" + it.key() + "'");
      ok = false;
    }
  }
  return ok;
}

// Reads an optional number and checks it lies in [min, max] (min excluded when `minOpen`).
void ReadNumber(const Json& object, const char* key, float& out, float min, float max, bool minOpen,
                ReadContext& ctx, const std::string& path) {
  auto it = object.find(key);
  if (it == object.end()) return;
  const std::string at = JsonPathJoin(path, key);
  float value = 0.0f;
  if (!ReadFloat(*it, value, ctx, at)) return;
  if ((minOpen ? value <= min : value < min) || value > max) {
    std::ostringstream message;
    message << "must be " << (minOpen ? "greater than " : "at least ") << min << " and at most "
            << max << ", found " << value;
    ctx.Error(at, message.str());
    return;
  }
  out = value;
}

void ReadBool(const Json& object, const char* key, bool& out, ReadContext& ctx,
              const std::string& path) {
  auto it = object.find(key);
  if (it != object.end()) FieldCodec<bool>::Read(*it, out, ctx, JsonPathJoin(path, key));
}

void ReadWave(const Json& object, Waveform& out, ReadContext& ctx, const std::string& path) {
  auto it = object.find("wave");
  if (it == object.end()) return;
  const std::string at = JsonPathJoin(path, "wave");
  if (!it->is_string()) return ctx.Error(at, "expected a string, found " + DescribeJsonType(*it));
  static const std::pair<const char*, Waveform> kNames[] = {{"sine", Waveform::Sine},
                                                            {"square", Waveform::Square},
                                                            {"triangle", Waveform::Triangle},
                                                            {"saw", Waveform::Saw},
                                                            {"noise", Waveform::Noise}};
  const std::string& name = it->get_ref<const std::string&>();
  for (const auto& [text, wave] : kNames) {
    if (name == text) {
      out = wave;
      return;
    }
  }
  ctx.Error(at, "unknown waveform '" + name + "' (expected sine, square, triangle, saw or noise)");
}

void ReadArpeggio(const Json& object, SoundLayer& layer, ReadContext& ctx,
                  const std::string& path) {
  auto it = object.find("arpeggio");
  if (it == object.end()) return;
  const std::string at = JsonPathJoin(path, "arpeggio");
  if (!it->is_object()) return ctx.Error(at, "expected an object, found " + DescribeJsonType(*it));
  CheckKeys(*it, {"steps", "stepTime", "retrigger"}, ctx, at);
  ReadNumber(*it, "stepTime", layer.stepTime, 0.0f, kMaxSoundSeconds, true, ctx, at);
  ReadBool(*it, "retrigger", layer.retrigger, ctx, at);
  auto steps = it->find("steps");
  const std::string stepsAt = JsonPathJoin(at, "steps");
  if (steps == it->end()) return ctx.Error(stepsAt, "missing: an array of semitone steps");
  if (!steps->is_array() || steps->empty()) {
    return ctx.Error(stepsAt,
                     "expected a non-empty array of semitone steps (null = a rest), found " +
                         DescribeJsonType(*steps));
  }
  layer.arpeggio.clear();
  for (size_t i = 0; i < steps->size(); ++i) {
    const Json& step = (*steps)[i];
    float semitones = 0.0f;
    if (step.is_null()) {
      layer.arpeggio.emplace_back();
    } else if (ReadFloat(step, semitones, ctx, JsonPathJoin(stepsAt, i))) {
      if (std::fabs(semitones) > 48.0f) {
        ctx.Error(JsonPathJoin(stepsAt, i), "a step must be within 48 semitones");
      }
      layer.arpeggio.emplace_back(semitones);
    }
  }
}

void ReadLayer(const Json& j, SoundLayer& layer, ReadContext& ctx, const std::string& path) {
  if (!j.is_object()) return ctx.Error(path, "expected an object, found " + DescribeJsonType(j));
  CheckKeys(j,
            {"wave", "delay", "duration", "attack", "decay", "sustain", "release", "startFrequency",
             "endFrequency", "volume", "duty", "lowpass", "arpeggio"},
            ctx, path);
  ReadWave(j, layer.wave, ctx, path);
  ReadNumber(j, "delay", layer.delay, 0.0f, kMaxSoundSeconds, false, ctx, path);
  ReadNumber(j, "duration", layer.duration, 0.0f, kMaxSoundSeconds, true, ctx, path);
  ReadNumber(j, "attack", layer.attack, 0.0f, kMaxSoundSeconds, false, ctx, path);
  ReadNumber(j, "decay", layer.decay, 0.0f, kMaxSoundSeconds, false, ctx, path);
  ReadNumber(j, "sustain", layer.sustain, 0.0f, 1.0f, false, ctx, path);
  ReadNumber(j, "release", layer.release, 0.0f, kMaxSoundSeconds, false, ctx, path);
  ReadNumber(j, "startFrequency", layer.startFrequency, 0.0f, kMaxFrequency, true, ctx, path);
  layer.endFrequency = layer.startFrequency;
  ReadNumber(j, "endFrequency", layer.endFrequency, 0.0f, kMaxFrequency, true, ctx, path);
  ReadNumber(j, "volume", layer.volume, 0.0f, 1.0f, false, ctx, path);
  ReadNumber(j, "duty", layer.duty, 0.0f, 1.0f, true, ctx, path);
  ReadNumber(j, "lowpass", layer.lowpass, 0.0f, kMaxFrequency, false, ctx, path);
  ReadArpeggio(j, layer, ctx, path);
  if (layer.delay + layer.duration > kMaxSoundSeconds) {
    std::ostringstream message;
    message << "delay + duration must be at most " << kMaxSoundSeconds << " s";
    ctx.Error(path, message.str());
  }
}

void ReadRecipe(const Json& j, SoundRecipe& out, ReadContext& ctx) {
  if (!j.is_object()) return ctx.Error("", "expected an object, found " + DescribeJsonType(j));
  CheckKeys(j, {"volume", "loop", "seed", "layers"}, ctx, "");
  ReadNumber(j, "volume", out.volume, 0.0f, 1.0f, false, ctx, "");
  ReadBool(j, "loop", out.loop, ctx, "");
  if (auto seed = j.find("seed"); seed != j.end())
    FieldCodec<uint32_t>::Read(*seed, out.seed, ctx, "/seed");
  auto layers = j.find("layers");
  if (layers == j.end()) return ctx.Error("/layers", "missing: an array of layers");
  if (!layers->is_array() || layers->empty()) {
    return ctx.Error("/layers",
                     "expected a non-empty array of layers, found " + DescribeJsonType(*layers));
  }
  out.layers.assign(layers->size(), SoundLayer{});
  for (size_t i = 0; i < layers->size(); ++i)
    ReadLayer((*layers)[i], out.layers[i], ctx, JsonPathJoin("/layers", i));
}

}  // namespace

bool ParseSoundRecipe(const std::string& text, const std::string& file, SoundRecipe& out,
                      std::vector<DataError>& errors) {
  const size_t before = errors.size();
  ReadContext ctx(file, errors, nullptr);
  const Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    ctx.Error("", "not valid JSON");
    return false;
  }
  SoundRecipe recipe;
  ReadRecipe(j, recipe, ctx);
  if (errors.size() != before) return false;
  out = std::move(recipe);
  return true;
}

namespace {

// ADSR level at `t` seconds into a note of `length` seconds. Phases that do not fit are
// shortened in proportion, and the release always ends at 0 exactly at `length`.
double Envelope(double t, double length, const SoundLayer& layer) {
  double attack = layer.attack;
  double decay = layer.decay;
  double release = layer.release;
  const double phases = attack + decay + release;
  if (phases > length && phases > 0.0) {
    const double fit = length / phases;
    attack *= fit;
    decay *= fit;
    release *= fit;
  }
  auto held = [&](double at) {
    if (at < attack) return at / attack;
    if (at < attack + decay) return 1.0 - (1.0 - layer.sustain) * (at - attack) / decay;
    return static_cast<double>(layer.sustain);
  };
  const double releaseStart = length - release;
  if (t >= length) return 0.0;
  if (t < releaseStart) return held(t);
  return held(releaseStart) * (length - t) / release;
}

double Oscillator(Waveform wave, double phase, float duty, Random& noise, double& held,
                  bool wrapped) {
  switch (wave) {
    case Waveform::Sine:
      return std::sin(kTwoPi * phase);
    case Waveform::Square:
      return phase < duty ? 1.0 : -1.0;
    case Waveform::Triangle:
      return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
    case Waveform::Saw:
      return 2.0 * phase - 1.0;
    case Waveform::Noise:
      if (wrapped) held = static_cast<double>(noise.Range(-1.0f, 1.0f));
      return held;
  }
  return 0.0;
}

void RenderLayer(const SoundLayer& layer, uint32_t seed, float* out, size_t count, int rate) {
  Random noise(seed);
  double held = static_cast<double>(noise.Range(-1.0f, 1.0f));
  double phase = 0.0;
  double filtered = 0.0;
  const double cutoff = layer.lowpass > 0.0f
                            ? 1.0 - std::exp(-kTwoPi * static_cast<double>(layer.lowpass) / rate)
                            : 1.0;
  const double duration = static_cast<double>(count) / rate;
  const double ratio = static_cast<double>(layer.endFrequency) / layer.startFrequency;
  const double step = layer.stepTime;
  for (size_t i = 0; i < count; ++i) {
    // The last sample sits exactly at the end so that every envelope reaches 0.
    const double t = i + 1 == count
                         ? duration
                         : duration * static_cast<double>(i) / static_cast<double>(count - 1);
    double frequency = layer.startFrequency * std::pow(ratio, t / duration);
    double level = 1.0;
    if (!layer.arpeggio.empty()) {
      const auto index = static_cast<size_t>(std::floor(t / step));
      const std::optional<float>& semitones = layer.arpeggio[index % layer.arpeggio.size()];
      if (semitones) frequency *= std::pow(2.0, static_cast<double>(*semitones) / 12.0);
      if (!semitones) level = 0.0;
      if (layer.retrigger && semitones) {
        const double noteStart = static_cast<double>(index) * step;
        level = Envelope(t - noteStart, std::min(step, duration - noteStart), layer);
      }
    }
    if (layer.arpeggio.empty() || !layer.retrigger) level *= Envelope(t, duration, layer);
    phase += frequency / rate;
    const bool wrapped = phase >= 1.0;
    phase -= std::floor(phase);
    const double raw = Oscillator(layer.wave, phase, layer.duty, noise, held, wrapped);
    filtered += cutoff * (raw - filtered);
    out[i] += static_cast<float>(filtered * level * static_cast<double>(layer.volume));
  }
}

}  // namespace

AudioClip SynthesizeSound(const SoundRecipe& recipe, std::string name) {
  AudioClip clip;
  clip.name = std::move(name);
  clip.loopHint = recipe.loop;
  const int rate = clip.sampleRate;
  size_t total = 0;
  for (const SoundLayer& layer : recipe.layers) {
    const auto start = static_cast<size_t>(std::lround(static_cast<double>(layer.delay) * rate));
    const auto count = static_cast<size_t>(std::lround(static_cast<double>(layer.duration) * rate));
    total = std::max(total, start + std::max<size_t>(count, 2));
  }
  clip.samples.assign(total, 0.0f);
  for (size_t i = 0; i < recipe.layers.size(); ++i) {
    const SoundLayer& layer = recipe.layers[i];
    const auto start = static_cast<size_t>(std::lround(static_cast<double>(layer.delay) * rate));
    const auto count = static_cast<size_t>(std::lround(static_cast<double>(layer.duration) * rate));
    RenderLayer(layer, recipe.seed * 7919u + static_cast<uint32_t>(i), clip.samples.data() + start,
                std::max<size_t>(count, 2), rate);
  }
  float peak = 0.0f;
  for (float& sample : clip.samples) {
    sample *= recipe.volume;
    peak = std::max(peak, std::fabs(sample));
  }
  if (peak > 1.0f) {
    for (float& sample : clip.samples)
      sample /= peak;
  }
  return clip;
}

}  // namespace sr
