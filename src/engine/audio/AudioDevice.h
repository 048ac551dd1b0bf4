#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

namespace sr {

/// Names one playing sound on a device. Ids are unique across every device of the process and
/// never reused, so a stale id is simply "not playing". 0 = none.
using VoiceId = uint64_t;

/// Where sounds go: the platform's mixer or a recording stand-in. One device is current per
/// process; sources play through it. Everything runs on the main thread.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  /// Starts `clip` from its beginning at `volume` (0..1); returns 0 when it cannot play.
  virtual VoiceId Play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) = 0;
  /// Stops a voice; unknown or finished ids are ignored.
  virtual void Stop(VoiceId voice) = 0;
  /// Changes the volume (0..1) of a playing voice.
  virtual void SetVolume(VoiceId voice, float volume) = 0;
  /// True while the voice sounds: until stopped, or to the clip's end if it does not loop.
  virtual bool IsPlaying(VoiceId voice) const = 0;

  /// Silences everything the device plays, now and later (`--mute`); voices still run.
  virtual void SetMuted(bool muted) = 0;
  virtual bool IsMuted() const = 0;

  /// The device of the running app; nullptr when none is installed (nothing is heard).
  static AudioDevice* Current() { return current; }
  /// Installs the device sources play through (the app at start, tests their own); the caller
  /// keeps ownership and uninstalls it (nullptr) before destroying it.
  static void SetCurrent(AudioDevice* device) { current = device; }

 protected:
  /// A fresh id for a new voice.
  static VoiceId NextVoiceId() { return ++lastVoice; }

 private:
  static inline AudioDevice* current = nullptr;
  static inline VoiceId lastVoice = 0;
};

/// How the app wants its sound.
struct AudioDeviceOptions {
  bool mute = false;       ///< everything silent (the device is still opened and muted)
  std::string deviceName;  ///< OpenAL device to open; empty = the system's default
};

/// Opens the platform's audio device. When none can be opened, logs one line saying why and
/// returns a silent device, so the game runs on without sound.
std::unique_ptr<AudioDevice> CreateAudioDevice(const AudioDeviceOptions& options = {});

}  // namespace sr
