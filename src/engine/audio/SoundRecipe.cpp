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
  if (layers->size() > kMaxSoundLayers) {
    return ctx.Error("/layers", "has " + std::to_string(layers->size()) + " layers, at most " +
                                    std::to_string(kMaxSoundLayers) + " are mixed");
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

// ADSR phases of one note, shortened in proportion when they do not fit its length.
struct Adsr {
  double attack = 0.0;
  double decay = 0.0;
  double release = 0.0;
  double sustain = 0.0;
  double length = 0.0;
  double releaseStart = 0.0;
  double attackRate = 0.0;   // level per s of the attack
  double decayRate = 0.0;    // level lost per s of the decay
  double releaseRate = 0.0;  // level per s left before the end, in the release

  Adsr(const SoundLayer& layer, double noteLength)
      : attack(layer.attack),
        decay(layer.decay),
        release(layer.release),
        sustain(layer.sustain),
        length(noteLength) {
    const double phases = attack + decay + release;
    if (phases > length && phases > 0.0) {
      const double fit = length / phases;
      attack *= fit;
      decay *= fit;
      release *= fit;
    }
    releaseStart = length - release;
    attackRate = attack > 0.0 ? 1.0 / attack : 0.0;
    decayRate = decay > 0.0 ? (1.0 - sustain) / decay : 0.0;
    releaseRate = release > 0.0 ? Held(releaseStart) / release : 0.0;
  }

  double Held(double at) const {
    if (at < attack) return at * attackRate;
    if (at < attack + decay) return 1.0 - (at - attack) * decayRate;
    return sustain;
  }

  // The level at `t` s into the note; the release reaches 0 exactly at `length`.
  double At(double t) const {
    if (t >= length) return 0.0;
    if (t < releaseStart) return Held(t);
    return (length - t) * releaseRate;
  }
};

// The PolyBLEP residual of a unit step at phase 0, for a phase advancing `dt` per sample: added
// to a naive waveform it rounds each jump over two samples, which removes nearly all aliasing.
double PolyBlep(double phase, double dt) {
  if (phase < dt) {
    const double x = phase / dt;
    return x + x - x * x - 1.0;
  }
  if (phase > 1.0 - dt) {
    const double x = (phase - 1.0) / dt;
    return x * x + x + x + 1.0;
  }
  return 0.0;
}

// sin(2π phase) for phase in [0, 1): a Taylor series over the folded quarter wave, within 1e-7.
double Sine(double phase) {
  double q = 0.5 - phase;  // sin(2π phase) = sin(2π q), q in (-0.5, 0.5]
  if (q > 0.25) q = 0.5 - q;
  if (q < -0.25) q = -0.5 - q;
  const double x = kTwoPi * q;
  const double x2 = x * x;
  return x * (1.0 + x2 * (-1.0 / 6 +
                          x2 * (1.0 / 120 + x2 * (-1.0 / 5040 +
                                                  x2 * (1.0 / 362880 + x2 * (-1.0 / 39916800))))));
}

// One sample of the oscillator at `phase` (advancing `dt` per sample). Square and saw are
// band-limited; the square's offset from an uneven duty is taken out, so no wave has DC.
double Oscillator(const SoundLayer& layer, double phase, double dt, Random& noise, double& held,
                  bool wrapped) {
  switch (layer.wave) {
    case Waveform::Sine:
      return Sine(phase);
    case Waveform::Square: {
      const double duty = layer.duty;
      double fall = phase - duty;
      if (fall < 0.0) fall += 1.0;
      const double naive = phase < duty ? 1.0 : -1.0;
      return naive + PolyBlep(phase, dt) - PolyBlep(fall, dt) - (2.0 * duty - 1.0);
    }
    case Waveform::Triangle:
      return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
    case Waveform::Saw:
      return 2.0 * phase - 1.0 - PolyBlep(phase, dt);
    case Waveform::Noise:
      if (wrapped) held = static_cast<double>(noise.Range(-1.0f, 1.0f));
      return held;
  }
  return 0.0;
}

// Walks a layer's pitch sample by sample: the exponential slide as one multiplication per
// sample, the arpeggio's factor recomputed only when its step changes.
class PitchTrack {
 public:
  PitchTrack(const SoundLayer& layer, size_t count, bool periodic)
      : arpeggio(layer.arpeggio),
        stepSamples(layer.stepTime * AudioClip::kSampleRate),
        nextStepAt(stepSamples) {
    const double spans = periodic ? static_cast<double>(count) : static_cast<double>(count - 1);
    slide = std::pow(static_cast<double>(layer.endFrequency) / layer.startFrequency, 1.0 / spans);
    base = layer.startFrequency;
  }

  /// Arpeggio step of sample `i` (0 without an arpeggio); `i` counts up by one per call.
  size_t Step(size_t i) {
    while (!arpeggio.empty() && static_cast<double>(i) >= nextStepAt) {
      ++step;
      nextStepAt = static_cast<double>(step + 1) * stepSamples;
    }
    return step;
  }
  /// The semitones of step `index`; nullopt for a rest.
  const std::optional<float>& Semitones(size_t index) const {
    return arpeggio[index % arpeggio.size()];
  }
  /// Frequency of the current sample, then moves on to the next; `index` is its step.
  double Next(size_t index) {
    if (!arpeggio.empty() && index != factorStep) {
      factorStep = index;
      const std::optional<float>& semitones = Semitones(index);
      factor = semitones ? std::exp2(static_cast<double>(*semitones) / 12.0) : 1.0;
    }
    const double frequency = base * factor;
    base *= slide;
    return frequency;
  }

 private:
  const std::vector<std::optional<float>>& arpeggio;
  double stepSamples;
  double nextStepAt;  // the first sample of the next step
  size_t step = 0;
  double slide = 1.0;
  double base = 0.0;
  double factor = 1.0;
  size_t factorStep = static_cast<size_t>(-1);
};

// The phase a layer travels over `count` samples, in cycles.
double TotalCycles(const SoundLayer& layer, size_t count, int rate) {
  PitchTrack pitch(layer, count, true);
  double cycles = 0.0;
  for (size_t i = 0; i < count; ++i)
    cycles += pitch.Next(pitch.Step(i)) / rate;
  return cycles;
}

// A gentle one-pole low-pass over `samples`. A periodic layer is filtered as if it had been
// playing already, so the filter's state at its end meets its start and the loop has no seam.
void LowPass(std::vector<double>& samples, float cutoffHz, bool periodic, int rate) {
  const double a = 1.0 - std::exp(-kTwoPi * static_cast<double>(cutoffHz) / rate);
  double state = 0.0;
  if (periodic) {
    // Long enough for the state to forget where it started (to 1e-5).
    const auto settle = std::min(samples.size(), static_cast<size_t>(12.0 / a) + 1);
    for (size_t i = samples.size() - settle; i < samples.size(); ++i)
      state += a * (samples[i] - state);
  }
  for (double& sample : samples) {
    state += a * (sample - state);
    sample = state;
  }
}

// Renders one layer, `count` samples long. A `periodic` layer (of a looping recipe) is sampled
// so that its end leads straight back into its start, on a whole number of cycles.
void RenderLayer(const SoundLayer& layer, uint32_t seed, float* out, size_t count, bool periodic,
                 int rate) {
  Random noise(seed);
  double held = static_cast<double>(noise.Range(-1.0f, 1.0f));
  double tune = 1.0;
  if (periodic) {
    const double cycles = TotalCycles(layer, count, rate);
    if (cycles >= 0.5) tune = std::round(cycles) / cycles;
  }
  const double duration = static_cast<double>(count) / rate;
  // One-shots: the last sample sits exactly at the end, so that every envelope reaches 0.
  const double dtTime = periodic ? 1.0 / rate : duration / static_cast<double>(count - 1);
  const bool retrigger = layer.retrigger && !layer.arpeggio.empty();
  const double step = layer.stepTime;
  const Adsr whole(layer, duration);
  std::optional<Adsr> note;
  size_t noteIndex = static_cast<size_t>(-1);
  PitchTrack pitch(layer, count, periodic);
  std::vector<double> samples(count);
  double phase = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double t = i + 1 == count && !periodic ? duration : dtTime * static_cast<double>(i);
    const size_t index = pitch.Step(i);
    double level = 1.0;
    if (!layer.arpeggio.empty() && !pitch.Semitones(index)) level = 0.0;
    if (retrigger && level > 0.0) {
      const double noteStart = static_cast<double>(index) * step;
      if (index != noteIndex) {
        note.emplace(layer, std::min(step, duration - noteStart));
        noteIndex = index;
      }
      level = note->At(t - noteStart);
    }
    if (!retrigger) level *= periodic ? whole.Held(t) : whole.At(t);
    const double dt = std::min(pitch.Next(index) * tune / rate, 0.5);
    phase += dt;
    const bool wrapped = phase >= 1.0;
    if (wrapped) phase -= std::floor(phase);
    samples[i] = Oscillator(layer, phase, dt, noise, held, wrapped) * level;
  }
  if (layer.lowpass > 0.0f) LowPass(samples, layer.lowpass, periodic, rate);
  for (size_t i = 0; i < count; ++i)
    out[i] += static_cast<float>(samples[i] * static_cast<double>(layer.volume));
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
    const auto count = std::max<size_t>(
        static_cast<size_t>(std::lround(static_cast<double>(layer.duration) * rate)), 2);
    // Only a layer that spans the whole loop can be made to repeat seamlessly.
    const bool periodic = recipe.loop && start == 0 && count == total;
    RenderLayer(layer, recipe.seed * 7919u + static_cast<uint32_t>(i), clip.samples.data() + start,
                count, periodic, rate);
  }
  float peak = 0.0f;
  for (float& sample : clip.samples) {
    sample *= recipe.volume;
    peak = std::max(peak, std::fabs(sample));
  }
  if (peak > 1.0f) {
    for (float& sample : clip.samples)
      sample *= 1.0f / peak;
  }
  clip.MeasurePeaks();
  return clip;
}

}  // namespace sr
