/*
 * Checks the sound service by what reaches a recording audio device instead of by ear. The fixture
 * writes small clip files, LoadService loads a scene described in JSON, and the tests then call
 * the service through its static functions or its instance and read back play records, voice
 * volumes, source volumes and stored settings. Stored volumes must be set before LoadService,
 * because the service reads them at creation. Clips are published in static fields at creation,
 * and the static functions find the service by its object's name, so several tests vary that name,
 * replace the service or start a new run. Time moves only through Step and Simulate, at 60 frames
 * per second.
 */
#include "presentation/AudioPlayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/data/Instantiate.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Slider.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

using sr::AudioClipRef;
using sr::AudioSource;
using sr::NullAudioDevice;
using sr::StoredSettings;

constexpr const char* kBlip = R"({"layers": [{"wave": "square", "duration": 0.1}]})";
// Two seconds is long enough to fade music for one second without the clip ending, and short
// enough for a three-second test to show that a loop repeats.
constexpr const char* kLong = R"({"layers": [{"wave": "sine", "duration": 2.0}]})";

// Tests fill this with designated initialisers and name only what they change, as in {.sliders =
// false}.
struct ServiceOptions {
  std::string name = "AudioPlayer";  ///< the service object's name
  bool sliders = true;               ///< two sliders wired to the volume setters
  float effectsSourceVolume = 1.0f;  ///< the effects AudioSource's own volume
};

/// A run whose assets hold short clips, and a scene with the service, its music and slow-motion
/// sources on child objects and, optionally, two sliders bound to the setters in data.
class AudioPlayerTest : public sr::test::EngineTest {
 protected:
  // The files must exist before a scene refers to them. The clip names here have to match the ones
  // SceneJson gives to the service's fields.
  AudioPlayerTest() {
    for (const char* clip :
         {"blip", "boom", "push_1", "push_2", "push_3", "click_a", "click_b", "coins", "toggle"})
      WriteAsset(std::string("sounds/") + clip + ".json", kBlip);
    WriteAsset("sounds/music.json", kLong);
    WriteAsset("sounds/drone.json", kLong);
  }

