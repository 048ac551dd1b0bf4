/*
 * Plays the game's music, slow-motion loop and one-shot effects, and copies one scene service's
 * clips into statics that callers read. A single table of clip rows drives data loading,
 * publishing and the report of empty clips. The static entry points resolve the service first and
 * then hand over to its member functions; a random pick ends in PlayClip, which either plays at
 * once or starts a routine that waits. Creation reads the stored volumes before it touches the
 * sliders and publishes last.
 */
#include "presentation/AudioPlayer.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/math/Random.h"
#include "engine/storage/StoredSettings.h"

namespace spellrun {

using sr::AudioClipRef;
using sr::Routine;

namespace {

// One row per sound clip: its name in data, its field and the static it is published in, in
// the fields' declared order. Loading (Describe), publishing (InitializeAudio) and the report
// of clips left empty all walk these rows, so a clip is added by adding its field, its static
// and its row.
struct ClipRow {
  // Each constructor fills one pair of pointers and leaves the other pair null; a null clip is how
  // the rest of the code recognises a list row.
  ClipRow(std::string_view clipName, AudioClipRef AudioPlayer::*clipField,
          sr::RunStatic<AudioClipRef>* clipStatic)
      : name(clipName), clip(clipField), published(clipStatic) {}
  ClipRow(std::string_view clipName, std::vector<AudioClipRef> AudioPlayer::*clipsField,
          sr::RunStatic<std::vector<AudioClipRef>>* clipsStatic)
      : name(clipName), clips(clipsField), publishedList(clipsStatic) {}

  // True when the service's data left the row without a clip.
  bool IsEmptyOn(const AudioPlayer& service) const {
    // A list counts as empty only when it has no entries; a list holding empty clip references is
    // not reported.
    return clip != nullptr ? (service.*clip).IsEmpty() : (service.*clips).empty();
  }
  // The first dereference reaches the RunStatic, the second its value. Empty clips are copied too,
  // so nothing from a previously published service stays behind in a row.
  void Publish(const AudioPlayer& service) const {
    if (clip != nullptr) {
      **published = service.*clip;
    } else {
      **publishedList = service.*clips;
    }
  }

