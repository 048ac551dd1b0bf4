#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"

namespace sr {

/// The mixer's gain rule: overlapping voices never add up past full scale. Each clip's peaks
/// are known block by block; before a voice starts, or its gain rises, the rule grants the
/// largest gain (up to the one asked for) at which the worst case — every voice's block peaks
/// landing together over the time they will still sound together — stays at or under
/// `kCeiling`. Lowering a gain or stopping a voice is always granted. Both devices apply it,
/// so what the recording device keeps is what the platform mixer plays.
class HeadroomRule {
 public:
  static constexpr float kCeiling = 0.98f;  ///< bus peak never above this (full scale = 1)
  static constexpr size_t kBlock = 256;     ///< samples per peak block (5.8 ms at 44.1 kHz)

  /// Admits `voice` playing `clip` from its start at `now` (real s); returns its gain.
  float Admit(VoiceId voice, const std::shared_ptr<const AudioClip>& clip, bool loop, float wanted,
              double now);
  /// A new gain asked for an admitted voice at `now`; returns the gain granted.
  float Regain(VoiceId voice, float wanted, double now);
  /// Forgets a voice that stopped (or never started).
  void Release(VoiceId voice);

 private:
  struct Peaks {
    std::shared_ptr<const AudioClip> clip;  // held so the key stays valid
    std::vector<float> blocks;              // largest |sample| of each kBlock samples
    float peak = 0.0f;
  };
  struct Voice {
    const Peaks* peaks = nullptr;
    double start = 0.0;
    bool loop = false;
    float gain = 0.0f;
  };

  const Peaks& PeaksOf(const std::shared_ptr<const AudioClip>& clip);
  float Grant(VoiceId voice, const Voice& candidate, float wanted, double now);
  void Forget(double now);

  std::unordered_map<const AudioClip*, Peaks> peaks;
  std::unordered_map<VoiceId, Voice> voices;
};

}  // namespace sr
