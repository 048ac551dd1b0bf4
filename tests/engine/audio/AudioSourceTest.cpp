/*
 * Drives sources against a recording device and checks what reaches it: which clip, at what
 * volume, when, and which voices still run. A test sets up a source, calls it, moves the clock on
 * in frames of 1/60 s, then reads the device's records and running voices. Clip length is counted
 * in game time but fades in real time, so the frame counts below depend on which clock applies.
 * Records outlast their voices, so an earlier voice can still be looked up after it has ended.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Time.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

// A plain 0.5 s tone: long enough to straddle several 1/60 s frames.
constexpr const char* kTone = R"({"layers": [{"wave": "sine", "duration": 0.5}]})";

/// A run with a recording device installed and two short clips in its assets.
class AudioSourceTest : public EngineTest {
 protected:
  // Both assets are written before a test body runs, so a source can ask for either by name. At
  // 1/60 s a frame, the tone lasts 30 frames and the blip 6.
  AudioSourceTest() {
    WriteAsset("sounds/tone.json", kTone);
    WriteAsset("sounds/blip.json", R"({"layers": [{"wave": "square", "duration": 0.1}]})");
  }
  // The fields are set after the source has been added, and playOnEnable is left alone, so nothing
  // sounds until the test calls Play or PlayOneShot.
  AudioSource& MakeSource(float volume = 1.0f, bool loop = false) {
    AudioSource& source = Add<AudioSource>(Create("speaker"));
    source.clip = AudioClipRef{"tone"};
    source.volume = volume;
    source.loop = loop;
    return source;
  }

  NullAudioDevice& device = Audio();
};

TEST_F(AudioSourceTest, PlayRecordsClipVolumeGameTimeAndLoop) {
  AudioSource& source = MakeSource(0.8f, true);
  // 30 frames of 1/60 s put the clock at 0.5 s, so the recorded time cannot be mistaken for a zero
  // default.
  Step(30);
  source.Play();
  // Asserting the size first ends the test before an empty list is indexed.
  ASSERT_EQ(device.Played().size(), 1u);
  const NullAudioDevice::PlayRecord& record = device.Played()[0];
  EXPECT_EQ(record.clip, "tone");
  EXPECT_FLOAT_EQ(record.volume, 0.8f);
  EXPECT_NEAR(record.time, 0.5, 1e-9);
  EXPECT_TRUE(record.loop);
  EXPECT_FALSE(record.muted);
}

// The source volume is limited to 1 before scaling and the product again after it: 1.5 with scale
// 0.5 gives 0.5, not 0.75, and 0.8 with scale 2 gives 1, not 1.6. A product of zero is still
// played and recorded.
TEST_F(AudioSourceTest, OneShotPlaysAtSourceVolumeTimesScale) {
  struct Case {
    float volume, scale, expected;
  };
  for (const Case& c : {Case{1.0f, 1.0f, 1.0f}, Case{0.5f, 0.6f, 0.3f}, Case{0.25f, 0.0f, 0.0f},
                        Case{0.8f, 2.0f, 1.0f}, Case{1.5f, 0.5f, 0.5f}}) {
    // Clearing the records lets the size check and index 0 refer to this case's sound alone.
    device.ClearPlayed();
    AudioSource& source = MakeSource(c.volume);
    source.PlayOneShot(AudioClipRef{"blip"}, c.scale);
    ASSERT_EQ(device.Played().size(), 1u);
    EXPECT_EQ(device.Played()[0].clip, "blip");
    EXPECT_NEAR(device.Played()[0].volume, c.expected, 1e-6)
        << "volume " << c.volume << " scale " << c.scale;
  }
}

TEST_F(AudioSourceTest, VolumeChangeReachesPlayingVoices) {
  AudioSource& source = MakeSource(1.0f, true);
  source.Play();
  source.PlayOneShot(AudioClipRef{"tone"}, 0.5f);
  const VoiceId main = device.Played()[0].voice;
  const VoiceId shot = device.Played()[1].voice;
  source.SetVolume(0.4f);
  EXPECT_FLOAT_EQ(source.GetVolume(), 0.4f);
  // A voice without a volume yields -1, which matches no expected value, so a lost voice fails
  // here.
  EXPECT_FLOAT_EQ(device.VoiceVolume(main).value_or(-1.0f), 0.4f);
  // The one-shot keeps its own scale under the new source volume: 0.4 * 0.5 = 0.2.
  EXPECT_FLOAT_EQ(device.VoiceVolume(shot).value_or(-1.0f), 0.2f);
}

TEST_F(AudioSourceTest, VoiceWithoutLoopEndsAfterClipLengthInGameTime) {
  AudioSource& source = MakeSource();
  // Starting one frame in shows that the length is counted from Play, not from time zero.
  Step(1);
  source.Play();
  Step(29);  // 29/60 s of the 0.5 s clip
  EXPECT_TRUE(source.IsPlaying());
  Step(1);
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(device.PlayingCount(), 0u);
}

TEST_F(AudioSourceTest, SlowGameTimeLengthensTheVoice) {
  AudioSource& source = MakeSource();
  Time::timeScale = 0.5f;
  source.Play();
  Step(45);  // 0.75 s real, 0.375 s game
  EXPECT_TRUE(source.IsPlaying());
  // 60 frames are now 1 s real and 0.5 s game, exactly the clip's length.
  Step(15);
  EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioSourceTest, LoopingVoicePlaysPastClipLengthUntilStopped) {
  AudioSource& source = MakeSource(1.0f, true);
  source.Play();
  source.PlayOneShot(AudioClipRef{"tone"});
  // 2.5 s, five times the clip's length.
  Step(150);
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_EQ(device.PlayingCount(), 1u);  // the one-shot never loops
  source.Stop();
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(device.PlayingCount(), 0u);
}

TEST_F(AudioSourceTest, StopSilencesMainVoiceAndOneShots) {
  AudioSource& source = MakeSource();
  source.Play();
  source.PlayOneShot(AudioClipRef{"tone"});
  source.PlayOneShot(AudioClipRef{"blip"});
  ASSERT_EQ(device.PlayingCount(), 3u);
  source.Stop();
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(device.PlayingCount(), 0u);
}

TEST_F(AudioSourceTest, OverlappingOneShotsCutOffNothing) {
  AudioSource& source = MakeSource(1.0f, true);
  source.Play();
  for (int i = 0; i < 3; ++i) {
    source.PlayOneShot(AudioClipRef{"tone"});
    Step(5);
  }
  EXPECT_TRUE(source.IsPlaying());
  // The one-shots began at frames 0, 5 and 10. At frame 15 the oldest has run 0.25 s of its 0.5 s,
  // so three of them and the looping main voice remain.
  EXPECT_EQ(device.PlayingCount(), 4u);
  for (const NullAudioDevice::PlayRecord& record : device.Played())
    EXPECT_TRUE(device.IsPlaying(record.voice)) << record.clip << " at " << record.time;
}

TEST_F(AudioSourceTest, PlayAgainRestartsFromTheBeginning) {
  AudioSource& source = MakeSource();
  source.Play();
  Step(20);
  source.Play();
  ASSERT_EQ(device.Played().size(), 2u);
  // With no fade-out set, the restart cuts the first voice at once instead of layering the two.
  EXPECT_FALSE(device.IsPlaying(device.Played()[0].voice));
  EXPECT_EQ(device.PlayingCount(), 1u);
  Step(29);  // 0.5 s after the restart, not after the first start
  EXPECT_TRUE(source.IsPlaying());
  Step(1);
  EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioSourceTest, DisabledSourceFallsSilentAndPlaysNothing) {
  AudioSource& source = MakeSource(1.0f, true);
  source.Play();
  source.PlayOneShot(AudioClipRef{"blip"});
  source.SetEnabled(false);
  EXPECT_EQ(device.PlayingCount(), 0u);
  source.Play();
  EXPECT_FALSE(source.IsPlaying());
  // Still the two records from before disabling: the refused Play added none.
  EXPECT_EQ(device.Played().size(), 2u);
}

TEST_F(AudioSourceTest, PlayOnEnableStartsWhenEnabled) {
  SceneObject& object = Create("speaker");
  // Adding the source to an inactive object leaves room to set clip and playOnEnable before it is
  // first enabled.
  object.SetActive(false);
  AudioSource& source = Add<AudioSource>(object);
  source.clip = AudioClipRef{"tone"};
  source.playOnEnable = true;
  EXPECT_TRUE(device.Played().empty());
  object.SetActive(true);
  EXPECT_TRUE(source.IsPlaying());
}

TEST_F(AudioSourceTest, MutedDeviceStillRecordsAndRuns) {
  device.SetMuted(true);
  AudioSource& source = MakeSource(0.7f);
  source.Play();
  ASSERT_EQ(device.Played().size(), 1u);
  EXPECT_TRUE(device.Played()[0].muted);
  // Muting is noted beside the volume and does not turn it to zero.
  EXPECT_FLOAT_EQ(device.Played()[0].volume, 0.7f);
  EXPECT_TRUE(source.IsPlaying());
}

TEST_F(AudioSourceTest, MissingOrEmptyClipPlaysNothingAndIsReportedOnce) {
  AudioSource& source = MakeSource();
  source.clip = AudioClipRef{};
  source.Play();
  source.PlayOneShot(AudioClipRef{"nowhere"});
  source.PlayOneShot(AudioClipRef{"nowhere"});
  EXPECT_TRUE(device.Played().empty());
  // The single error belongs to the unknown name, asked for twice. An empty clip is silently
  // skipped.
  EXPECT_EQ(Log().Count(LogLevel::Error), 1u);
  EXPECT_TRUE(Log().Contains("sounds/nowhere.json"));
}

TEST_F(AudioSourceTest, SceneDataSetsFieldsAndChecksClipNames) {
  RegisterAudioTypes();
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [{"id": 1, "name": "Music", "components": [
      {"type": "AudioSource", "fields": {"clip": "tone", "volume": 0.3, "loop": true,
                                         "playOnEnable": true}}]}]})"));
  // The voice carries the loaded volume and loop, so the fields were filled in before enabling
  // started it.
  ASSERT_EQ(device.Played().size(), 1u);
  EXPECT_EQ(device.Played()[0].clip, "tone");
  EXPECT_FLOAT_EQ(device.Played()[0].volume, 0.3f);
  EXPECT_TRUE(device.Played()[0].loop);

  // Without this, messages from the first load could satisfy the checks below.
  Log().Clear();
  LoadSceneJson(R"({"objects": [{"id": 1, "name": "Music", "components": [
      {"type": "AudioSource", "fields": {"clip": "no_such_sound"}}]}]})",
                "Broken");
  EXPECT_TRUE(Log().Contains("/objects/0/components/0/fields/clip"));
  EXPECT_TRUE(Log().Contains("there is no sound 'no_such_sound'"));
}

TEST_F(AudioSourceTest, MainVoiceFadesInAndOutInRealTime) {
  AudioSource& source = MakeSource(0.8f, true);
  source.fadeIn = 0.1f;
  source.fadeOut = 0.2f;
  Time::timeScale = 0.25f;  // slow motion does not stretch the fades
  source.Play();
  const VoiceId voice = device.Played()[0].voice;
  EXPECT_FLOAT_EQ(device.Played()[0].volume, 0.0f);
  Step(3);  // 0.05 s
  // Three of the six fade-in frames have passed, so the gain is half of 0.8. In game time it would
  // be just an eighth of the way.
  EXPECT_NEAR(device.VoiceVolume(voice).value_or(-1.0f), 0.4f, 1e-4);
  Step(3);
  EXPECT_FLOAT_EQ(device.VoiceVolume(voice).value_or(-1.0f), 0.8f);

  source.Stop();
  // The source counts as stopped as soon as the fade-out begins, while the device still runs the
  // voice. Hence the voice id is kept from the start.
  EXPECT_FALSE(source.IsPlaying());
  Step(6);  // 0.1 s: half way down
  EXPECT_NEAR(device.VoiceVolume(voice).value_or(-1.0f), 0.4f, 1e-4);
  source.SetVolume(0.4f);  // a volume change reaches the fading voice too
  // Half way down the fade, the new volume gives 0.4 * 0.5 = 0.2.
  EXPECT_NEAR(device.VoiceVolume(voice).value_or(-1.0f), 0.2f, 1e-4);
  Step(7);  // past the end of the fade
  EXPECT_FALSE(device.IsPlaying(voice));
  ASSERT_FALSE(device.GainChanges().empty());
  EXPECT_TRUE(device.GainChanges().back().stopped);
}

TEST_F(AudioSourceTest, RestartingFadesTheOldVoiceOutBesideTheNew) {
  AudioSource& source = MakeSource(1.0f, true);
  source.fadeOut = 0.1f;
  source.Play();
  Step(2);
  source.Play();
  ASSERT_EQ(device.Played().size(), 2u);
  const VoiceId old = device.Played()[0].voice;
  EXPECT_TRUE(device.IsPlaying(old));
  EXPECT_TRUE(source.IsPlaying());
  // The fade-out takes 6 frames; the seventh is clear of its end.
  Step(7);
  EXPECT_FALSE(device.IsPlaying(old));
  EXPECT_TRUE(device.IsPlaying(device.Played()[1].voice));
  source.fadeOut = 0.0f;
  source.Stop();
  EXPECT_EQ(device.PlayingCount(), 0u) << "without a fade the voice is cut at once";
  source.fadeOut = 0.1f;
  source.Play();
  source.Stop();
  EXPECT_EQ(device.PlayingCount(), 1u);
  source.SetEnabled(false);
  EXPECT_EQ(device.PlayingCount(), 0u) << "disabling cuts even a fading voice";
}

TEST_F(AudioSourceTest, ClipsASceneNamesAreMadeWhileItLoads) {
  RegisterAudioTypes();
  WriteAsset("sounds/broken.json", R"({"layers": [{"wave": "hum"}]})");
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [{"id": 1, "name": "Speaker", "components": [
      {"type": "AudioSource", "fields": {"clip": "tone"}}]},
      {"id": 2, "name": "Faulty", "components": [
      {"type": "AudioSource", "fields": {"clip": "broken"}}]}]})"));
  // Made (or reported) by the load, before anything plays; a clip nothing names waits.
  EXPECT_TRUE(ClipLibrary::Current().WasRequested("tone"));
  // The load succeeds although this recipe is faulty: a bad clip costs an error in the log, not
  // the scene.
  EXPECT_TRUE(ClipLibrary::Current().WasRequested("broken"));
  EXPECT_FALSE(ClipLibrary::Current().WasRequested("blip"));
  EXPECT_TRUE(device.Played().empty());
  EXPECT_TRUE(Log().Contains("sounds/broken.json"));
  const size_t errors = Log().Count(LogLevel::Error);
  FindAnywhere("Faulty")->GetComponent<AudioSource>()->Play();
  EXPECT_EQ(Log().Count(LogLevel::Error), errors);  // reported once, at the load
}

}  // namespace
}  // namespace sr::test
