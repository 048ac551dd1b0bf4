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

const HeadroomRule::Peaks& HeadroomRule::PeaksOf(const std::shared_ptr<const AudioClip>& clip) {
  auto known = peaks.find(clip.get());
  if (known != peaks.end()) return known->second;
  Peaks& made = peaks[clip.get()];
  made.clip = clip;
  const std::vector<float>& x = clip->samples;
  made.blocks.assign((x.size() + kBlock - 1) / kBlock, 0.0f);
  for (size_t i = 0; i < x.size(); ++i)
    made.blocks[i / kBlock] = std::max(made.blocks[i / kBlock], std::fabs(x[i]));
  for (float block : made.blocks)
    made.peak = std::max(made.peak, block);
  return made;
}

void HeadroomRule::Forget(double now) {
  for (auto it = voices.begin(); it != voices.end();) {
    const Voice& v = it->second;
    const double played = (now - v.start) * v.peaks->clip->sampleRate;
    const bool over = !v.loop && played >= static_cast<double>(v.peaks->clip->samples.size());
    it = over ? voices.erase(it) : std::next(it);
  }
}

float HeadroomRule::Grant(VoiceId voice, const Voice& candidate, float wanted, double now) {
  wanted = std::clamp(wanted, 0.0f, 1.0f);
  const double blockSeconds = static_cast<double>(kBlock) / candidate.peaks->clip->sampleRate;
  auto at = [&](const Voice& v) { return (now - v.start) / blockSeconds; };
  // Windows to look at: while a one-shot candidate sounds; for a loop, while any one-shot does
  // (after that only loops are left, whose peaks never change).
  double horizon = static_cast<double>(candidate.peaks->blocks.size()) - at(candidate);
  if (candidate.loop) {
    horizon = 1.0;
    for (const auto& [id, v] : voices) {
      if (id != voice && !v.loop)
        horizon = std::max(horizon, static_cast<double>(v.peaks->blocks.size()) - at(v));
    }
  }
  float granted = wanted;
  for (size_t k = 0; static_cast<double>(k) < horizon + 1.0; ++k) {
    const float own = WindowPeak(candidate.peaks->blocks, candidate.peaks->peak, candidate.loop,
                                 at(candidate), k);
    if (own <= 0.0f) continue;
    float others = 0.0f;
    for (const auto& [id, v] : voices) {
      if (id != voice)
        others += v.gain * WindowPeak(v.peaks->blocks, v.peaks->peak, v.loop, at(v), k);
    }
    granted = std::min(granted, std::max(0.0f, (kCeiling - others) / own));
  }
  return granted;
}

float HeadroomRule::Admit(VoiceId voice, const std::shared_ptr<const AudioClip>& clip, bool loop,
                          float wanted, double now) {
  Forget(now);
  Voice candidate{&PeaksOf(clip), now, loop, 0.0f};
  candidate.gain = Grant(voice, candidate, wanted, now);
  voices[voice] = candidate;
  return candidate.gain;
}

float HeadroomRule::Regain(VoiceId voice, float wanted, double now) {
  auto it = voices.find(voice);
  if (it == voices.end()) return 0.0f;
  wanted = std::clamp(wanted, 0.0f, 1.0f);
  if (wanted > it->second.gain) {
    Forget(now);
    it = voices.find(voice);
    if (it == voices.end()) return 0.0f;
    wanted = Grant(voice, it->second, wanted, now);
  }
  it->second.gain = wanted;
  return wanted;
}

void HeadroomRule::Release(VoiceId voice) {
  voices.erase(voice);
}

}  // namespace sr
