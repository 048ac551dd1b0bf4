/*
 * Plays clips through OpenAL on a fixed pool of sources. Play turns a clip into a buffer through
 * BufferFor, takes a source from FreeVoice and labels it with a new id, by which Stop, SetVolume
 * and IsPlaying find it later. A sound that runs out by itself leaves its id on the voice until
 * the source is reused or stopped, so a matching id alone does not mean it is still heard. Gains
 * come from headroom, which is told when a voice starts, changes volume, is stopped or is
 * replaced.
 */
#include "engine/audio/openal/OpenAlDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace sr {

std::unique_ptr<OpenAlDevice> OpenAlDevice::Open(const std::string& deviceName,
                                                 std::string& error) {
  ALCdevice* opened = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
  if (opened == nullptr) {
    error = deviceName.empty() ? "no default audio device"
                               : "no audio device named '" + deviceName + "'";
    return nullptr;
  }
  ALCcontext* made = alcCreateContext(opened, nullptr);
  if (made == nullptr || alcMakeContextCurrent(made) == ALC_FALSE) {
    error = "the audio device has no usable context";
    if (made != nullptr) alcDestroyContext(made);
    alcCloseDevice(opened);
    return nullptr;
  }
  std::unique_ptr<OpenAlDevice> result(new OpenAlDevice(opened, made));
  // The context and device now belong to result, so returning here closes both through its
  // destructor.
  if (result->voices.empty()) {
    error = "the audio device gave no voices";
    return nullptr;
  }
  return result;
}

OpenAlDevice::OpenAlDevice(ALCdevice* openedDevice, ALCcontext* madeContext)
    : device(openedDevice), context(madeContext) {
  // Clears any earlier error, so the check in the loop sees only what alGenSources reports.
  alGetError();
  for (size_t i = 0; i < kVoiceCount; ++i) {
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) break;  // fewer voices than asked is still a mixer
    voices.push_back(Voice{source, 0, false});
  }
}

OpenAlDevice::~OpenAlDevice() {
  // The order matters: a buffer still attached to a source cannot be deleted, and these calls need
  // a current context. So sources go first, then buffers, then the context, and the device last.
  for (const Voice& voice : voices) {
    alSourceStop(voice.source);
    alSourcei(voice.source, AL_BUFFER, 0);
    alDeleteSources(1, &voice.source);
  }
  for (const auto& entry : buffers)
    alDeleteBuffers(1, &entry.second.id);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(device);
}

// Converts and uploads a clip on its first play and finds it by address afterwards, so later
// changes to its samples are not heard. A failure returns 0 and is not stored, so the next play
// tries again.
ALuint OpenAlDevice::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
  if (auto known = buffers.find(clip.get()); known != buffers.end()) return known->second.id;
  std::vector<int16_t> pcm(clip->samples.size());
  for (size_t i = 0; i < pcm.size(); ++i) {
    const float sample = std::clamp(clip->samples[i], -1.0f, 1.0f);
    pcm[i] = static_cast<int16_t>(std::lround(sample * 32767.0f));
  }
  alGetError();
  ALuint id = 0;
  alGenBuffers(1, &id);
  if (alGetError() != AL_NO_ERROR) return 0;
  alBufferData(id, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
               clip->sampleRate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &id);
    return 0;
  }
  buffers[clip.get()] = Buffer{clip, id};
  return id;
}

bool OpenAlDevice::Sounding(const Voice& voice) const {
  if (voice.id == 0) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
  // A paused source still holds its place, so FreeVoice must not treat it as idle.
  return state == AL_PLAYING || state == AL_PAUSED;
}

// Takes the first voice that is not sounding, or else the non-looping one with the smallest id.
// With ids 7 (looping), 9 and 8 all sounding, 8 is cut off.
OpenAlDevice::Voice* OpenAlDevice::FreeVoice() {
  Voice* oldest = nullptr;
  for (Voice& voice : voices) {
    if (!Sounding(voice)) return &voice;
    if (!voice.loop && (oldest == nullptr || voice.id < oldest->id)) oldest = &voice;
  }
  return oldest;
}

VoiceId OpenAlDevice::Play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) {
  if (clip == nullptr || clip->samples.empty()) return 0;
  const ALuint buffer = BufferFor(clip);
  Voice* voice = buffer != 0 ? FreeVoice() : nullptr;
  if (voice == nullptr) return 0;
  // OpenAL refuses a new AL_BUFFER on a playing or paused source, so the stop has to come first.
  alSourceStop(voice->source);
  headroom.Release(voice->id);  // the voice it may have cut off
  voice->id = NextVoiceId();
  const float gain = headroom.Admit(voice->id, clip, loop, volume, Time::unscaledTime);
  alSourcei(voice->source, AL_BUFFER, static_cast<ALint>(buffer));
  alSourcei(voice->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourcef(voice->source, AL_GAIN, gain);
  alSourcePlay(voice->source);
  voice->loop = loop;
  return voice->id;
}

const OpenAlDevice::Voice* OpenAlDevice::Find(VoiceId id) const {
  if (id == 0) return nullptr;
  for (const Voice& voice : voices) {
    if (voice.id == id) return &voice;
  }
  return nullptr;
}

void OpenAlDevice::Stop(VoiceId id) {
  for (Voice& voice : voices) {
    // Idle voices carry id 0, so without the first test Stop(0) would match them.
    if (id != 0 && voice.id == id) {
      alSourceStop(voice.source);
      headroom.Release(id);
      voice.id = 0;
    }
  }
}

void OpenAlDevice::SetVolume(VoiceId id, float volume) {
  // An id whose source was stopped or given to a newer sound finds nothing, so a late call cannot
  // change another sound's volume.
  if (const Voice* voice = Find(id))
    alSourcef(voice->source, AL_GAIN, headroom.Regain(id, volume, Time::unscaledTime));
}

bool OpenAlDevice::IsPlaying(VoiceId id) const {
  const Voice* voice = Find(id);
  return voice != nullptr && Sounding(*voice);
}

void OpenAlDevice::SetMuted(bool value) {
  muted = value;
  // Muting acts on the listener, so voices play on and keep their own gains for when sound
  // returns.
  alListenerf(AL_GAIN, muted ? 0.0f : 1.0f);
}

std::unique_ptr<AudioDevice> CreateAudioDevice(const AudioDeviceOptions& options) {
  std::string error;
  std::unique_ptr<AudioDevice> result = OpenAlDevice::Open(options.deviceName, error);
  // Past this block result is set either way, so the caller gets a device even where no audio
  // output opens.
  if (result == nullptr) {
    Log::Warning("audio: ", error, "; the game runs silent");
    result = std::make_unique<NullAudioDevice>(false);
  }
  result->SetMuted(options.mute);
  return result;
}

}  // namespace sr
