#pragma once

// Playing effects: those a behaviour is handed by its scene are parked on inactive objects until
// needed, and a particle system plays only on an active object; pooled ones come inactive too.
// A push, a puff or a blast shows as a pooled effect with its sound.

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Math.h"
#include "engine/render/ParticleSystem.h"
#include "presentation/GameObjectPool.h"

namespace spellrun {

/// Activates the effect's object and plays it; nothing for an unset or destroyed effect.
inline void ActivateAndPlay(sr::ParticleSystem* effect) {
  if (effect == nullptr) return;
  effect->GetObject().SetActive(true);
  effect->Play();
}

/// Takes a pooled effect of `kind` at `position` (raised by the pool's height adjustment),
/// activates and plays it; nothing without a pool.
inline void PlayPooledEffect(int kind, sr::Vec3 position) {
  ActivateAndPlay(GameObjectPool::GetParticleSystem(kind, position));
}

/// PlayPooledEffect, then AudioPlayer::Play(sound) with the default volume and no delay.
void PlayPooledEffect(int kind, sr::Vec3 position, const sr::AudioClipRef& sound);
/// PlayPooledEffect, then AudioPlayer::PlayRandom(sounds) with the default volume and no delay.
void PlayPooledEffect(int kind, sr::Vec3 position, const std::vector<sr::AudioClipRef>& sounds);

}  // namespace spellrun
