#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioDevice.h"

namespace sr {

/// A device that makes no sound. Voices last their clip's length in game time (Time::time), so
/// sources behave as on a real device. With `record` on it also keeps a history of every play,
/// for tests and headless runs; the silent fallback keeps none.
class NullAudioDevice final : public AudioDevice {
 public:
  /// One call to Play.
  struct PlayRecord {
    std::string clip;    ///< the clip's name
    float volume = 0;    ///< effective volume asked for, 0..1 (before mute)
    double time = 0;     ///< Time::time when it started, game s
    bool loop = false;   ///< whether it loops
    bool muted = false;  ///< the device was muted at the time
    VoiceId voice = 0;   ///< the voice it got
  };

  explicit NullAudioDevice(bool record = true) : keepRecord(record) {}

  VoiceId Play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  bool IsPlaying(VoiceId voice) const override;
  void SetMuted(bool value) override { muted = value; }
  bool IsMuted() const override { return muted; }

  /// Every play since the device was made (or last cleared), in order; empty without `record`.
  const std::vector<PlayRecord>& Played() const { return played; }
  void ClearPlayed() { played.clear(); }
  /// The current volume of a playing voice; nullopt if it is not playing.
  std::optional<float> VoiceVolume(VoiceId voice) const;
  /// How many voices are playing now.
  size_t PlayingCount() const;

 private:
  struct Voice {
    double start = 0;   // Time::time when it started, s
    double length = 0;  // clip length, s
    float volume = 0;
    bool loop = false;
  };
  const Voice* Find(VoiceId voice) const;

  bool keepRecord;
  bool muted = false;
  std::vector<PlayRecord> played;
  std::unordered_map<VoiceId, Voice> voices;  // finished ones are dropped on the next Play
};

}  // namespace sr
