#include "engine/audio/Headroom.h"

#include <algorithm>
#include <cmath>

namespace sr {
namespace {

// The largest |sample| a voice can produce during the `k`-th block-long window from now, for a
// voice `base` whole blocks into its clip: its peak blocks that window overlaps, 0 once a
// one-shot is over.
float WindowPeak(const std::vector<float>& blocks, float peak, bool loop, double base, size_t k) {
  if (loop) return peak;
  const double first = base + static_cast<double>(k);
  if (first < 0.0) return 0.0f;
  const auto i = static_cast<size_t>(first);
  if (i >= blocks.size()) return 0.0f;
  return i + 1 < blocks.size() ? std::max(blocks[i], blocks[i + 1]) : blocks[i];
}

}  // namespace

HeadroomRule::HeadroomRule() {
  voices.reserve(64);
  others.reserve(64);
}

const std::vector<float>& HeadroomRule::BlocksOf(const std::shared_ptr<const AudioClip>& clip) {
  if (!clip->blockPeaks.empty() || clip->samples.empty()) return clip->blockPeaks;
  auto known = measured.find(clip.get());
  if (known != measured.end()) return known->second.second;
  AudioClip copy;
  copy.samples = clip->samples;
  copy.MeasurePeaks();
  auto& made = measured[clip.get()];
  made.first = clip;
  made.second = std::move(copy.blockPeaks);
  return made.second;
}

std::vector<HeadroomRule::Entry>::iterator HeadroomRule::Find(VoiceId voice) {
  return std::find_if(voices.begin(), voices.end(),
                      [voice](const Entry& entry) { return entry.first == voice; });
}

void HeadroomRule::Forget(double now) {
  voices.erase(std::remove_if(voices.begin(), voices.end(),
                              [now](const Entry& entry) {
                                const Voice& v = entry.second;
                                const double played = (now - v.start) * v.clip->sampleRate;
                                return !v.loop &&
                                       played >= static_cast<double>(v.clip->samples.size());
                              }),
               voices.end());
}

float HeadroomRule::Grant(VoiceId voice, const Voice& candidate, float wanted, double now) {
  wanted = std::clamp(wanted, 0.0f, 1.0f);
  const double blockSeconds = static_cast<double>(kBlock) / candidate.clip->sampleRate;
  auto at = [&](const Voice& v) { return (now - v.start) / blockSeconds; };
  // Where each other voice stands is worked out once, not once per window: a long clip has
  // hundreds of windows to look at.
  others.clear();
  for (const auto& [id, v] : voices) {
    if (id != voice) others.push_back(Standing{&v, std::floor(at(v)), at(v)});
  }
  // Windows to look at: while a one-shot candidate sounds; for a loop, while any one-shot does
  // (after that only loops are left, whose peaks never change).
  double horizon = static_cast<double>(candidate.blocks->size()) - at(candidate);
  if (candidate.loop) {
    horizon = 1.0;
    for (const Standing& other : others) {
      if (!other.voice->loop)
        horizon = std::max(horizon, static_cast<double>(other.voice->blocks->size()) - other.at);
    }
  }
  const double candidateBase = std::floor(at(candidate));
  float granted = wanted;
  for (size_t k = 0; static_cast<double>(k) < horizon + 1.0 && granted > 0.0f; ++k) {
    const float own =
        WindowPeak(*candidate.blocks, candidate.peak, candidate.loop, candidateBase, k);
    if (own <= 0.0f) continue;
    float sum = 0.0f;
    for (const Standing& other : others) {
      const Voice& v = *other.voice;
      sum += v.gain * WindowPeak(*v.blocks, v.peak, v.loop, other.base, k);
    }
    granted = std::min(granted, std::max(0.0f, (kCeiling - sum) / own));
  }
  return granted;
}

float HeadroomRule::Admit(VoiceId voice, const std::shared_ptr<const AudioClip>& clip, bool loop,
                          float wanted, double now) {
  Forget(now);
  Voice candidate;
  candidate.clip = clip;
  candidate.blocks = &BlocksOf(clip);
  for (float block : *candidate.blocks)
    candidate.peak = std::max(candidate.peak, block);
  candidate.start = now;
  candidate.loop = loop;
  candidate.gain = Grant(voice, candidate, wanted, now);
  const float gain = candidate.gain;
  auto it = Find(voice);
  if (it != voices.end()) {
    it->second = std::move(candidate);
  } else {
    voices.emplace_back(voice, std::move(candidate));
  }
  return gain;
}

float HeadroomRule::Regain(VoiceId voice, float wanted, double now) {
  auto it = Find(voice);
  if (it == voices.end()) return 0.0f;
  wanted = std::clamp(wanted, 0.0f, 1.0f);
  if (wanted > it->second.gain) {
    Forget(now);
    it = Find(voice);
    if (it == voices.end()) return 0.0f;
    wanted = Grant(voice, it->second, wanted, now);
  }
  it->second.gain = wanted;
  return wanted;
}

void HeadroomRule::Release(VoiceId voice) {
  auto it = Find(voice);
  if (it != voices.end()) voices.erase(it);
}

}  // namespace sr
