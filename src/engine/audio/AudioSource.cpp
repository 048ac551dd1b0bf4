#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/ClipLibrary.h"
#include "engine/core/Log.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/TypeRegistry.h"

namespace sr {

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
  if (ctx.Assets() != nullptr && !ClipLibrary(ctx.Assets()->Root() / "sounds").Has(name))
    return ctx.Error(path, "there is no sound '" + name + "'");
  out = AudioClipRef{name};
}

void AudioSource::Describe(TypeBuilder<AudioSource>& type) {
  type.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("loop", &AudioSource::loop)
      .Field("playOnEnable", &AudioSource::playOnEnable)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop)
      .Method("SetVolume", &AudioSource::SetVolume);
}

namespace {

std::shared_ptr<const AudioClip> Resolve(const AudioClipRef& ref) {
  if (ref.IsEmpty()) return nullptr;
  return ClipLibrary::Current().Get(ref.name);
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
  if (device != nullptr && device == AudioDevice::Current()) device->Stop(mainVoice);
  mainVoice = 0;
  AudioDevice* current = AudioDevice::Current();
  const std::shared_ptr<const AudioClip> resolved = Resolve(clip);
  if (current == nullptr || resolved == nullptr) return;
  if (device != current) oneShots.clear();  // they were on a device that is gone
  device = current;
  mainVoice = device->Play(resolved, Level(volume), loop);
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
  if (!IsActiveAndEnabled()) {
    Log::Debug("audio: '", GetObject().Name(), "' cannot play while it is disabled");
    return;
  }
  AudioDevice* current = AudioDevice::Current();
  const std::shared_ptr<const AudioClip> resolved = Resolve(oneShot);
  if (current == nullptr || resolved == nullptr) return;
  if (device != current) {
    oneShots.clear();
    mainVoice = 0;
  }
  device = current;
  ForgetFinished();
  const float scale = std::max(0.0f, volumeScale);
  const VoiceId voice = device->Play(resolved, Level(Level(volume) * scale), false);
  if (voice != 0) oneShots.push_back(OneShot{voice, scale});
}

void AudioSource::Stop() {
  StopVoices();
}

bool AudioSource::IsPlaying() const {
  return device != nullptr && device == AudioDevice::Current() && device->IsPlaying(mainVoice);
}

void AudioSource::SetVolume(float value) {
  volume = Level(value);
  if (device == nullptr || device != AudioDevice::Current()) return;
  device->SetVolume(mainVoice, volume);
  ForgetFinished();
  for (const OneShot& shot : oneShots)
    device->SetVolume(shot.voice, Level(volume * shot.scale));
}

void AudioSource::OnEnable() {
  if (playOnEnable) Play();
}

void AudioSource::OnDisable() {
  StopVoices();
}

AudioSource::~AudioSource() {
  StopVoices();
}

void AudioSource::StopVoices() {
  // Voices of a device that has since been uninstalled died with it.
  if (device != nullptr && device == AudioDevice::Current()) {
    device->Stop(mainVoice);
    for (const OneShot& shot : oneShots)
      device->Stop(shot.voice);
  }
  mainVoice = 0;
  oneShots.clear();
}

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
