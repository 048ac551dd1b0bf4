/*
 * Keeps a list of voices that end by the clock instead of by playback. Game time decides whether a
 * voice is still playing, while the headroom rule and the mixdown work in real time, so each play
 * is stamped with both. A voice must be admitted by the headroom rule before its gain can change.
 */
#include "engine/audio/NullAudioDevice.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace sr {

VoiceId NullAudioDevice::Play(const std::shared_ptr<const AudioClip>& clip, float volume,
                              bool loop) {
  if (clip == nullptr) return 0;
  // Voices dropped here need no Release: Admit, called below, forgets finished one-shots by its
  // own real-time clock.
  voices.erase(std::remove_if(voices.begin(), voices.end(),
                              [this](const Voice& v) { return !IsPlaying(v.id); }),
               voices.end());
  const VoiceId id = NextVoiceId();
  const float level = std::clamp(volume, 0.0f, 1.0f);
  const float gain = headroom.Admit(id, clip, loop, level, Time::unscaledTime);
  voices.push_back(Voice{id, Time::time, clip->Length(), level, loop});
  if (keepRecord) {
    played.push_back(
        PlayRecord{clip->name, level, gain, Time::time, Time::unscaledTime, loop, muted, id});
  }
  return id;
}

void NullAudioDevice::Stop(VoiceId voice) {
  const auto it =
      std::find_if(voices.begin(), voices.end(), [voice](const Voice& v) { return v.id == voice; });
  if (it == voices.end()) return;
  voices.erase(it);
  headroom.Release(voice);
  if (keepRecord) gainChanges.push_back(GainRecord{voice, Time::unscaledTime, 0.0f, true});
}

void NullAudioDevice::SetVolume(VoiceId voice, float volume) {
  if (!IsPlaying(voice)) return;
  for (Voice& v : voices) {
    if (v.id != voice) continue;
    // The level asked for is kept, so VoiceVolume can report more than the granted gain, which
    // goes only into the record.
    v.volume = std::clamp(volume, 0.0f, 1.0f);
    const float gain = headroom.Regain(voice, v.volume, Time::unscaledTime);
    if (keepRecord) gainChanges.push_back(GainRecord{voice, Time::unscaledTime, gain, false});
  }
}

// A 2 s one-shot started at 10 s counts as over from about 12 s; a loop ends only through Stop.
// The pointer holds only until the list next changes.
const NullAudioDevice::Voice* NullAudioDevice::Find(VoiceId voice) const {
  auto it =
      std::find_if(voices.begin(), voices.end(), [voice](const Voice& v) { return v.id == voice; });
  if (it == voices.end()) return nullptr;
  const Voice& v = *it;
  // Game time, like the rest of the run; the epsilon keeps float frame sums from costing a frame.
  if (!v.loop && Time::time >= v.start + v.length - Time::kEpsilon) return nullptr;
  return &v;
}

bool NullAudioDevice::IsPlaying(VoiceId voice) const {
  return Find(voice) != nullptr;
}

std::optional<float> NullAudioDevice::VoiceVolume(VoiceId voice) const {
  const Voice* v = Find(voice);
  return v != nullptr ? std::optional<float>(v->volume) : std::nullopt;
}

// Finished voices stay listed until the next Play, so the list's size could count too many.
size_t NullAudioDevice::PlayingCount() const {
  size_t count = 0;
  for (const Voice& v : voices)
    count += IsPlaying(v.id) ? 1 : 0;
  return count;
}

}  // namespace sr
