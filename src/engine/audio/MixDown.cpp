/*
 * Replays a device's recorded plays and gain changes into one buffer of samples. Changes are first
 * grouped by voice in recorded order, then each audible play adds its clip's samples, scaled by
 * the gain in force at each one.
 */
#include "engine/audio/MixDown.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace sr {
namespace {

size_t SampleAt(double seconds) {
  return static_cast<size_t>(std::max(0.0, std::round(seconds * AudioClip::kSampleRate)));
}

}  // namespace

std::vector<float> MixDown(const NullAudioDevice& device, const ClipFinder& find, double seconds) {
  std::vector<float> mix(SampleAt(seconds), 0.0f);
  std::unordered_map<VoiceId, std::vector<const NullAudioDevice::GainRecord*>> changes;
  for (const NullAudioDevice::GainRecord& change : device.GainChanges())
    changes[change.voice].push_back(&change);
  for (const NullAudioDevice::PlayRecord& play : device.Played()) {
    const std::shared_ptr<const AudioClip> clip = play.muted ? nullptr : find(play.clip);
    if (clip == nullptr || clip->samples.empty()) continue;
    const std::vector<float>& x = clip->samples;
    const std::vector<const NullAudioDevice::GainRecord*>& steps = changes[play.voice];
    size_t next = 0;  // the next gain change
    float gain = play.gain;
    const size_t start = SampleAt(play.realTime);
    // A one-shot ends with its clip or the mix, whichever comes first; a start past the end adds
    // nothing.
    const size_t end = play.loop ? mix.size() : std::min(mix.size(), start + x.size());
    for (size_t i = start; i < end; ++i) {
      for (; next < steps.size() && SampleAt(steps[next]->realTime) <= i; ++next)
        gain = steps[next]->stopped ? -1.0f : steps[next]->gain;
      // Granted gains are never below 0, so -1 can mark a stop.
      if (gain < 0.0f) break;  // stopped
      // Loops wrap: with 4 samples started at 10, index 15 reads x[1].
      mix[i] += gain * x[(i - start) % x.size()];
    }
  }
  return mix;
}

}  // namespace sr
