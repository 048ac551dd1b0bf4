/*
 * Listens for trigger contacts, and on one with an end-point collider plays a pooled puff with its
 * sound where the object stands, then destroys the object; contacts with other tags return at
 * once.
 */
#include "hazards/OnEndpointTriggerDestroyer.h"

#include "common/Tags.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "presentation/AudioPlayer.h"
#include "presentation/GameObjectPool.h"
#include "presentation/ParticleEffects.h"

namespace spellrun {

void OnEndpointTriggerDestroyer::OnTriggerEnter(sr::Collider& other) {
  if (!other.GetObject().CompareTag(tags::Endpoint)) return;
  PlayPooledEffect(GameObjectPool::POOF_PS_INDEX, GetTransform().Position(),
                   *AudioPlayer::PoofTrigger);
  GetObject().GetScene().Destroy(GetObject());
}

}  // namespace spellrun