  // The numeric ids tie the scene together: the service on object 1 points at sources 2 and 3 and
  // at sliders 4 and 5, and the sliders call back to object 1. The service's own object carries
  // the effects source.
  static std::string SceneJson(const ServiceOptions& o) {
    std::string sliders;
    std::string sliderFields;
    // Both fragments begin with a comma because they are appended to an existing list, so leaving
    // them empty still gives valid JSON.
    if (o.sliders) {
      sliders = R"(,
      {"id": 4, "name": "EffectsSlider", "components": [{"type": "Slider", "fields":
        {"onValueChanged": [{"target": 1, "method": "SetAudioVolume"}]}}]},
      {"id": 5, "name": "MusicSlider", "components": [{"type": "Slider", "fields":
        {"onValueChanged": [{"target": 1, "method": "SetMusicVolume"}]}}]})";
      sliderFields = R"(, "audioSlider": 4, "musicSlider": 5)";
    }
    return R"({"objects": [
      {"id": 1, "name": ")" +
           o.name + R"(", "components": [
        {"type": "AudioSource", "fields": {"volume": )" +
           std::to_string(o.effectsSourceVolume) + R"(}},
        {"type": "AudioPlayer", "fields": {"musicSource": 2, "slomoSource": 3,
          "buttonClicks": ["click_a", "click_b"], "moneySpent": "coins", "toggleClick": "toggle",
          "boomTrigger": "boom", "pushTrigger": ["push_1", "push_2", "push_3"])" +
           sliderFields + R"(}}],
       "children": [
        {"id": 2, "name": "Music", "components": [
          {"type": "AudioSource", "fields": {"clip": "music", "loop": true}}]},
        {"id": 3, "name": "Slomo", "components": [
          {"type": "AudioSource", "fields": {"clip": "drone", "loop": true, "volume": 0.6}}]}]})" +
           sliders + "]}";
  }

  // Loads the scene and returns the service from the object with the chosen name. If loading
  // fails, the first log line is added to the failure message.
  AudioPlayer& LoadService(const ServiceOptions& options = {}) {
    EXPECT_TRUE(LoadSceneJson(SceneJson(options)))
        << (Log().Lines().empty() ? "" : Log().Lines().front().text);
    return *GetScene().Find(options.name)->GetComponent<AudioPlayer>();
  }

  AudioSource& Source(const std::string& objectName) {
    return *GetScene().Find(objectName)->GetComponent<AudioSource>();
  }
  sr::Slider& SliderOn(const std::string& objectName) {
    return *GetScene().Find(objectName)->GetComponent<sr::Slider>();
  }
  const std::vector<NullAudioDevice::PlayRecord>& Plays() { return Audio().Played(); }
  // The voice the music source started last.
  sr::VoiceId MusicVoice() {
    // Each start of the music adds a record, so searching from the end finds the newest voice and
    // not one from before a restart. The result is 0 if music was never started.
    for (auto it = Plays().rbegin(); it != Plays().rend(); ++it) {
      if (it->clip == "music") return it->voice;
    }
    return 0;
  }
  // The fallback of -1 is no real volume, so a check for a level near 0.3 fails when the voice has
  // none. A "less than" check would still pass, which is why such a check goes together with
  // MusicPlaying.
  float MusicLevel() { return Audio().VoiceVolume(MusicVoice()).value_or(-1.0f); }
  bool MusicPlaying() { return Audio().IsPlaying(MusicVoice()); }
};

// --- Creation -----------------------------------------------------------------------------

TEST_F(AudioPlayerTest, CreationReadsStoredVolumesAndShowsThemOnTheSliders) {
  struct Case {
    std::optional<float> storedAudio, storedMusic;
    float audio, music;
  };
  // The rows cover nothing stored (both default to 1), both stored, and a stored 0, which must
  // count as a real choice and not as a missing value.
  for (const Case& c : {Case{std::nullopt, std::nullopt, 1.0f, 1.0f},
                        Case{0.25f, 0.6f, 0.25f, 0.6f}, Case{0.0f, std::nullopt, 0.0f, 1.0f}}) {
    // A new run drops the unflushed settings of the previous row; without it the last row would
    // find a stored music volume of 0.6 instead of none.
    StartRun();
    if (c.storedAudio) StoredSettings::Current().SetFloat("AudioVolume", *c.storedAudio);
    if (c.storedMusic) StoredSettings::Current().SetFloat("MusicVolume", *c.storedMusic);
    const AudioPlayer& service = LoadService();
    EXPECT_FLOAT_EQ(service.AudioVolume(), c.audio);
    EXPECT_FLOAT_EQ(service.MusicVolume(), c.music);
    EXPECT_FLOAT_EQ(SliderOn("EffectsSlider").Value(), c.audio);
    EXPECT_FLOAT_EQ(SliderOn("MusicSlider").Value(), c.music);
    EXPECT_FLOAT_EQ(Source("Music").GetVolume(), c.music);
  }
}

TEST_F(AudioPlayerTest, SlomoLoopKeepsItsSceneVolumeUnlessASliderNotifies) {
  StoredSettings::Current().SetFloat("AudioVolume", 0.3f);
  // With no slider to call SetAudioVolume, the stored 0.3 does not reach the loop, which keeps the
  // 0.6 from the scene.
  LoadService({.sliders = false});
  EXPECT_FLOAT_EQ(Source("Slomo").GetVolume(), 0.6f);
  EXPECT_FALSE(std::filesystem::exists(StoredSettings::Current().File()));

  StartRun();
  StoredSettings::Current().SetFloat("AudioVolume", 0.3f);
  LoadService();  // the slider moves from 0 to 0.3 and calls SetAudioVolume(0.3)
  EXPECT_FLOAT_EQ(Source("Slomo").GetVolume(), 0.3f);
}

TEST_F(AudioPlayerTest, WiredSlidersStoreTheReadVolumesInMemoryOnly) {
  LoadService();
  // The fallback of -1 tells a stored 1 from a missing key. Nothing was stored before loading, so
  // the value can only have come from the sliders' calls to the setters.
  EXPECT_FLOAT_EQ(StoredSettings::Current().GetFloat("AudioVolume", -1.0f), 1.0f);
  EXPECT_FLOAT_EQ(StoredSettings::Current().GetFloat("MusicVolume", -1.0f), 1.0f);
  EXPECT_FALSE(std::filesystem::exists(StoredSettings::Current().File()));
}

// --- Effects ------------------------------------------------------------------------------

TEST_F(AudioPlayerTest, PlayWithDefaultsPlaysOnceAtTheStoredEffectsVolume) {
  StoredSettings::Current().SetFloat("AudioVolume", 0.5f);
  LoadService();
  // Moves the clock away from zero so that the comparison of the recorded time means something.
  Step(3);
  AudioPlayer::Play(*AudioPlayer::BoomTrigger);
  ASSERT_EQ(Plays().size(), 1u);
  EXPECT_EQ(Plays()[0].clip, "boom");
  EXPECT_FLOAT_EQ(Plays()[0].volume, 0.5f);
  EXPECT_DOUBLE_EQ(Plays()[0].time, sr::Time::time);
  EXPECT_FALSE(Plays()[0].loop);
}

TEST_F(AudioPlayerTest, VolumesMultiplyAndDistanceDropsOffLinearly) {
  struct Case {
    float effects, volume;
    bool dropoff;
    float distance, maxDistance;
    std::optional<float> heard;  // nullopt: nothing is played
  };
  // The expected level is effects × volume × (1 - distance / maxDistance), held at 0 beyond the
  // maximum. For the fourth row that is 0.8 × 0.5 × (1 - 5/20) = 0.3, recorded as 0.15 after the
  // source's own 0.5. At or past the maximum a silent play is still recorded, while a maximum of 0
  // with drop-off plays nothing; with drop-off switched off the distances are ignored.
  const Case cases[] = {
      {1.0f, 0.5f, false, 0, 20, 0.5f},       {0.5f, 0.5f, false, 0, 20, 0.25f},
      {1.0f, 1.0f, true, 5, 20, 0.75f},       {0.8f, 0.5f, true, 5, 20, 0.3f},
      {1.0f, 1.0f, true, 20, 20, 0.0f},       {1.0f, 1.0f, true, 25, 20, 0.0f},
      {1.0f, 1.0f, true, 0, 0, std::nullopt}, {1.0f, 1.0f, false, 25, 20, 1.0f},
  };
  AudioPlayer& service = LoadService({.effectsSourceVolume = 0.5f});
  for (const Case& c : cases) {
    // One service serves all rows, so earlier records are removed to let each row expect exactly
    // one.
    Audio().ClearPlayed();
    service.SetAudioVolume(c.effects);
    AudioPlayer::Play(AudioClipRef{"blip"}, c.volume, 0.0f, c.dropoff, c.distance, c.maxDistance);
    const std::string label = "effects " + std::to_string(c.effects) + " distance " +
                              std::to_string(c.distance) + "/" + std::to_string(c.maxDistance);
    if (!c.heard) {
      EXPECT_TRUE(Plays().empty()) << label;
      continue;
    }
    ASSERT_EQ(Plays().size(), 1u) << label;
    // The effects source's own volume (0.5) scales every one-shot too.
    EXPECT_NEAR(Plays()[0].volume, 0.5f * *c.heard, 1e-6) << label;
  }
}

TEST_F(AudioPlayerTest, OverlappingEffectsDoNotCutEachOtherOff) {
  LoadService();
  // No frame passes between the two plays and the checks, so neither clip can have ended by
  // itself; a stopped voice would mean the second play cut off the first.
  AudioPlayer::Play(AudioClipRef{"boom"});
  AudioPlayer::Play(AudioClipRef{"blip"});
  ASSERT_EQ(Plays().size(), 2u);
  EXPECT_TRUE(Audio().IsPlaying(Plays()[0].voice));
  EXPECT_TRUE(Audio().IsPlaying(Plays()[1].voice));
}

// Sixty picks from three clips must use all three and nothing else, without playing the same one
// twice in succession.
TEST_F(AudioPlayerTest, PlayRandomChoosesAmongTheArrayOnly) {
  LoadService();
  std::set<std::string> heard;
  for (int i = 0; i < 60; ++i)
    AudioPlayer::PlayRandom(*AudioPlayer::PushTrigger);
  ASSERT_EQ(Plays().size(), 60u);
  for (size_t i = 0; i < Plays().size(); ++i) {
    heard.insert(Plays()[i].clip);
    if (i > 0) {
      EXPECT_NE(Plays()[i].clip, Plays()[i - 1].clip) << "the same push twice in a row";
    }
  }
  EXPECT_EQ(heard, (std::set<std::string>{"push_1", "push_2", "push_3"}));

  Audio().ClearPlayed();
  // An empty array is allowed and plays nothing. With a single clip the rule against repeats has
  // to give way, or the second call would stay silent.
  AudioPlayer::PlayRandom({});
  EXPECT_TRUE(Plays().empty());
  AudioPlayer::PlayRandom({AudioClipRef{"blip"}});
  AudioPlayer::PlayRandom({AudioClipRef{"blip"}});
  ASSERT_EQ(Plays().size(), 2u);  // a lone clip is still played every time
  EXPECT_EQ(Plays()[1].clip, "blip");
}

TEST_F(AudioPlayerTest, MenuSoundsPlayAtTheEffectsVolume) {
  // Holds a pointer to the menu method and the clips it may choose; the button sound picks one of
  // two, so the check is membership and not equality.
  struct Case {
    void (AudioPlayer::*play)();
    std::set<std::string> clips;
  };
  AudioPlayer& service = LoadService();
  service.SetAudioVolume(0.4f);
  for (const Case& c : {Case{&AudioPlayer::PlayButtonSound, {"click_a", "click_b"}},
                        Case{&AudioPlayer::PlayCoinsSound, {"coins"}},
                        Case{&AudioPlayer::PlayToggleSound, {"toggle"}}}) {
    Audio().ClearPlayed();
    (service.*c.play)();
    ASSERT_EQ(Plays().size(), 1u);
    EXPECT_TRUE(c.clips.count(Plays()[0].clip)) << Plays()[0].clip;
    EXPECT_FLOAT_EQ(Plays()[0].volume, 0.4f);
  }
  Audio().ClearPlayed();
  // Emptying the list on the live service is enough to silence the button, with no new creation
  // needed.
  service.buttonClicks.clear();
  service.PlayButtonSound();
  EXPECT_TRUE(Plays().empty());
}

// --- Delayed effects ----------------------------------------------------------------------

TEST_F(AudioPlayerTest, DelayedSoundPlaysAfterItsGameTimeAtThatMomentsEffectsVolume) {
  AudioPlayer& service = LoadService();
  Step(1);
  const double requested = sr::Time::time;
  AudioPlayer::Play(AudioClipRef{"boom"}, 1.0f, 0.5f);
  AudioPlayer::Play(AudioClipRef{"blip"}, 1.0f, 0.5f, true, 5.0f, 20.0f);
  EXPECT_TRUE(Plays().empty());
  Step(10);
  service.SetAudioVolume(0.4f);
  Step(19);
  EXPECT_TRUE(Plays().empty());
  Step(1);
  ASSERT_EQ(Plays().size(), 2u);
  EXPECT_EQ(Plays()[0].clip, "boom");
  EXPECT_NEAR(Plays()[0].time, requested + 0.5, 1e-9);
  EXPECT_FLOAT_EQ(Plays()[0].volume, 0.4f);
  EXPECT_FLOAT_EQ(Plays()[1].volume, 0.75f * 0.4f);
}

TEST_F(AudioPlayerTest, DelayedSoundWaitsWhileGameTimeIsStopped) {
  LoadService();
  sr::Time::timeScale = 0.0f;
  AudioPlayer::Play(AudioClipRef{"boom"}, 1.0f, 0.5f);
  // Two seconds of frames pass with no game time, four times the delay. Only the 30 frames after
  // the time scale returns to 1 count towards it.
  Step(120);
  EXPECT_TRUE(Plays().empty());
  sr::Time::timeScale = 1.0f;
  Step(30);
  EXPECT_EQ(Plays().size(), 1u);
}

// A delay below zero is neither played at once nor dropped: the sound comes with the next frame.
TEST_F(AudioPlayerTest, NegativeDelayStillWaitsForTheNextRoutinePass) {
  LoadService();
  AudioPlayer::Play(AudioClipRef{"boom"}, 1.0f, -1.0f);
  EXPECT_TRUE(Plays().empty());
  Step(1);
  EXPECT_EQ(Plays().size(), 1u);
}

TEST_F(AudioPlayerTest, DelayedSoundIsDroppedWhenTheEffectsSourceIsGone) {
  LoadService();
  AudioPlayer::Play(AudioClipRef{"boom"}, 1.0f, 0.5f);
  // Only the AudioSource component is destroyed; the object and its AudioPlayer stay. The sound
  // already waiting must notice the loss when it falls due, and 60 frames are twice its delay.
  GetScene().DestroyImmediate(Source("AudioPlayer"));
  Step(60);
  EXPECT_TRUE(Plays().empty());
  AudioPlayer::Play(AudioClipRef{"boom"}, 1.0f, 0.5f);  // refused at once, not after the wait
  Step(60);
  EXPECT_TRUE(Plays().empty());
}

// --- Volume setters -----------------------------------------------------------------------

TEST_F(AudioPlayerTest, SetAudioVolumeStoresWithoutFlushingAndReachesEffectsAndSlomoOnly) {
  AudioPlayer& service = LoadService();
  service.SetAudioVolume(0.3f);
  EXPECT_FLOAT_EQ(StoredSettings::Current().GetFloat("AudioVolume"), 0.3f);
  EXPECT_FALSE(std::filesystem::exists(StoredSettings::Current().File()));
  // The play's own volume and the stored one multiply: 0.5 × 0.3 = 0.15. The slow-motion source
  // takes the 0.3 directly, and the music keeps its 1.
  AudioPlayer::Play(AudioClipRef{"boom"}, 0.5f);
  ASSERT_EQ(Plays().size(), 1u);
  EXPECT_FLOAT_EQ(Plays()[0].volume, 0.15f);
  EXPECT_FLOAT_EQ(Source("Slomo").GetVolume(), 0.3f);
  EXPECT_FLOAT_EQ(service.MusicVolume(), 1.0f);
  EXPECT_FLOAT_EQ(Source("Music").GetVolume(), 1.0f);

  StartRun();  // never flushed: the next run reads the default
  EXPECT_FLOAT_EQ(LoadService().AudioVolume(), 1.0f);
}

TEST_F(AudioPlayerTest, SetMusicVolumeStoresAndReachesTheMusicSourceOnly) {
  AudioPlayer& service = LoadService();
  // Remembered instead of written as a number, because the effects slider already changed the
  // loop's volume while the scene loaded.
  const float slomoVolume = Source("Slomo").GetVolume();
  // The music has to be running, since MusicLevel reads the volume of a voice on the device and
  // not the source's setting.
  service.SetMusic(true);
  service.SetMusicVolume(0.4f);
  EXPECT_FLOAT_EQ(StoredSettings::Current().GetFloat("MusicVolume"), 0.4f);
  EXPECT_FALSE(std::filesystem::exists(StoredSettings::Current().File()));
  EXPECT_FLOAT_EQ(MusicLevel(), 0.4f);
  EXPECT_FLOAT_EQ(service.AudioVolume(), 1.0f);
  EXPECT_FLOAT_EQ(Source("Slomo").GetVolume(), slomoVolume);

  // Flush is what carries the value over: the setter alone leaves no file, and the new run reads
  // 0.4 only because it was written here.
  ASSERT_TRUE(StoredSettings::Current().Flush());
  StartRun();
  EXPECT_FLOAT_EQ(LoadService().MusicVolume(), 0.4f);
}

// Moving a slider must be enough to reach the setter, since the binding exists only in the scene
// data and no test code connects the two.
TEST_F(AudioPlayerTest, SlidersCallTheSettersBoundInData) {
  LoadService();
  SliderOn("EffectsSlider").SetValue(0.2f);
  SliderOn("MusicSlider").SetValue(0.7f);
  EXPECT_FLOAT_EQ(GetScene().Find("AudioPlayer")->GetComponent<AudioPlayer>()->AudioVolume(), 0.2f);
  EXPECT_FLOAT_EQ(StoredSettings::Current().GetFloat("MusicVolume"), 0.7f);
  EXPECT_FLOAT_EQ(Source("Music").GetVolume(), 0.7f);
}

// --- Music and the slow-motion loop -------------------------------------------------------

TEST_F(AudioPlayerTest, MusicFadesOutOverOneGameSecondThenStopsWithItsVolumeRestored) {
  StoredSettings::Current().SetFloat("MusicVolume", 0.6f);
  AudioPlayer& service = LoadService();
  AudioPlayer::TurnMusic(true);
  ASSERT_EQ(Plays().size(), 1u);
  EXPECT_TRUE(Plays()[0].loop);
  EXPECT_FLOAT_EQ(Plays()[0].volume, 0.6f);
  Step(5);
  service.SetMusic(false);
  Step(30);
  EXPECT_NEAR(MusicLevel(), 0.3f, 0.011f);
  Step(27);
  EXPECT_TRUE(MusicPlaying());
  EXPECT_LT(MusicLevel(), 0.6f * 4.0f / 60.0f);
  Step(3);
  EXPECT_FALSE(MusicPlaying());
  EXPECT_FLOAT_EQ(Source("Music").GetVolume(), 0.6f);

  service.SetMusic(true);
  EXPECT_TRUE(MusicPlaying());
  EXPECT_FLOAT_EQ(MusicLevel(), 0.6f);
}

// Starting music does not cancel a fade that is already running. The restarted voice takes on the
// fade's level, about 1 - 31/60 = 0.48 after the next frame, and is stopped when the fade ends.
// Afterwards the source has its full volume again.
TEST_F(AudioPlayerTest, MusicStartedDuringAFadeIsStoppedWhenTheFadeEnds) {
  AudioPlayer& service = LoadService();
  service.SetMusic(true);
  service.SetMusic(false);
  Step(30);
  service.SetMusic(true);
  const sr::VoiceId restarted = MusicVoice();
  EXPECT_EQ(Plays().size(), 2u);
  Step(1);
  EXPECT_NEAR(MusicLevel(), 0.5f, 0.02f);
  Step(30);
  EXPECT_FALSE(Audio().IsPlaying(restarted));
  EXPECT_FLOAT_EQ(Source("Music").GetVolume(), 1.0f);
}

TEST_F(AudioPlayerTest, FadeCountsGameTime) {
  AudioPlayer& service = LoadService();
  service.SetMusic(true);
  service.SetMusic(false);
  Step(15);
  sr::Time::timeScale = 0.0f;
  Step(1);  // applies the level reached in the last frame of game time
  const float held = MusicLevel();
  // Two seconds of frames at time scale 0 would finish the fade twice over if it counted real
  // time.
  Step(120);
  EXPECT_FLOAT_EQ(MusicLevel(), held);
  // About 0.73 game seconds of the fade are left; slow motion stretches them fourfold.
  sr::Time::timeScale = 0.25f;
  // At a quarter speed, 2.8 s of frames give 0.7 game seconds, just short of what is left. Another
  // 0.3 s brings the total to 0.775 and ends the fade.
  Simulate(2.8);
  EXPECT_TRUE(MusicPlaying());
  Simulate(0.3);
  EXPECT_FALSE(MusicPlaying());
}

TEST_F(AudioPlayerTest, TurnSlomoLoopStartsAndStopsTheLoop) {
  LoadService();
  AudioPlayer::TurnSlomoLoop(true);
  ASSERT_EQ(Plays().size(), 1u);
  EXPECT_EQ(Plays()[0].clip, "drone");
  EXPECT_TRUE(Source("Slomo").IsPlaying());
  // Three seconds of frames outlast the two-second clip, so the source can only be playing still
  // because it loops. Switching it off takes effect at once, with no fade and no frame in between.
  Step(180);
  EXPECT_TRUE(Source("Slomo").IsPlaying());
  AudioPlayer::TurnSlomoLoop(false);
  EXPECT_FALSE(Source("Slomo").IsPlaying());
}

// --- Finding the service ------------------------------------------------------------------

TEST_F(AudioPlayerTest, CreationPublishesEveryClipAndSourceInTheStaticFields) {
  sr::SceneObject& object = Create("AudioPlayer");
  // While the object is inactive, adding the component does not yet run its creation. That leaves
  // time to fill the fields and to check that the static fields are still empty; SetActive(true)
  // below then triggers the publishing.
  object.SetActive(false);
  Add<AudioSource>(object);
  AudioPlayer& service = Add<AudioPlayer>(object);
  AudioSource& music = Add<AudioSource>(Create("Music"));
  AudioSource& slomo = Add<AudioSource>(Create("Slomo"));
  service.musicSource = music;
  service.slomoSource = slomo;
  service.buttonClicks = {AudioClipRef{"buttonClicks"}};
  service.pushTrigger = {AudioClipRef{"pushTrigger1"}, AudioClipRef{"pushTrigger2"}};
  // Links an instance field with the static field it must appear in. Each row has its own clip
  // name, so two fields published into each other's place would be noticed. The names need no
  // files, because nothing is played.
  struct Pair {
    AudioClipRef AudioPlayer::*field;
    sr::RunStatic<AudioClipRef>* published;
    const char* name;
  };
  const Pair pairs[] = {
      {&AudioPlayer::win, &AudioPlayer::Win, "win"},
      {&AudioPlayer::lose, &AudioPlayer::Lose, "lose"},
      {&AudioPlayer::positiveCollectible, &AudioPlayer::PositiveCollectible, "positive"},
      {&AudioPlayer::toggleClick, &AudioPlayer::ToggleClick, "toggle"},
      {&AudioPlayer::moneySpent, &AudioPlayer::MoneySpent, "spent"},
      {&AudioPlayer::moneyCollected, &AudioPlayer::MoneyCollected, "collected"},
      {&AudioPlayer::successfulAction, &AudioPlayer::SuccessfulAction, "success"},
      {&AudioPlayer::failedAction, &AudioPlayer::FailedAction, "failed"},
      {&AudioPlayer::jump, &AudioPlayer::Jump, "jump"},
      {&AudioPlayer::jumpBig, &AudioPlayer::JumpBig, "jumpBig"},
      {&AudioPlayer::boomTrigger, &AudioPlayer::BoomTrigger, "boom"},
      {&AudioPlayer::poofTrigger, &AudioPlayer::PoofTrigger, "poof"},
      {&AudioPlayer::popTrigger, &AudioPlayer::PopTrigger, "pop"},
      {&AudioPlayer::slashTrigger, &AudioPlayer::SlashTrigger, "slash"},
      {&AudioPlayer::smashTrigger, &AudioPlayer::SmashTrigger, "smash"},
      {&AudioPlayer::enchant, &AudioPlayer::Enchant, "enchant"},
      {&AudioPlayer::carCollect, &AudioPlayer::CarCollect, "carCollect"},
      {&AudioPlayer::carWearOff, &AudioPlayer::CarWearOff, "carWearOff"},
  };
  for (const Pair& pair : pairs)
    service.*pair.field = AudioClipRef{pair.name};
  for (const Pair& pair : pairs)
    EXPECT_TRUE(pair.published->Get().IsEmpty()) << pair.name << " before creation";

  object.SetActive(true);
  for (const Pair& pair : pairs)
    EXPECT_EQ(pair.published->Get().name, pair.name);
  EXPECT_EQ(*AudioPlayer::ButtonClicks, service.buttonClicks);
  EXPECT_EQ(*AudioPlayer::PushTrigger, service.pushTrigger);
  EXPECT_TRUE(*AudioPlayer::MusicSource == &music);
  EXPECT_TRUE(*AudioPlayer::SlomoSource == &slomo);
}

// The component exists here, but on an object called Speaker. The static calls must then do
// nothing, and creation must not publish its clips either.
TEST_F(AudioPlayerTest, OnlyTheObjectNamedAudioPlayerIsTheService) {
  LoadService({.name = "Speaker"});
  AudioPlayer::Play(AudioClipRef{"boom"});
  AudioPlayer::TurnMusic(true);
  AudioPlayer::TurnSlomoLoop(true);
  EXPECT_TRUE(Plays().empty());
  EXPECT_TRUE(AudioPlayer::BoomTrigger->IsEmpty());
}

TEST_F(AudioPlayerTest, ADestroyedServiceIsLookedUpAgainByName) {
  LoadService({.effectsSourceVolume = 1.0f});
  // A second service named alike, found second: its creation still caches the first.
  sr::SceneObject& spare = Create("AudioPlayer");
  // The two services differ in source volume, 1 for the first and 0.5 for the spare, so the
  // recorded volume shows which one played.
  Add<AudioSource>(spare).volume = 0.5f;
  Add<AudioPlayer>(spare);
  // Find returns the first service, the one in use until now. The next static call has to notice
  // that it is gone and search by name again.
  GetScene().DestroyImmediate(*GetScene().Find("AudioPlayer"));
  AudioPlayer::Play(AudioClipRef{"boom"});
  ASSERT_EQ(Plays().size(), 1u);
  EXPECT_FLOAT_EQ(Plays()[0].volume, 0.5f);
}

TEST_F(AudioPlayerTest, AReloadedSceneGivesTheStaticsItsOwnService) {
  LoadService({.effectsSourceVolume = 1.0f});
  AudioPlayer::TurnSlomoLoop(true);
  // The second scene uses 0.25 so that a play through the first scene's service, at 1, would be
  // seen. The loop was left running in the first scene, yet it must start afresh in this one.
  LoadService({.effectsSourceVolume = 0.25f});
  Audio().ClearPlayed();
  AudioPlayer::PlayRandom(*AudioPlayer::PushTrigger);
  AudioPlayer::TurnSlomoLoop(true);
  ASSERT_EQ(Plays().size(), 2u);
  EXPECT_FLOAT_EQ(Plays()[0].volume, 0.25f);
  EXPECT_TRUE(Source("Slomo").IsPlaying());
}

TEST_F(AudioPlayerTest, ANewAppRunStartsWithNoServiceAndEmptyStatics) {
  AudioPlayer& service = LoadService();
  // Calls for a fade just before the run ends. Nothing of it may carry over into the new run,
  // where the statics are empty and the calls below find no service.
  service.SetMusic(false);
  StartRun();
  Audio().ClearPlayed();
  EXPECT_TRUE(AudioPlayer::BoomTrigger->IsEmpty());
  EXPECT_TRUE(AudioPlayer::PushTrigger->empty());
  EXPECT_TRUE(*AudioPlayer::MusicSource == nullptr);
  AudioPlayer::Play(AudioClipRef{"boom"});
  AudioPlayer::TurnMusic(false);
  AudioPlayer::TurnSlomoLoop(true);
  // Gives anything still waiting two frames in which to play.
  Step(2);
  EXPECT_TRUE(Plays().empty());
}

TEST_F(AudioPlayerTest, ClipsLeftEmptyInTheDataAreNamedOnceAtCreation) {
  LoadService();  // sets buttonClicks, moneySpent, toggleClick, boomTrigger and pushTrigger only
  std::vector<std::string> reports;
  for (const auto& line : Log().Lines()) {
    if (line.text.find("has no clip for") != std::string::npos) reports.push_back(line.text);
  }
  // The empty fields are gathered into a single log line, not reported one by one.
  ASSERT_EQ(reports.size(), 1u);
  // A field name counts only with a space before it and a comma or semicolon after it. Searching
  // for the bare word would find "jump" inside "jumpBig".
  const auto names = [&](const std::string& field) {
    return reports[0].find(" " + field + ",") != std::string::npos ||
           reports[0].find(" " + field + ";") != std::string::npos;
  };
  for (const char* empty : {"win", "lose", "jump", "jumpBig", "enchant", "carWearOff"})
    EXPECT_TRUE(names(empty)) << empty;
  for (const char* set :
       {"buttonClicks", "moneySpent", "toggleClick", "boomTrigger", "pushTrigger"})
    EXPECT_FALSE(names(set)) << set;
}

TEST_F(AudioPlayerTest, TheShippedTemplateLeavesNoClipEmpty) {
  // The shipped assets must be in place before the template is built, because creation is when
  // empty clip fields are reported.
  UseShippedAssets();
  ASSERT_NE(sr::Instantiate(sr::TemplateRef{"AudioPlayer"}, sr::Vec3(0.0f), sr::Quat(1, 0, 0, 0)),
            nullptr);
  EXPECT_FALSE(Log().Contains("has no clip for"));
}

TEST_F(AudioPlayerTest, ShippedTemplatePlaysTheShippedSounds) {
  UseShippedAssets();
  ASSERT_NE(sr::Instantiate(sr::TemplateRef{"AudioPlayer"}, sr::Vec3(0.0f), sr::Quat(1, 0, 0, 0)),
            nullptr);
  AudioPlayer::Play(*AudioPlayer::BoomTrigger);
  AudioPlayer::PlayRandom(*AudioPlayer::PushTrigger);
  AudioPlayer::TurnMusic(true);
  ASSERT_EQ(Plays().size(), 3u);
  EXPECT_EQ(Plays()[0].clip, "boom");
  // The push sound is chosen at random, so only the start of its name is checked; rfind with
  // position 0 returns 0 exactly when the name begins with "push_".
  EXPECT_EQ(Plays()[1].clip.rfind("push_", 0), 0u) << Plays()[1].clip;
  EXPECT_EQ(Plays()[2].clip, "menu_music");
  EXPECT_TRUE(Plays()[2].loop);
}

}  // namespace
}  // namespace spellrun
