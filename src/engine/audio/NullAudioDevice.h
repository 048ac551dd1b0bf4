#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/Headroom.h"

namespace sr {

/// A device that makes no sound. Voices last their clip's length in game time (Time::time), so
/// sources behave as on a real device. With `record` on it also keeps a history of every play
/// and every gain change, for tests and headless runs (MixDown renders it as the platform mixer
/// would have played it, in real time); the silent fallback keeps none. Gains keep to the
/// mixer's HeadroomRule, as on the platform device.
class NullAudioDevice final : public AudioDevice {
 public:
  /// One call to Play.
  struct PlayRecord {
    std::string clip;     ///< the clip's name
    float volume = 0;     ///< effective volume asked for, 0..1 (before mute)
    float gain = 0;       ///< the volume the headroom rule granted, 0..`volume`
    double time = 0;      ///< Time::time when it started, game s
    double realTime = 0;  ///< Time::unscaledTime when it started, real s
    bool loop = false;    ///< whether it loops
    bool muted = false;   ///< the device was muted at the time
    VoiceId voice = 0;    ///< the voice it got
  };

  explicit NullAudioDevice(bool record = true) : keepRecord(record) { voices.reserve(64); }

  VoiceId Play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  bool IsPlaying(VoiceId voice) const override;
  void SetMuted(bool value) override { muted = value; }
  bool IsMuted() const override { return muted; }

  /// A voice's gain changed, or it was stopped.
  struct GainRecord {
    VoiceId voice = 0;
    double realTime = 0;   ///< Time::unscaledTime of the change, real s
    float gain = 0;        ///< the gain granted from then on (0 once stopped)
    bool stopped = false;  ///< the voice was stopped here
  };

  /// Every play since the device was made (or last cleared), in order; empty without `record`.
  const std::vector<PlayRecord>& Played() const { return played; }
  /// Every gain change and stop since then, in order; empty without `record`.
  const std::vector<GainRecord>& GainChanges() const { return gainChanges; }
  void ClearPlayed() {
    played.clear();
    gainChanges.clear();
  }
  /// The current volume of a playing voice; nullopt if it is not playing.
  std::optional<float> VoiceVolume(VoiceId voice) const;
  /// How many voices are playing now.
  size_t PlayingCount() const;

 private:
  struct Voice {
    VoiceId id = 0;
    double start = 0;   // Time::time when it started, s
    double length = 0;  // clip length, s
    float volume = 0;
    bool loop = false;
  };
  const Voice* Find(VoiceId voice) const;

  bool keepRecord;
  bool muted = false;
  std::vector<PlayRecord> played;
  std::vector<GainRecord> gainChanges;
  HeadroomRule headroom;
  // A flat list, reserved up front, so playing a sound allocates nothing; finished voices are
  // dropped on the next Play.
  std::vector<Voice> voices;
};

}  // namespace sr
