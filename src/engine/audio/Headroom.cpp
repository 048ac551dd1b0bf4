#include "engine/audio/Headroom.h"

#include <algorithm>
#include <cmath>

namespace sr {
namespace {

// The largest |sample| a voice can produce during the `k`-th block-long window from now: its
// peak blocks that window overlaps, 0 once a one-shot is over.
float WindowPeak(const std::vector<float>& blocks, float peak, bool loop, double at, size_t k) {
  if (loop) return peak;
  const double first = std::floor(at) + static_cast<double>(k);
  if (first < 0.0) return 0.0f;
  const auto i = static_cast<size_t>(first);
  if (i >= blocks.size()) return 0.0f;
  return i + 1 < blocks.size() ? std::max(blocks[i], blocks[i + 1]) : blocks[i];
}

}  // namespace

HeadroomRule::HeadroomRule() {
  voices.reserve(64);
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

float HeadroomRule::Grant(VoiceId voice, const Voice& candidate, float wanted, double now) const {
  wanted = std::clamp(wanted, 0.0f, 1.0f);
  const double blockSeconds = static_cast<double>(kBlock) / candidate.clip->sampleRate;
  auto at = [&](const Voice& v) { return (now - v.start) / blockSeconds; };
  // Windows to look at: while a one-shot candidate sounds; for a loop, while any one-shot does
  // (after that only loops are left, whose peaks never change).
  double horizon = static_cast<double>(candidate.blocks->size()) - at(candidate);
  if (candidate.loop) {
    horizon = 1.0;
    for (const auto& [id, v] : voices) {
      if (id != voice && !v.loop)
        horizon = std::max(horizon, static_cast<double>(v.blocks->size()) - at(v));
    }
  }
  float granted = wanted;
  for (size_t k = 0; static_cast<double>(k) < horizon + 1.0; ++k) {
    const float own =
        WindowPeak(*candidate.blocks, candidate.peak, candidate.loop, at(candidate), k);
    if (own <= 0.0f) continue;
    float others = 0.0f;
    for (const auto& [id, v] : voices) {
      if (id != voice) others += v.gain * WindowPeak(*v.blocks, v.peak, v.loop, at(v), k);
    }
    granted = std::min(granted, std::max(0.0f, (kCeiling - others) / own));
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
