/*
 * Checks the rule that lowers a voice's gain when overlapping sounds would together exceed a
 * ceiling. Tests play clips of known peak on a recording device, move the unscaled clock by hand,
 * and compare the granted gains. They also mix the records down to samples, so that the limit is
 * measured on the resulting sound as well as on the gains.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Headroom.h"
#include "engine/audio/MixDown.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/SoundRecipe.h"
#include "engine/core/Time.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

// A clip of `seconds` that peaks at `peak`: a sine held at full level, faded at its ends.
std::shared_ptr<const AudioClip> Tone(const std::string& name, double seconds, float peak,
                                      float hz = 440.0f) {
  SoundRecipe recipe;
  recipe.volume = peak;
  SoundLayer layer;
  layer.duration = static_cast<float>(seconds);
  layer.startFrequency = layer.endFrequency = hz;
  // With no decay, full sustain and 1 ms ends, the envelope stays at full level for nearly the
  // whole clip, so its peak equals the recipe volume.
  layer.attack = 0.001f;
  layer.decay = 0.0f;
  layer.sustain = 1.0f;
  layer.release = 0.001f;
  recipe.layers.push_back(layer);
  return std::make_shared<const AudioClip>(SynthesizeSound(recipe, name));
}

// Largest absolute sample, so negative swings count too; an empty mix gives 0.
float PeakOf(const std::vector<float>& mix) {
  float peak = 0.0f;
  for (float sample : mix)
    peak = std::max(peak, std::fabs(sample));
  return peak;
}

class HeadroomTest : public EngineTest {
 protected:
  // Renders what the device has recorded so far. Clips are looked up by name, and at() throws on
  // one that is not in the map.
  std::vector<float> Mix(double seconds) {
    return MixDown(
        device, [this](const std::string& name) { return clips.at(name); }, seconds);
  }
  VoiceId Play(const std::string& name, float volume, bool loop = false) {
    return device.Play(clips.at(name), volume, loop);
  }

  // A device of the test's own, used directly without sources or frames.
  NullAudioDevice device;
  std::map<std::string, std::shared_ptr<const AudioClip>> clips{
      {"loud", Tone("loud", 0.5, 0.7f)},
      {"short", Tone("short", 0.1, 0.5f, 660.0f)},
      {"bed", Tone("bed", 1.0, 0.4f, 110.0f)}};
};

TEST_F(HeadroomTest, ALoneVoiceGetsTheGainItAsksFor) {
  Play("loud", 1.0f);
  ASSERT_EQ(device.Played().size(), 1u);
  EXPECT_FLOAT_EQ(device.Played()[0].gain, 1.0f);
  EXPECT_NEAR(PeakOf(Mix(0.6)), 0.7f, 0.01f);
}

TEST_F(HeadroomTest, OverlapsThatWouldClipAreHeldUnderFullScale) {
  // Three loud voices at once would peak at 2.1; each later one gets what is left.
  for (int i = 0; i < 3; ++i)
    Play("loud", 1.0f);
  Time::unscaledTime += 0.05;  // and one a little later, over the others' sustain
  Play("short", 1.0f);
  const std::vector<float> mix = Mix(1.0);
  EXPECT_LE(PeakOf(mix), HeadroomRule::kCeiling + 1e-4f);
  EXPECT_GT(PeakOf(mix), 0.9f) << "the rule took away more than it had to";
  EXPECT_FLOAT_EQ(device.Played()[0].gain, 1.0f);
  // Against the first voice's 0.7, even a ceiling of 1.0 would leave the second 0.3 / 0.7, about
  // 0.43.
  EXPECT_LT(device.Played()[1].gain, 0.5f);
}

TEST_F(HeadroomTest, OnlyWhatStillSoundsCounts) {
  Play("short", 1.0f);
  Time::unscaledTime += 0.2;  // it has ended
  Play("loud", 1.0f);
  EXPECT_FLOAT_EQ(device.Played()[1].gain, 1.0f);
  const VoiceId bed = Play("bed", 1.0f, true);
  // The loud clip still sounds at 0.7, and the bed peaks at 0.4, so its gain is the remaining room
  // divided by 0.4.
  EXPECT_NEAR(device.Played()[2].gain, (HeadroomRule::kCeiling - 0.7f) / 0.4f, 0.02f);
  device.Stop(bed);
  // The second loud voice ran from 0.2 s to 0.7 s; the clock is now at 0.8 s.
  Time::unscaledTime += 0.6;
  Play("loud", 1.0f);  // the other loud one has ended and the loop was stopped
  EXPECT_GT(device.Played()[3].gain, 0.95f);
  EXPECT_LE(PeakOf(Mix(2.0)), HeadroomRule::kCeiling + 1e-4f);
}

TEST_F(HeadroomTest, RaisingAGainIsCappedAndLoweringItIsNot) {
  Play("loud", 1.0f);
  const VoiceId bed = Play("bed", 0.2f, true);
  // 0.7 + 0.2 * 0.4 = 0.78 fits under the ceiling, so the request is granted in full.
  EXPECT_FLOAT_EQ(device.Played()[1].gain, 0.2f);
  device.SetVolume(bed, 1.0f);  // a fade-in reaching its top
  ASSERT_FALSE(device.GainChanges().empty());
  // At full volume the sum would be 1.1, so the raise stops at the room left beside the loud
  // voice.
  EXPECT_NEAR(device.GainChanges().back().gain, (HeadroomRule::kCeiling - 0.7f) / 0.4f, 0.02f);
  device.SetVolume(bed, 0.1f);
  EXPECT_FLOAT_EQ(device.GainChanges().back().gain, 0.1f);
  EXPECT_LE(PeakOf(Mix(1.0)), HeadroomRule::kCeiling + 1e-4f);
}

}  // namespace
}  // namespace sr::test