  std::string_view name;
  AudioClipRef AudioPlayer::*clip = nullptr;  // one clip ...
  sr::RunStatic<AudioClipRef>* published = nullptr;
  std::vector<AudioClipRef> AudioPlayer::*clips = nullptr;  // ... or a list to pick from
  sr::RunStatic<std::vector<AudioClipRef>>* publishedList = nullptr;
};

// A function-local static is built on the first call, so the table is complete whenever Describe
// first asks for it, whatever the initialisation order of other source files.
const std::vector<ClipRow>& ClipRows() {
  static const std::vector<ClipRow> rows = {
      {"buttonClicks", &AudioPlayer::buttonClicks, &AudioPlayer::ButtonClicks},
      {"win", &AudioPlayer::win, &AudioPlayer::Win},
      {"lose", &AudioPlayer::lose, &AudioPlayer::Lose},
      {"positiveCollectible", &AudioPlayer::positiveCollectible, &AudioPlayer::PositiveCollectible},
      {"toggleClick", &AudioPlayer::toggleClick, &AudioPlayer::ToggleClick},
      {"moneySpent", &AudioPlayer::moneySpent, &AudioPlayer::MoneySpent},
      {"moneyCollected", &AudioPlayer::moneyCollected, &AudioPlayer::MoneyCollected},
      {"successfulAction", &AudioPlayer::successfulAction, &AudioPlayer::SuccessfulAction},
      {"failedAction", &AudioPlayer::failedAction, &AudioPlayer::FailedAction},
      {"jump", &AudioPlayer::jump, &AudioPlayer::Jump},
      {"jumpBig", &AudioPlayer::jumpBig, &AudioPlayer::JumpBig},
      {"boomTrigger", &AudioPlayer::boomTrigger, &AudioPlayer::BoomTrigger},
      {"poofTrigger", &AudioPlayer::poofTrigger, &AudioPlayer::PoofTrigger},
      {"popTrigger", &AudioPlayer::popTrigger, &AudioPlayer::PopTrigger},
      {"slashTrigger", &AudioPlayer::slashTrigger, &AudioPlayer::SlashTrigger},
      {"pushTrigger", &AudioPlayer::pushTrigger, &AudioPlayer::PushTrigger},
      {"smashTrigger", &AudioPlayer::smashTrigger, &AudioPlayer::SmashTrigger},
      {"enchant", &AudioPlayer::enchant, &AudioPlayer::Enchant},
      {"carCollect", &AudioPlayer::carCollect, &AudioPlayer::CarCollect},
      {"carWearOff", &AudioPlayer::carWearOff, &AudioPlayer::CarWearOff},
  };
  return rows;
}

}  // namespace

void AudioPlayer::Describe(sr::TypeBuilder<AudioPlayer>& type) {
  type.Field("musicSource", &AudioPlayer::musicSource)
      .Field("slomoSource", &AudioPlayer::slomoSource);
  for (const ClipRow& row : ClipRows()) {
    // The two branches cannot be merged: the member pointers have different types, and Field needs
    // the right one to read a single clip or a list.
    if (row.clip != nullptr) {
      type.Field(std::string(row.name), row.clip);
    } else {
      type.Field(std::string(row.name), row.clips);
    }
  }
  type.Field("audioSlider", &AudioPlayer::audioSlider)
      .Field("musicSlider", &AudioPlayer::musicSlider)
      .Method("SetAudioVolume", &AudioPlayer::SetAudioVolume)
      .Method("SetMusicVolume", &AudioPlayer::SetMusicVolume)
      .Method("SetMusic", &AudioPlayer::SetMusic)
      .Method("PlayButtonSound", &AudioPlayer::PlayButtonSound)
      .Method("PlayCoinsSound", &AudioPlayer::PlayCoinsSound)
      .Method("PlayToggleSound", &AudioPlayer::PlayToggleSound);
}

void AudioPlayer::OnCreate() {
  const sr::StoredSettings& settings = sr::StoredSettings::Current();
  // Both volumes are loaded before either slider is set, because setting a slider can run a setter
  // that writes these members and the stored values.
  audioVolume = settings.GetFloat(AUDIO_VOLUME_PREF_KEY, 1.0f);
  musicVolume = settings.GetFloat(MUSIC_VOLUME_PREF_KEY, 1.0f);
  // A slider wired to the setters calls them back here with the same value, storing it again.
  if (sr::Slider* slider = audioSlider.Get()) slider->SetValue(audioVolume);
  if (sr::Slider* slider = musicSlider.Get()) slider->SetValue(musicVolume);
  audioSource = GetComponent<sr::AudioSource>();
  if (sr::AudioSource* music = musicSource.Get()) music->SetVolume(musicVolume);
  ReportEmptyClips();
  // Looked up by name like any caller would, so a second, misnamed service publishes nothing.
  InitializeAudio();
}

void AudioPlayer::ReportEmptyClips() const {
  std::string empty;
  for (const ClipRow& row : ClipRows()) {
    // The separator goes in front of every name but the first, giving for example "win, lose".
    if (row.IsEmptyOn(*this)) empty += (empty.empty() ? "" : ", ") + std::string(row.name);
  }
  if (!empty.empty())
    sr::Log::Info("audio: AudioPlayer on '", GetObject().Name(), "' has no clip for ", empty,
                  "; those sounds play nothing");
}

// Copies the found service's sources and clips into the statics. When the lookup fails it returns
// early and leaves the statics as they were.
void AudioPlayer::InitializeAudio() {
  AudioPlayer* service = audioPlayer.FindAgain();
  if (service == nullptr) {
    sr::Log::Debug("audio: no scene object '", AUDIO_PLAYER_OBJECT_NAME,
                   "' with an AudioPlayer; sounds are skipped");
    return;
  }
  *MusicSource = service->musicSource;
  *SlomoSource = service->slomoSource;
  for (const ClipRow& row : ClipRows())
    row.Publish(*service);
}

AudioPlayer* AudioPlayer::Instance() {
  // A miss looks the service up again and republishes its clips.
  if (*audioPlayer == nullptr) InitializeAudio();
  // Still null if the lookup just failed; the next call then tries again, so a service that
  // appears later is picked up.
  return audioPlayer->Get();
}

AudioPlayer* AudioPlayer::LinkedOrInstance(const sr::Ref<AudioPlayer>& link) {
  // A live link is returned without a lookup and without republishing, so the statics may belong
  // to another service.
  if (AudioPlayer* linked = link.Get()) return linked;
  return Instance();
}

void AudioPlayer::Play(const AudioClipRef& audioClip, float volume, float delayInSeconds,
                       bool distanceDropoff, float distance, float maxDistance) {
  // Resolving comes before the clip is read. audioClip is a reference, so a caller that passes a
  // published static gets the clip Instance has just refreshed.
  if (AudioPlayer* service = Instance())
    service->PlayClip(audioClip, volume, delayInSeconds, distanceDropoff, distance, maxDistance);
}

void AudioPlayer::PlayRandom(const std::vector<AudioClipRef>& audioClips, float volume,
                             float delayInSeconds, bool distanceDropoff, float distance,
                             float maxDistance) {
  if (AudioPlayer* service = Instance()) {
    service->PlayRandomClip(audioClips, volume, delayInSeconds, distanceDropoff, distance,
                            maxDistance);
  }
}

void AudioPlayer::TurnMusic(bool on) {
  if (AudioPlayer* service = Instance()) service->SetMusic(on);
}

void AudioPlayer::TurnSlomoLoop(bool on) {
  // Called for its side effect as well as the null check: a lookup here refreshes SlomoSource,
  // which is read next.
  if (Instance() == nullptr) return;
  sr::AudioSource* slomo = SlomoSource->Get();
  if (slomo == nullptr) return;
  if (on) {
    slomo->Play();
  } else {
    slomo->Stop();
  }
}

void AudioPlayer::PlayRandomClip(const std::vector<AudioClipRef>& audioClips, float volume,
                                 float delayInSeconds, bool distanceDropoff, float distance,
                                 float maxDistance) {
  if (audioClips.empty()) return;
  // One draw either way: among all the clips, or among those other than the last pick.
  const auto last = std::find(audioClips.begin(), audioClips.end(), lastRandom);
  // A lone clip is not skipped, or there would be nothing left to draw. lastRandom is shared by
  // all lists, so a pick from another list in between lets a clip repeat.
  const bool skip = last != audioClips.end() && audioClips.size() > 1;
  const int choices = static_cast<int>(audioClips.size()) - (skip ? 1 : 0);
  auto index = static_cast<size_t>(sr::Random::Shared().Range(0, choices));
  // Shifts draws at or past the excluded position up by one. With three clips and the last pick at
  // index 1, the draw is 0 or 1: 0 stays 0, and 1 becomes 2.
  if (skip && index >= static_cast<size_t>(last - audioClips.begin())) ++index;
  // Remembered before playing, so the pick counts as the last one even if PlayClip then returns
  // without a sound.
  lastRandom = audioClips[index];
  PlayClip(lastRandom, volume, delayInSeconds, distanceDropoff, distance, maxDistance);
}

void AudioPlayer::PlayClip(const AudioClipRef& audioClip, float volume, float delayInSeconds,
                           bool distanceDropoff, float distance, float maxDistance) {
  if (distanceDropoff) {
    // Guards the division below.
    if (maxDistance == 0.0f) return;
    // With volume 1 and maxDistance 20, distance 5 gives 0.75 and distance 20 gives 0. Beyond that
    // the formula would turn negative, hence the explicit zero.
    volume = distance > maxDistance ? 0.0f : volume * (maxDistance - distance) / maxDistance;
  }
  if (delayInSeconds != 0.0f) {
    // The falloff is already in volume here, so a delayed sound keeps the distance given at the
    // call; the effects volume is left for the routine to apply.
    StartRoutine(PlaySoundAfterDelay(audioClip, volume, delayInSeconds));
    return;
  }
  if (sr::AudioSource* effects = audioSource.Get())
    effects->PlayOneShot(audioClip, volume * audioVolume);
}

// Takes the clip by value because the routine outlives the call: a reference to lastRandom could
// name a later pick by the time the wait ends.
Routine AudioPlayer::PlaySoundAfterDelay(AudioClipRef audioClip, float volume,
                                         float delayInSeconds) {
  // Without an effects source there is no point in waiting. The source is fetched again after the
  // wait, since it may be gone by then.
  if (audioSource == nullptr) co_return;
  co_await sr::WaitSeconds{delayInSeconds};
  // The effects volume of this moment counts, so a change made during the wait is heard.
  if (sr::AudioSource* effects = audioSource.Get())
    effects->PlayOneShot(audioClip, volume * audioVolume);
}

void AudioPlayer::PlayButtonSound() {
  // Reads this service's own field rather than the published static, so a UI event wired to this
  // object needs no lookup.
  PlayRandomClip(buttonClicks);
}

void AudioPlayer::PlayCoinsSound() {
  PlayClip(moneySpent);
}

void AudioPlayer::PlayToggleSound() {
  PlayClip(toggleClick);
}

void AudioPlayer::SetMusic(bool on) {
  if (on) {
    if (sr::AudioSource* music = musicSource.Get()) music->Play();
  } else {
    StartRoutine(MusicFadeOut());
  }
}

Routine AudioPlayer::MusicFadeOut() {
  // Kept in double: a float summed over 60 frames would outlast the second by a frame.
  double timer = 1.0;
  // The body runs before the test, so the fade starts at full volume. With frames of 0.25 s the
  // factors are 1, 0.75, 0.5 and 0.25; the timer then reaches 0 and the loop ends.
  do {
    // Fetched anew on each pass because the source can be destroyed while the routine is
    // suspended.
    sr::AudioSource* music = musicSource.Get();
    if (music == nullptr) co_return;
    // musicVolume is read on each pass, so a volume change during the fade scales the remaining
    // steps.
    music->SetVolume(musicVolume * static_cast<float>(timer));
    timer -= static_cast<double>(sr::Time::deltaTime);
    co_await sr::NextFrame{};
  } while (timer > 0.0);
  if (sr::AudioSource* music = musicSource.Get()) {
    // Stops before restoring the volume; the other order would put the music back to full volume
    // while it still plays.
    music->Stop();
    music->SetVolume(musicVolume);
  }
}

void AudioPlayer::SetAudioVolume(float value) {
  audioVolume = value;
  sr::StoredSettings::Current().SetFloat(AUDIO_VOLUME_PREF_KEY, value);
  // One-shot effects need no update here because PlayOneShot is given audioVolume as a factor; the
  // loop plays at its source's own volume, so that must be set.
  if (sr::AudioSource* slomo = slomoSource.Get()) slomo->SetVolume(value);
}

void AudioPlayer::SetMusicVolume(float value) {
  musicVolume = value;
  sr::StoredSettings::Current().SetFloat(MUSIC_VOLUME_PREF_KEY, value);
  // Takes effect at once, though a running fade replaces it on its next step with the new volume
  // scaled by the time left.
  if (sr::AudioSource* music = musicSource.Get()) music->SetVolume(value);
}

}  // namespace spellrun
