#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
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
  static constexpr size_t kBlock = AudioClip::kPeakBlock;  ///< samples per peak block

  HeadroomRule();

  /// Admits `voice` playing `clip` from its start at `now` (real s); returns its gain.
  float Admit(VoiceId voice, const std::shared_ptr<const AudioClip>& clip, bool loop, float wanted,
              double now);
  /// A new gain asked for an admitted voice at `now`; returns the gain granted.
  float Regain(VoiceId voice, float wanted, double now);
  /// Forgets a voice that stopped (or never started).
  void Release(VoiceId voice);

 private:
  struct Voice {
    std::shared_ptr<const AudioClip> clip;  // held so `blocks` stays valid
    const std::vector<float>* blocks = nullptr;
    float peak = 0.0f;
    double start = 0.0;
    bool loop = false;
    float gain = 0.0f;
  };
  using Entry = std::pair<VoiceId, Voice>;

  const std::vector<float>& BlocksOf(const std::shared_ptr<const AudioClip>& clip);
  // A voice other than the one being granted, with how far into its clip it is (in blocks).
  struct Standing {
    const Voice* voice = nullptr;
    double base = 0.0;  // whole blocks played
    double at = 0.0;    // blocks played
  };

  float Grant(VoiceId voice, const Voice& candidate, float wanted, double now);
  void Forget(double now);
  std::vector<Entry>::iterator Find(VoiceId voice);

  // Peaks of clips made without them (by hand rather than by synthesis), measured here once.
  std::unordered_map<const AudioClip*,
                     std::pair<std::shared_ptr<const AudioClip>, std::vector<float>>>
      measured;
  // A flat list: a handful of voices at a time, and starting one allocates nothing.
  std::vector<Entry> voices;
  std::vector<Standing> others;  // Grant's view of the voices, kept for the next call
};

}  // namespace sr
