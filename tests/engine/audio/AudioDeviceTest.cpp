#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/SoundRecipe.h"
#include "engine/audio/openal/OpenAlDevice.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

// Tests must never make a sound, and test machines usually have no sound card: OpenAL Soft's
// null backend is a real mixer that outputs nowhere. It has to be chosen before the library's
// first call, hence at static initialisation; a value set by whoever runs the tests wins.
const bool kQuietOpenAl = [] {
  setenv("ALSOFT_DRIVERS", "null", 0);
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  return true;
}();

std::shared_ptr<const AudioClip> Tone(double seconds) {
  SoundRecipe recipe;
  recipe.layers.push_back(SoundLayer{});
  recipe.layers[0].duration = static_cast<float>(seconds);
  return std::make_shared<const AudioClip>(SynthesizeSound(recipe, "tone"));
}

using AudioDeviceTest = EngineTest;

TEST_F(AudioDeviceTest, UnopenableDeviceLogsOneLineAndGivesASilentDevice) {
  AudioDeviceOptions options;
  options.deviceName = "no device is called this";
  const std::unique_ptr<AudioDevice> device = CreateAudioDevice(options);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(Log().Lines().size(), 1u);
  EXPECT_EQ(Log().Lines()[0].level, LogLevel::Warning);
  EXPECT_TRUE(Log().Contains("no audio device named 'no device is called this'"));
  EXPECT_TRUE(Log().Contains("runs silent"));

  auto* silent = dynamic_cast<NullAudioDevice*>(device.get());
  ASSERT_NE(silent, nullptr);
  const VoiceId voice = silent->Play(Tone(0.5), 1.0f, false);
  EXPECT_TRUE(silent->IsPlaying(voice));  // sources still see their voices run
  EXPECT_TRUE(silent->Played().empty());  // but nothing is kept
}

TEST_F(AudioDeviceTest, MuteOptionReachesTheFallbackDevice) {
  AudioDeviceOptions options;
  options.deviceName = "no device is called this";
  options.mute = true;
  EXPECT_TRUE(CreateAudioDevice(options)->IsMuted());
}

TEST_F(AudioDeviceTest, OpenAlDevicePlaysStopsAndForgetsVoices) {
  std::string error;
  const std::unique_ptr<OpenAlDevice> device = OpenAlDevice::Open("", error);
  if (device == nullptr) GTEST_SKIP() << "OpenAL opened no device: " << error;
  const auto clip = Tone(30.0);  // far longer than the test runs, so it cannot end by itself
  const VoiceId looping = device->Play(clip, 0.5f, true);
  const VoiceId once = device->Play(clip, 1.0f, false);
  ASSERT_NE(looping, 0u);
  ASSERT_NE(once, 0u);
  EXPECT_NE(looping, once);
  EXPECT_TRUE(device->IsPlaying(looping));
  EXPECT_TRUE(device->IsPlaying(once));
  device->SetVolume(looping, 0.2f);
  device->Stop(once);
  EXPECT_FALSE(device->IsPlaying(once));
  EXPECT_TRUE(device->IsPlaying(looping));
  device->SetMuted(true);
  EXPECT_TRUE(device->IsMuted());
  EXPECT_FALSE(device->IsPlaying(0));
}

TEST_F(AudioDeviceTest, OpenAlVoicePoolGivesWayToNewSoundsButNotToLoops) {
  std::string error;
  const std::unique_ptr<OpenAlDevice> device = OpenAlDevice::Open("", error);
  if (device == nullptr) GTEST_SKIP() << "OpenAL opened no device: " << error;
  const auto clip = Tone(30.0);
  const VoiceId music = device->Play(clip, 1.0f, true);
  VoiceId first = 0;
  for (size_t i = 1; i < OpenAlDevice::kVoiceCount; ++i) {
    const VoiceId voice = device->Play(clip, 1.0f, false);
    if (first == 0) first = voice;
  }
  const VoiceId extra = device->Play(clip, 1.0f, false);
  ASSERT_NE(extra, 0u);
  EXPECT_TRUE(device->IsPlaying(extra));
  EXPECT_FALSE(device->IsPlaying(first));  // the oldest one-shot made way
  EXPECT_TRUE(device->IsPlaying(music));
}

}  // namespace
}  // namespace sr::test
