#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/Headroom.h"

namespace sr {

/// The platform mixer through OpenAL (OpenAL Soft on desktop, Web Audio under emscripten): one
/// device and context, a fixed pool of sources as voices, one buffer per clip uploaded on its
/// first play as mono 16-bit PCM. Gains keep to the HeadroomRule, so overlaps never clip.
class OpenAlDevice final : public AudioDevice {
 public:
  static constexpr size_t kVoiceCount = 32;  ///< sounds that can play at once

  /// Opens the device named `deviceName` (empty = the default) with its context and voices;
  /// nullptr with `error` saying why when it cannot.
  static std::unique_ptr<OpenAlDevice> Open(const std::string& deviceName, std::string& error);
  /// Stops every voice and releases sources, buffers, context and device.
  ~OpenAlDevice() override;
  OpenAlDevice(const OpenAlDevice&) = delete;
  OpenAlDevice& operator=(const OpenAlDevice&) = delete;

  /// When every voice is busy, the oldest one that does not loop makes way; with all looping,
  /// nothing plays (0).
  VoiceId Play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  bool IsPlaying(VoiceId voice) const override;
  void SetMuted(bool value) override;
  bool IsMuted() const override { return muted; }

 private:
  struct Voice {
    ALuint source = 0;
    VoiceId id = 0;  // what plays on this source now; 0 = idle
    bool loop = false;
  };
  struct Buffer {
    std::shared_ptr<const AudioClip> clip;  // kept so the key stays valid
    ALuint id = 0;
  };

  OpenAlDevice(ALCdevice* openedDevice, ALCcontext* madeContext);
  ALuint BufferFor(const std::shared_ptr<const AudioClip>& clip);
  Voice* FreeVoice();
  const Voice* Find(VoiceId voice) const;
  bool Sounding(const Voice& voice) const;

  ALCdevice* device;
  ALCcontext* context;
  std::vector<Voice> voices;
  std::unordered_map<const AudioClip*, Buffer> buffers;
  HeadroomRule headroom;
  bool muted = false;
};

}  // namespace sr
