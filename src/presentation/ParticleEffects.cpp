/*
 * Pairs a pooled effect with a sound: the effect is requested first, and the sound is still
 * requested when no effect was available.
 */
#include "presentation/ParticleEffects.h"

#include "presentation/AudioPlayer.h"

namespace spellrun {

void PlayPooledEffect(int kind, sr::Vec3 position, const sr::AudioClipRef& sound) {
  PlayPooledEffect(kind, position);
  AudioPlayer::Play(sound);
}

void PlayPooledEffect(int kind, sr::Vec3 position, const std::vector<sr::AudioClipRef>& sounds) {
  PlayPooledEffect(kind, position);
  AudioPlayer::PlayRandom(sounds);
}

}  // namespace spellrun
