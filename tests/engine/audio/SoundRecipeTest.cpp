/*
 * Turns small JSON recipes into sample buffers and measures them, so synthesis is checked by peak
 * level, pitch, aliasing, DC offset and loudness rather than against stored audio. The synthesis
 * tests go through Render and read the samples with small measuring helpers, whose windows are
 * sample indexes made by At. The library tests write recipe files into the fixture's asset folder
 * and compare what ClipLibrary returns and logs. The last test runs the same kind of measurements
 * over the real sound folder, with limits read from a JSON plan.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/ClipLibrary.h"
#include "engine/audio/SoundRecipe.h"
#include "engine/data/Json.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

AudioClip Render(const std::string& json) {
  SoundRecipe recipe;
  std::vector<DataError> errors;
  // A failed parse is recorded but does not end the test, so synthesis still runs on whatever
  // parsing left in the recipe. The errors list may be empty even then, hence the check before
  // errors[0].
  EXPECT_TRUE(ParseSoundRecipe(json, "sounds/test.json", recipe, errors))
      << (errors.empty() ? "" : errors[0].ToString());
  return SynthesizeSound(recipe, "test");
}

// Largest absolute sample in [from, to). The end is clamped to the buffer, and an empty window
// gives 0, so an upper-bound check on a window past the end passes without looking at anything.
float Peak(const std::vector<float>& samples, size_t from, size_t to) {
  float peak = 0.0f;
  for (size_t i = from; i < std::min(to, samples.size()); ++i)
    peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

// Upward zero crossings in [from, to): the frequency of a plain wave times the window length.
int Crossings(const std::vector<float>& samples, size_t from, size_t to) {
  int count = 0;
  // Each sample is compared with the one before it, so the scan starts at from + 1. Unlike Peak,
  // this does not clamp the end: to must not exceed samples.size(). A wave that starts exactly at
  // zero has no negative sample before it, so its first rise is not counted.
  for (size_t i = from + 1; i < to; ++i)
    count += samples[i - 1] < 0.0f && samples[i] >= 0.0f ? 1 : 0;
  return count;
}

// Seconds to a sample index, rounded down: 0.5 s at 44.1 kHz is index 22050.
size_t At(double seconds) {
  return static_cast<size_t>(seconds * AudioClip::kSampleRate);
}

// Level to decibels, with 1.0 as 0 dB. The floor of 1e-9 makes silence read -180 dB instead of
// minus infinity.
double Db(double level) {
  return 20.0 * std::log10(std::max(level, 1e-9));
}

// Average jump between neighbouring samples, the yardstick for whether a loop's seam stands out.
// It needs at least two samples, because it divides by the number of gaps.
double MeanAbsStep(const std::vector<float>& samples) {
  double sum = 0.0;
  for (size_t i = 1; i < samples.size(); ++i)
    sum += std::fabs(samples[i] - samples[i - 1]);
  return sum / static_cast<double>(samples.size() - 1);
}

TEST(SoundSynthesisTest, SameRecipeGivesSameSamplesAndRecipesDiffer) {
  const std::string noise =
      R"({"seed": 5, "layers": [{"wave": "noise", "duration": 0.2, "startFrequency": 5000}]})";
  const AudioClip first = Render(noise);
  const AudioClip again = Render(noise);
  EXPECT_EQ(first.samples, again.samples);

  std::string reseeded = noise;
  // The first "5," in the text is the seed's, so only the seed changes and the duration and
  // frequency stay the same.
  reseeded.replace(reseeded.find("5,"), 2, "6,");
  EXPECT_NE(Render(reseeded).samples, first.samples);
  const AudioClip square =
      Render(R"({"layers": [{"wave": "square", "duration": 0.2, "startFrequency": 5000}]})");
  // Equal lengths make sure that the inequality below comes from the sample values and not from a
  // different size.
  ASSERT_EQ(square.samples.size(), first.samples.size());
  EXPECT_NE(square.samples, first.samples);
}

TEST(SoundSynthesisTest, EnvelopeStartsAndEndsSilentAndShapesTheNote) {
  const AudioClip clip = Render(R"({"volume": 0.8, "layers": [{"wave": "square",
      "duration": 1.0, "attack": 0.2, "decay": 0.2, "sustain": 0.5, "release": 0.2}]})");
  ASSERT_EQ(clip.samples.size(), At(1.0));
  EXPECT_DOUBLE_EQ(clip.Length(), 1.0);
  EXPECT_FLOAT_EQ(clip.samples.front(), 0.0f);
  EXPECT_FLOAT_EQ(clip.samples.back(), 0.0f);
  // The square wave shows the envelope level directly: half way up the attack, full at its
  // end, the sustain level in the middle, half of it half way through the release.
  EXPECT_NEAR(Peak(clip.samples, At(0.09), At(0.1)), 0.4f, 0.02f);
  // With the volume of 0.8 the expected peaks are 0.5 * 0.8 = 0.4 at 0.1 s, 0.8 at 0.2 s, 0.5 *
  // 0.8 = 0.4 while sustaining and half of that, 0.2, at 0.9 s. Peak takes the largest value, so a
  // window on a rising slope reads its end and one on a falling slope reads its start.
  EXPECT_NEAR(Peak(clip.samples, At(0.19), At(0.21)), 0.8f, 0.01f);
  EXPECT_NEAR(Peak(clip.samples, At(0.5), At(0.7)), 0.4f, 0.01f);
  EXPECT_NEAR(Peak(clip.samples, At(0.9), At(0.91)), 0.2f, 0.01f);
  EXPECT_LT(Peak(clip.samples, At(0.999), clip.samples.size()), 0.01f);
}

TEST(SoundSynthesisTest, LayersMixFromTheirDelayAndLoudMixesAreScaledToPeakOne) {
  // The second and third layers are identical and overlap from 0.5 s, so together they reach 2 and
  // the whole mix is scaled by one half. The first layer plays alone but is halved with the rest.
  const AudioClip clip = Render(R"({"layers": [
      {"wave": "square", "duration": 0.3, "volume": 1},
      {"wave": "square", "delay": 0.5, "duration": 0.25, "volume": 1},
      {"wave": "square", "delay": 0.5, "duration": 0.25, "volume": 1}]})");
  // The clip ends with its latest layer: 0.5 s of delay plus 0.25 s of sound.
  EXPECT_EQ(clip.samples.size(), At(0.75));
  EXPECT_FLOAT_EQ(Peak(clip.samples, 0, clip.samples.size()), 1.0f);
  EXPECT_EQ(Peak(clip.samples, At(0.31), At(0.49)), 0.0f);          // the gap between the layers
  EXPECT_NEAR(Peak(clip.samples, At(0.1), At(0.2)), 0.35f, 0.01f);  // 0.7 sustain, halved
  EXPECT_FLOAT_EQ(clip.samples.back(), 0.0f);
}

TEST(SoundSynthesisTest, ArpeggioStepsPitchAndRests) {
  const AudioClip clip = Render(R"({"layers": [{"wave": "sine", "duration": 1.5,
      "startFrequency": 400, "attack": 0, "decay": 0, "sustain": 1, "release": 0,
      "arpeggio": {"steps": [0, 12, null], "stepTime": 0.5}}]})");
  // Half a second at 400 Hz gives 200 cycles. Step 12 is an octave up, 800 Hz, so the next half
  // second gives 400, and the null step is a rest.
  EXPECT_NEAR(Crossings(clip.samples, At(0.0), At(0.5)), 200, 1);
  EXPECT_NEAR(Crossings(clip.samples, At(0.5), At(1.0)), 400, 1);
  EXPECT_EQ(Peak(clip.samples, At(1.01), clip.samples.size()), 0.0f);
}

TEST(SoundSynthesisTest, PitchSlidesFromStartToEndFrequency) {
  const AudioClip clip = Render(R"({"layers": [{"wave": "sine", "duration": 1.0,
      "startFrequency": 200, "endFrequency": 800}]})");
  // Exponential: 200 Hz rising to 283 Hz over the first 0.25 s, 566 to 800 over the last.
  EXPECT_NEAR(Crossings(clip.samples, 0, At(0.25)), 60, 2);
  // The pitch is 200 * 4^t, so the cycles between two times are 200 * (4^b - 4^a) / ln 4: about
  // 59.8 for the first quarter second and 169.0 for the last.
  EXPECT_NEAR(Crossings(clip.samples, At(0.75), At(1.0)), 170, 2);
}

TEST(SoundSynthesisTest, RetriggeredStepsAreSeparateNotes) {
  const AudioClip clip = Render(R"({"layers": [{"wave": "square", "duration": 0.4,
      "attack": 0.01, "decay": 0, "sustain": 1, "release": 0.01,
      "arpeggio": {"steps": [0, 7], "stepTime": 0.2, "retrigger": true}}]})");
  EXPECT_NEAR(Peak(clip.samples, At(0.1), At(0.11)), 1.0f, 1e-6);
  // The window reaches 0.1 ms to either side of the note change. With 10 ms ramps the level there
  // is about 1%, while a single held note would still be at 1.0.
  EXPECT_LT(Peak(clip.samples, At(0.1999), At(0.2001)), 0.02f);  // silent between the notes
  EXPECT_NEAR(Peak(clip.samples, At(0.3), At(0.31)), 1.0f, 1e-6);
}

// Amplitude of the `hz` component of samples [from, to), by correlation (Goertzel's sum).
double Amplitude(const std::vector<float>& samples, size_t from, size_t to, double hz) {
  const double w = 2.0 * 3.141592653589793 * hz / AudioClip::kSampleRate;
  double re = 0.0, im = 0.0;
  for (size_t i = from; i < to; ++i) {
    re += samples[i] * std::cos(w * static_cast<double>(i));
    im += samples[i] * std::sin(w * static_cast<double>(i));
  }
  // A sine of amplitude A sums to about A * N / 2 over N samples, so 2 / N brings back A. Taking
  // hypot of both sums makes the result independent of phase. The window should be long or hold
  // whole cycles, or neighbouring frequencies leak in.
  return 2.0 * std::hypot(re, im) / static_cast<double>(to - from);
}

TEST(SoundSynthesisTest, SquareAndSawDoNotAlias) {
  // A 3100 Hz wave's 9th harmonic, 27900 Hz, is above the 22050 Hz limit of 44.1 kHz: sampled
  // naively it folds back to 16200 Hz at a ninth of the fundamental (-19 dB).
  for (const char* wave : {"square", "saw"}) {
    const AudioClip clip = Render(std::string(R"({"layers": [{"wave": ")") + wave +
                                  R"(", "duration": 0.5, "startFrequency": 3100,
        "attack": 0, "decay": 0, "sustain": 1, "release": 0}]})");
    // The window leaves out 50 ms at each end and spans 0.4 s, about 1240 cycles at 3100 Hz and
    // 6480 at 16200 Hz. Both are whole numbers, so the strong fundamental hardly leaks into the
    // alias reading.
    const double fundamental = Amplitude(clip.samples, At(0.05), At(0.45), 3100.0);
    const double alias = Amplitude(clip.samples, At(0.05), At(0.45), 44100.0 - 9 * 3100.0);
    // The ratio below says nothing about level, so this first shows that the wave itself is
    // present.
    EXPECT_GT(fundamental, 0.5) << wave;
    EXPECT_LT(Db(alias / fundamental), -30.0) << wave;
  }
}

TEST(SoundSynthesisTest, NoWaveformCarriesDcWhateverItsDuty) {
  for (const char* layer : {R"("wave": "square", "duty": 0.25)", R"("wave": "square", "duty": 0.1)",
                            R"("wave": "saw")", R"("wave": "triangle")"}) {
    // 0.5 s at 200 Hz: whole cycles, so only an offset is left in the mean.
    const AudioClip clip = Render(std::string(R"({"layers": [{)") + layer +
                                  R"(, "duration": 0.5, "startFrequency": 200,
        "attack": 0, "decay": 0, "sustain": 1, "release": 0}]})");
    double sum = 0.0;
    // A plain square switching between +1 and -1 would average 0.25 - 0.75 = -0.5 at duty 0.25,
    // and -0.8 at duty 0.1, far beyond the 0.002 allowed below.
    for (size_t i = 0; i < At(0.5) - 1; ++i)
      sum += clip.samples[i];
    EXPECT_NEAR(sum / static_cast<double>(At(0.5) - 1), 0.0, 0.002) << layer;
  }
}

TEST(SoundSynthesisTest, LoopsRepeatOnWholeCyclesWithoutASeam) {
  // 110.6 Hz over one second would end 0.6 of a cycle short; the loop tunes it to 111 cycles,
  // and the low-pass starts as it ends.
  const AudioClip clip = Render(R"({"loop": true, "layers": [
      {"wave": "triangle", "duration": 1.0, "startFrequency": 110.6, "lowpass": 800,
       "attack": 0, "decay": 0, "sustain": 1, "release": 0}]})");
  ASSERT_EQ(clip.samples.size(), At(1.0));
  EXPECT_TRUE(clip.loopHint);
  EXPECT_NEAR(Crossings(clip.samples, 0, clip.samples.size()), 111, 1);
  const std::vector<float>& x = clip.samples;
  // On repeat the last sample is followed by the first, so this difference is the step heard at
  // the seam.
  EXPECT_LT(std::fabs(x.front() - x.back()), 2.0 * MeanAbsStep(x));
  // Played twice in a row, the seam looks like any other stretch of the wave.
  std::vector<float> twice(x);
  // The join lies at 1.0 s, in the middle of the 0.9 to 1.1 window. The 0.4 to 0.6 window is
  // equally long and lies away from the join, so a jump in phase would show as a lower amplitude
  // in the first reading.
  twice.insert(twice.end(), x.begin(), x.end());
  EXPECT_NEAR(Amplitude(twice, At(0.9), At(1.1), 111.0), Amplitude(x, At(0.4), At(0.6), 111.0),
              0.01);
}

/// Faulty recipes are each reported in one line naming the file, where and what.
class BadRecipeTest : public EngineTest {};

TEST_F(BadRecipeTest, EachFaultIsOneMessageAndTheClipIsMissing) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  };
  // One layer here and 32 more from the loop make 33, one over the limit.
  std::string manyLayers = R"({"layers": [{})";
  for (int i = 1; i <= 32; ++i)
    manyLayers += ", {}";
  manyLayers += "]}";
  // The last entry keeps a pointer into manyLayers, so that string must not change or go away
  // while the table is in use. Each expected text is a fragment that may stand anywhere in the
  // logged line.
  const Case cases[] = {
      {"not_json", "{ layers: ", "sounds/not_json.json: not valid JSON"},
      {"not_object", "[1, 2]", "sounds/not_object.json: expected an object, found an array"},
      {"no_layers", R"({"volume": 1})", "/layers: missing"},
      {"empty_layers", R"({"layers": []})", "/layers: expected a non-empty array"},
      {"wrong_type", R"({"layers": [{"duration": "long"}]})",
       "/layers/0/duration: expected a number, found a string"},
      {"bad_wave", R"({"layers": [{"wave": "kazoo"}]})",
       "/layers/0/wave: unknown waveform 'kazoo'"},
      {"negative", R"({"layers": [{"wave": "sine"}, {"duration": -1}]})",
       "/layers/1/duration: must be greater than 0"},
      {"loud", R"({"volume": 3, "layers": [{}]})", "/volume: must be at least 0"},
      {"typo", R"({"layers": [{"atack": 0.1}]})", "/layers/0/atack: unknown key 'atack'"},
      {"bad_step", R"({"layers": [{"arpeggio": {"steps": [0, "up"]}}]})",
       "/layers/0/arpeggio/steps/1: expected a number"},
      {"too_long", R"({"layers": [{"delay": 50, "duration": 20}]})",
       "/layers/0: delay + duration must be at most"},
      {"too_many_layers", manyLayers.c_str(), "/layers: has 33 layers, at most 32 are mixed"},
  };
  // One library serves all the cases and is built before their files exist, so each recipe has to
  // be read when it is asked for.
  ClipLibrary library(AssetsDir() / "sounds");
  for (const Case& c : cases) {
    WriteAsset(std::string("sounds/") + c.name + ".json", c.text);
    Log().Clear();
    EXPECT_EQ(library.Get(c.name), nullptr) << c.name;
    // Has to be an ASSERT, as the next check reads Lines()[0].
    ASSERT_EQ(Log().Lines().size(), 1u) << c.name;
    EXPECT_NE(Log().Lines()[0].text.find(c.expected), std::string::npos)
        << c.name << ": " << Log().Lines()[0].text;
    Log().Clear();
    // The second request must fail in silence: a game asking for a broken sound again and again
    // gets a single log line.
    EXPECT_EQ(library.Get(c.name), nullptr);
    EXPECT_TRUE(Log().Lines().empty()) << c.name << " was reported twice";
  }
}

TEST_F(BadRecipeTest, MissingFileAndInvalidNameAreReported) {
  ClipLibrary library(AssetsDir() / "sounds");
  EXPECT_EQ(library.Get("absent"), nullptr);
  // This name is turned down for its form, with a different message from that of a well-formed
  // name that has no file.
  EXPECT_EQ(library.Get("../escape"), nullptr);
  ASSERT_EQ(Log().Lines().size(), 2u);
  EXPECT_TRUE(Log().Contains("sounds/absent.json: there is no sound 'absent'"));
  EXPECT_TRUE(Log().Contains("'../escape' is not a valid sound name"));
}

TEST_F(BadRecipeTest, GoodRecipeIsSynthesisedOnceAndShared) {
  WriteAsset("sounds/ok.json", R"({"layers": [{"duration": 0.25}]})");
  ClipLibrary library(AssetsDir() / "sounds");
  const auto clip = library.Get("ok");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name, "ok");
  // This compares pointers, so the second request must hand back the same clip object and not an
  // equal copy.
  EXPECT_EQ(library.Get("ok"), clip);
  EXPECT_TRUE(Log().Lines().empty());
}

TEST_F(BadRecipeTest, CheckAllReportsEveryFaultyRecipeInTheFolder) {
  WriteAsset("sounds/good.json", R"({"layers": [{}]})");
  WriteAsset("sounds/bad.json", R"({"layers": [{"wave": 3}]})");
  WriteAsset("sounds/worse.json", "nope");
  // The errors are checked by index, so the test also holds CheckAll to reporting bad before
  // worse. The good recipe adds no entry.
  const std::vector<DataError> errors = ClipLibrary::CheckAll(AssetsDir() / "sounds");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].ToString(),
            "sounds/bad.json: /layers/0/wave: expected a string, found an integer");
  EXPECT_EQ(errors[1].ToString(), "sounds/worse.json: not valid JSON");
}

// The loudness plan (tools/sound_plan.json) every shipped recipe must keep to.
struct SoundPlan {
  float peakCeiling = 0.0f;                                 // dBFS
  float phoneLossMax = 0.0f;                                // dB
  std::map<std::string, std::pair<float, float>> windowOf;  // clip -> loudest-100-ms window
};

SoundPlan ReadPlan(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  // The false argument turns parse exceptions off, so bad text gives a discarded value. A file
  // that cannot be opened leaves the text empty and ends in the same failure below.
  const Json j = Json::parse(text.str(), nullptr, false);
  SoundPlan plan;
  if (j.is_discarded()) {
    ADD_FAILURE() << file << " is not valid JSON";
    return plan;
  }
  plan.peakCeiling = j.at("peakCeiling").get<float>();
  plan.phoneLossMax = j.at("phoneLossMax").get<float>();
  // Each class's window is copied to all its clips, so the test can look it up by clip name. A
  // clip listed in two classes keeps the window read last.
  for (const auto& [name, cls] : j.at("classes").items()) {
    const std::pair<float, float> window{cls.at("loudest100ms")[0].get<float>(),
                                         cls.at("loudest100ms")[1].get<float>()};
    for (const Json& clip : cls.at("clips"))
      plan.windowOf[clip.get<std::string>()] = window;
  }
  return plan;
}

// The loudest RMS over any 100 ms (a looping clip's windows wrap around), dBFS.
double Loudest100ms(const std::vector<float>& samples, bool loops) {
  const size_t n = At(0.1);
  std::vector<double> x(samples.begin(), samples.end());
  // Repeating the first 100 ms after the end lets windows run across the loop point. A shorter
  // clip is repeated once in full.
  if (loops) x.insert(x.end(), samples.begin(), samples.begin() + std::min(n, samples.size()));
  double energy = 0.0;
  double loudest = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    energy += x[i] * x[i];
    // Running sum: the new square is added and the one that left the window is taken off, so each
    // sample costs the same whatever the window length. Until n samples are in, the sum only
    // grows, so partial windows cannot beat the first full one.
    if (i >= n) energy -= x[i - n] * x[i - n];
    loudest = std::max(loudest, energy);
  }
  // A clip shorter than 100 ms is averaged over its own length and not diluted with silence. A
  // steady level of 0.5 reads about -6 dB.
  return Db(std::sqrt(loudest / static_cast<double>(std::min(n, x.size()))));
}

// Second-order Butterworth high-pass at 300 Hz: roughly what a phone's speaker leaves.
std::vector<float> PhoneSpeaker(const std::vector<float>& samples) {
  const double w = 2.0 * 3.141592653589793 * 300.0 / AudioClip::kSampleRate;
  const double alpha = std::sin(w) / std::sqrt(2.0);
  const double a0 = 1.0 + alpha;
  // The three feed-forward weights add up to zero, so a constant input gives no output once the
  // filter has settled.
  const double b0 = (1.0 + std::cos(w)) / 2.0 / a0, b1 = -2.0 * b0, b2 = b0;
  const double a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
  std::vector<float> out(samples.size());
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const double x0 = samples[i];
    const double y0 = b0 * x0 + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older values must be moved first: setting x1 before x2 would lose the previous sample.
    x2 = x1, x1 = x0, y2 = y1, y1 = y0;
    out[i] = static_cast<float>(y0);
  }
  return out;
}

// A recipe edit cannot silently break the balance of the set: every shipped clip is in a class
// of the plan, loud as its class, with headroom, without DC, and starts and ends (or loops)
// without a click.
TEST(ShippedSoundsTest, EveryRecipeKeepsToTheLoudnessPlan) {
  const std::filesystem::path assets(SPELLRUN_TEST_ASSETS_DIR);
  const std::filesystem::path folder = assets / "sounds";
  // The plan is found beside the assets folder, so the configured path must not end in a slash, or
  // parent_path would give the assets folder itself.
  const SoundPlan plan = ReadPlan(assets.parent_path() / "tools" / "sound_plan.json");
  EXPECT_TRUE(ClipLibrary::CheckAll(folder).empty());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  }
  // Without this, an empty folder would pass, as the loop below would check nothing.
  ASSERT_FALSE(names.empty());
  ClipLibrary library(folder);
  std::vector<std::vector<float>> seen;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const auto clip = library.Get(name);
    ASSERT_NE(clip, nullptr);
    const std::vector<float>& x = clip->samples;
    const auto window = plan.windowOf.find(name);
    ASSERT_NE(window, plan.windowOf.end()) << "in no class of the loudness plan";
    const double peak = Peak(x, 0, x.size());
    EXPECT_LE(Db(peak), plan.peakCeiling + 0.05);
    double sum = 0.0;
    for (float sample : x)
      sum += sample;
    EXPECT_LT(std::fabs(sum / static_cast<double>(x.size())), 0.005) << "DC offset";
    const double loud = Loudest100ms(x, clip->loopHint);
    EXPECT_GE(loud, window->second.first - 0.25);
    EXPECT_LE(loud, window->second.second + 0.25);
    // Both levels are in dB, so their difference is what the filter removes: a clip at -14 dB that
    // falls to -17 dB loses 3 dB.
    EXPECT_LE(loud - Loudest100ms(PhoneSpeaker(x), clip->loopHint), plan.phoneLossMax + 0.5)
        << "too little of it above 300 Hz for a phone speaker";
    if (clip->loopHint) {
      EXPECT_LT(std::fabs(x.back() - x.front()), 3.0 * MeanAbsStep(x)) << "a click at the seam";
    } else {
      EXPECT_EQ(x.front(), 0.0f);
      // The first millisecond may reach a quarter of the clip's peak, about -12 dB relative to it.
      EXPECT_LE(Peak(x, 0, At(0.001)), peak / 4) << "starts with a click";
      // 0.0316 is -30 dBFS, allowed over the last 5 ms. The subtraction is unsigned, so it relies
      // on the clip being at least that long.
      EXPECT_LE(Peak(x, x.size() - At(0.005), x.size()), 0.0316f) << "not faded out at its end";
    }
    // Only sample-for-sample equality counts, as with a recipe copied under a second name.
    EXPECT_EQ(std::find(seen.begin(), seen.end(), x), seen.end()) << "sounds like another";
    seen.push_back(x);
  }
  for (const char* loop : {"menu_music", "slomo_drone"}) {
    const auto clip = library.Get(loop);
    ASSERT_NE(clip, nullptr) << loop;
    EXPECT_TRUE(clip->loopHint) << loop;
    EXPECT_GE(clip->Length(), 2.0) << loop;
  }
}

}  // namespace
}  // namespace sr::test
