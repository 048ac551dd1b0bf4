#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/ClipLibrary.h"
#include "engine/audio/SoundRecipe.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

AudioClip Render(const std::string& json) {
  SoundRecipe recipe;
  std::vector<DataError> errors;
  EXPECT_TRUE(ParseSoundRecipe(json, "sounds/test.json", recipe, errors))
      << (errors.empty() ? "" : errors[0].ToString());
  return SynthesizeSound(recipe, "test");
}

float Peak(const std::vector<float>& samples, size_t from, size_t to) {
  float peak = 0.0f;
  for (size_t i = from; i < std::min(to, samples.size()); ++i)
    peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

// Upward zero crossings in [from, to): the frequency of a plain wave times the window length.
int Crossings(const std::vector<float>& samples, size_t from, size_t to) {
  int count = 0;
  for (size_t i = from + 1; i < to; ++i)
    count += samples[i - 1] < 0.0f && samples[i] >= 0.0f ? 1 : 0;
  return count;
}

size_t At(double seconds) {
  return static_cast<size_t>(seconds * AudioClip::kSampleRate);
}

TEST(SoundSynthesisTest, SameRecipeGivesSameSamplesAndRecipesDiffer) {
  const std::string noise =
      R"({"seed": 5, "layers": [{"wave": "noise", "duration": 0.2, "startFrequency": 5000}]})";
  const AudioClip first = Render(noise);
  const AudioClip again = Render(noise);
  EXPECT_EQ(first.samples, again.samples);

  std::string reseeded = noise;
  reseeded.replace(reseeded.find("5,"), 2, "6,");
  EXPECT_NE(Render(reseeded).samples, first.samples);
  const AudioClip square =
      Render(R"({"layers": [{"wave": "square", "duration": 0.2, "startFrequency": 5000}]})");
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
  EXPECT_NEAR(Peak(clip.samples, At(0.19), At(0.21)), 0.8f, 0.01f);
  EXPECT_NEAR(Peak(clip.samples, At(0.5), At(0.7)), 0.4f, 0.01f);
  EXPECT_NEAR(Peak(clip.samples, At(0.9), At(0.91)), 0.2f, 0.01f);
  EXPECT_LT(Peak(clip.samples, At(0.999), clip.samples.size()), 0.01f);
}

TEST(SoundSynthesisTest, LayersMixFromTheirDelayAndLoudMixesAreScaledToPeakOne) {
  const AudioClip clip = Render(R"({"layers": [
      {"wave": "square", "duration": 0.3, "volume": 1},
      {"wave": "square", "delay": 0.5, "duration": 0.25, "volume": 1},
      {"wave": "square", "delay": 0.5, "duration": 0.25, "volume": 1}]})");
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
  EXPECT_NEAR(Crossings(clip.samples, At(0.0), At(0.5)), 200, 1);
  EXPECT_NEAR(Crossings(clip.samples, At(0.5), At(1.0)), 400, 1);
  EXPECT_EQ(Peak(clip.samples, At(1.01), clip.samples.size()), 0.0f);
}

TEST(SoundSynthesisTest, PitchSlidesFromStartToEndFrequency) {
  const AudioClip clip = Render(R"({"layers": [{"wave": "sine", "duration": 1.0,
      "startFrequency": 200, "endFrequency": 800}]})");
  // Exponential: 200 Hz rising to 283 Hz over the first 0.25 s, 566 to 800 over the last.
  EXPECT_NEAR(Crossings(clip.samples, 0, At(0.25)), 60, 2);
  EXPECT_NEAR(Crossings(clip.samples, At(0.75), At(1.0)), 170, 2);
}

TEST(SoundSynthesisTest, RetriggeredStepsAreSeparateNotes) {
  const AudioClip clip = Render(R"({"layers": [{"wave": "square", "duration": 0.4,
      "attack": 0.01, "decay": 0, "sustain": 1, "release": 0.01,
      "arpeggio": {"steps": [0, 7], "stepTime": 0.2, "retrigger": true}}]})");
  EXPECT_NEAR(Peak(clip.samples, At(0.1), At(0.11)), 1.0f, 1e-6);
  EXPECT_LT(Peak(clip.samples, At(0.1999), At(0.2001)), 0.02f);  // silent between the notes
  EXPECT_NEAR(Peak(clip.samples, At(0.3), At(0.31)), 1.0f, 1e-6);
}

