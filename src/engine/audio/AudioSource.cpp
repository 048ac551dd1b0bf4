/*
 * Plays the sounds of a scene object through the current audio device and reads clip names from
 * data. A source tracks voice ids by role: one main voice, overlapping one-shots, and former main
 * voices fading out. Play and PlayOneShot ask the clip library for a clip; if it is still being
 * made the request is noted, and OnFrame starts it later. OnFrame also steps the fades. Voice ids
 * belong to the device that gave them out, so the stored device is compared with the current one
 * before they are used.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cstddef>

#include "engine/audio/ClipLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/TypeRegistry.h"

namespace sr {

// On an error `out` keeps its earlier value, since each failed check returns before the
// assignment.
void FieldCodec<AudioClipRef>::Read(const Json& j, AudioClipRef& out, ReadContext& ctx,
                                    const std::string& path) {
  if (j.is_null()) {
    out = AudioClipRef{};
    return;
  }
  if (!j.is_string()) return ctx.Error(path, "expected a sound name, found " + DescribeJsonType(j));
  const std::string& name = j.get_ref<const std::string&>();
  if (!AssetDatabase::IsValidName(name))
    return ctx.Error(path, "'" + name + "' is not a valid sound name");
  // A temporary library is enough: making one reads no file, and Has only looks for the recipe
  // under the assets being read, which need not be the running app's.
  if (ctx.Assets() != nullptr && !ClipLibrary(ctx.Assets()->Root() / "sounds").Has(name))
    return ctx.Error(path, "there is no sound '" + name + "'");
  out = AudioClipRef{name};
  // A clip a running scene names is made while the scene (or template) loads, not when it is
  // first played in the middle of a level.
  if (ctx.Assets() != nullptr && AssetDatabase::HasCurrent() &&
      ctx.Assets() == &AssetDatabase::Current())
    ClipLibrary::Current().Request(name);
}

// The strings are the names data and UI events use, so they have to stay in step with existing
// data.
void AudioSource::Describe(TypeBuilder<AudioSource>& type) {
  type.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("loop", &AudioSource::loop)
      .Field("playOnEnable", &AudioSource::playOnEnable)
      .Field("fadeIn", &AudioSource::fadeIn)
      .Field("fadeOut", &AudioSource::fadeOut)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop)
      .Method("SetVolume", &AudioSource::SetVolume);
}

namespace {

// The clip if it is made; `pending` says whether it is still being made on a worker.
std::shared_ptr<const AudioClip> Resolve(const AudioClipRef& ref, bool& pending) {
  pending = false;
  if (ref.IsEmpty()) return nullptr;
  return ClipLibrary::Current().GetIfReady(ref.name, pending);
}

float Level(float value) {
  return std::clamp(value, 0.0f, 1.0f);
}

}  // namespace

void AudioSource::Play() {
  if (!IsActiveAndEnabled()) {
    Log::Debug("audio: '", GetObject().Name(), "' cannot play while it is disabled");
    return;
  }
  // The old main voice is let go before the lookup, so it ends even if the new clip cannot be
  // loaded.
  ReleaseMain();
  AudioDevice* current = AudioDevice::Current();
  bool pending = false;
  const std::shared_ptr<const AudioClip> resolved = Resolve(clip, pending);
  // Without a device nothing waits, so IsPlaying does not report a sound that could not start.
  mainWaits = current != nullptr && pending;
  if (current == nullptr || resolved == nullptr) return;
  StartMain(*current, resolved);
}

// Expects ReleaseMain to have run since the last main voice started, because mainVoice is
// overwritten here without being stopped.
void AudioSource::StartMain(AudioDevice& current, const std::shared_ptr<const AudioClip>& made) {
  if (device != &current) {  // what played was on a device that is gone
    oneShots.clear();
    fading.clear();
  }
  device = &current;
  // With a fade the voice starts silent and OnFrame raises it; without one it starts at level 1,
  // which OnFrame leaves alone.
  mainLevel = fadeIn > 0.0f ? 0.0f : 1.0f;
  mainVoice = device->Play(made, Level(volume) * mainLevel, loop);
}

void AudioSource::OnEnterScene() {
  // A few one-shots and fades at a time (a row of pushes plays a dozen at once on one source);
  // beyond that the lists grow as before.
  oneShots.reserve(16);
  fading.reserve(4);
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
  if (!IsActiveAndEnabled()) {
    Log::Debug("audio: '", GetObject().Name(), "' cannot play while it is disabled");
    return;
  }
  AudioDevice* current = AudioDevice::Current();
  bool pending = false;
  const std::shared_ptr<const AudioClip> resolved = Resolve(oneShot, pending);
  if (current == nullptr) return;
  const float scale = std::max(0.0f, volumeScale);
  if (resolved == nullptr) {
    if (pending) waitingShots.push_back(WaitingShot{oneShot, scale});
    return;
  }
  StartOneShot(*current, resolved, scale);
}

void AudioSource::StartOneShot(AudioDevice& current, const std::shared_ptr<const AudioClip>& made,
                               float scale) {
  if (device != &current) {
    oneShots.clear();
    fading.clear();
    // The main voice's id came from the other device as well, so it must not be used on this one.
    mainVoice = 0;
  }
  device = &current;
  // Dropping finished shots at each start keeps the list from growing with every sound played.
  ForgetFinished();
  // A scale may exceed 1, so the product is clamped again: volume 0.5 at scale 3 gives 1.5, played
  // at 1.
  const VoiceId voice = device->Play(made, Level(Level(volume) * scale), false);
  if (voice != 0) oneShots.push_back(OneShot{voice, scale});
}

// A clip still being made when it was played starts from its beginning once it is made: late
// by the frames it took, rather than never (a loop started once would stay silent).
void AudioSource::StartWhatIsReady() {
  AudioDevice* current = AudioDevice::Current();
  if (current == nullptr) {
    mainWaits = false;
    waitingShots.clear();
    return;
  }
  bool pending = false;
  if (mainWaits) {
    const std::shared_ptr<const AudioClip> made = Resolve(clip, pending);
    // A clip that failed to load gives null with `pending` false, so the wait ends without a
    // sound.
    mainWaits = pending;
    if (made != nullptr) StartMain(*current, made);
  }
  for (size_t i = 0; i < waitingShots.size();) {
    const std::shared_ptr<const AudioClip> made = Resolve(waitingShots[i].clip, pending);
    if (made != nullptr) StartOneShot(*current, made, waitingShots[i].scale);
    // Erasing moves the next shot into place i, so the index advances only past shots still
    // waiting. Shots whose clip failed are erased too, unplayed.
    if (pending) {
      ++i;
    } else {
      waitingShots.erase(waitingShots.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void AudioSource::Stop() {
  ReleaseMain();
  mainWaits = false;
  waitingShots.clear();
  // Voices already in `fading` are left to finish their fade; StopVoices is what cuts those.
  if (OnDevice()) {
    for (const OneShot& shot : oneShots)
      device->Stop(shot.voice);
  }
  oneShots.clear();
}

bool AudioSource::IsPlaying() const {
  return mainWaits || (OnDevice() && device->IsPlaying(mainVoice));
}

void AudioSource::SetVolume(float value) {
  volume = Level(value);
  if (!OnDevice()) return;
  device->SetVolume(mainVoice, volume * mainLevel);
  for (const Fading& voice : fading)
    device->SetVolume(voice.voice, volume * voice.level);
  ForgetFinished();
  for (const OneShot& shot : oneShots)
    device->SetVolume(shot.voice, Level(volume * shot.scale));
}

void AudioSource::OnEnable() {
  if (playOnEnable) Play();
}

void AudioSource::OnFrame() {
  // Comes before the device check: a source that has played nothing yet has no device until a
  // waiting clip starts.
  if (mainWaits || !waitingShots.empty()) StartWhatIsReady();
  if (!OnDevice()) return;
  const float step = Time::unscaledDeltaTime;
  if (mainVoice != 0 && mainLevel < 1.0f) {
    // With fadeIn 0.5 and a frame of 0.1 s the level rises by 0.2, so the fade takes about five
    // frames. A fadeIn set to 0 midway jumps to 1 instead of dividing by zero.
    mainLevel = fadeIn > 0.0f ? std::min(1.0f, mainLevel + step / fadeIn) : 1.0f;
    device->SetVolume(mainVoice, Level(volume) * mainLevel);
  }
  for (Fading& voice : fading) {
    voice.level = fadeOut > 0.0f ? voice.level - step / fadeOut : 0.0f;
    if (voice.level > 0.0f) {
      device->SetVolume(voice.voice, Level(volume) * voice.level);
    } else {
      device->Stop(voice.voice);
    }
  }
  // Forgets voices stopped above and those whose clip ended before their fade did.
  fading.erase(std::remove_if(fading.begin(), fading.end(),
                              [this](const Fading& voice) {
                                return voice.level <= 0.0f || !device->IsPlaying(voice.voice);
                              }),
               fading.end());
}

void AudioSource::OnDisable() {
  StopVoices();
}

AudioSource::~AudioSource() {
  StopVoices();
}

bool AudioSource::OnDevice() const {
  // Voices of a device that has since been uninstalled died with it.
  return device != nullptr && device == AudioDevice::Current();
}

void AudioSource::ReleaseMain() {
  if (OnDevice() && mainVoice != 0) {
    if (fadeOut > 0.0f && device->IsPlaying(mainVoice)) {
      // The fade starts from the level reached so far: at 0.5 with fadeOut 2 the voice is silent
      // after 1 s, with no jump up to full volume first.
      fading.push_back(Fading{mainVoice, mainLevel});
    } else {
      device->Stop(mainVoice);
    }
  }
  mainVoice = 0;
}

// Cuts everything at once, fades included. If the device has changed no Stop is sent, but the ids
// and waiting shots are still dropped.
void AudioSource::StopVoices() {
  if (OnDevice()) {
    device->Stop(mainVoice);
    for (const OneShot& shot : oneShots)
      device->Stop(shot.voice);
    for (const Fading& voice : fading)
      device->Stop(voice.voice);
  }
  mainVoice = 0;
  mainWaits = false;
  oneShots.clear();
  fading.clear();
  waitingShots.clear();
}

// Needs a non-null `device`; both callers have set or checked it just before.
void AudioSource::ForgetFinished() {
  oneShots.erase(
      std::remove_if(oneShots.begin(), oneShots.end(),
                     [this](const OneShot& shot) { return !device->IsPlaying(shot.voice); }),
      oneShots.end());
}

void RegisterAudioTypes() {
  TypeRegistry::Global().Register<AudioSource>("AudioSource");
}

}  // namespace sr