/// Faulty recipes are each reported in one line naming the file, where and what.
class BadRecipeTest : public EngineTest {};

TEST_F(BadRecipeTest, EachFaultIsOneMessageAndTheClipIsMissing) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  };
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
  };
  ClipLibrary library(AssetsDir() / "sounds");
  for (const Case& c : cases) {
    WriteAsset(std::string("sounds/") + c.name + ".json", c.text);
    Log().Clear();
    EXPECT_EQ(library.Get(c.name), nullptr) << c.name;
    ASSERT_EQ(Log().Lines().size(), 1u) << c.name;
    EXPECT_NE(Log().Lines()[0].text.find(c.expected), std::string::npos)
        << c.name << ": " << Log().Lines()[0].text;
    Log().Clear();
    EXPECT_EQ(library.Get(c.name), nullptr);
    EXPECT_TRUE(Log().Lines().empty()) << c.name << " was reported twice";
  }
}

TEST_F(BadRecipeTest, MissingFileAndInvalidNameAreReported) {
  ClipLibrary library(AssetsDir() / "sounds");
  EXPECT_EQ(library.Get("absent"), nullptr);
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
  EXPECT_EQ(library.Get("ok"), clip);
  EXPECT_TRUE(Log().Lines().empty());
}

TEST_F(BadRecipeTest, CheckAllReportsEveryFaultyRecipeInTheFolder) {
  WriteAsset("sounds/good.json", R"({"layers": [{}]})");
  WriteAsset("sounds/bad.json", R"({"layers": [{"wave": 3}]})");
  WriteAsset("sounds/worse.json", "nope");
  const std::vector<DataError> errors = ClipLibrary::CheckAll(AssetsDir() / "sounds");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].ToString(),
            "sounds/bad.json: /layers/0/wave: expected a string, found an integer");
  EXPECT_EQ(errors[1].ToString(), "sounds/worse.json: not valid JSON");
}

TEST(ShippedSoundsTest, EveryGameSoundLoadsAndStaysInRange) {
  const std::filesystem::path folder = std::filesystem::path(SPELLRUN_TEST_ASSETS_DIR) / "sounds";
  EXPECT_TRUE(ClipLibrary::CheckAll(folder).empty());
  ClipLibrary library(folder);
  const char* effects[] = {"button_click", "toggle",   "coins_spent", "coin_collect",
                           "push_1",       "push_2",   "push_3",      "boom",
                           "poof",         "pop",      "slash",       "smash",
                           "jump",         "big_jump", "enchant",     "car_collect",
                           "car_wear_off", "win",      "lose",        "failed_action"};
  std::vector<std::vector<float>> seen;
  auto check = [&](const char* name, bool loops, double minLength, double maxLength) {
    const auto clip = library.Get(name);
    ASSERT_NE(clip, nullptr) << name;
    EXPECT_EQ(clip->loopHint, loops) << name;
    EXPECT_GE(clip->Length(), minLength) << name;
    EXPECT_LE(clip->Length(), maxLength) << name;
    const float peak = Peak(clip->samples, 0, clip->samples.size());
    EXPECT_LE(peak, 1.0f) << name;
    EXPECT_GT(peak, 0.3f) << name << " is nearly silent";
    EXPECT_FLOAT_EQ(clip->samples.front(), 0.0f) << name;
    EXPECT_FLOAT_EQ(clip->samples.back(), 0.0f) << name;
    EXPECT_EQ(std::find(seen.begin(), seen.end(), clip->samples), seen.end())
        << name << " sounds like another";
    seen.push_back(clip->samples);
  };
  for (const char* name : effects)
    check(name, false, 0.03, 2.0);
  check("menu_music", true, 8.0, 16.0);
  check("slomo_drone", true, 2.0, 16.0);
}

}  // namespace
}  // namespace sr::test
