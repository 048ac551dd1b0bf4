/*
 * Decides what a trap contact does to this object. A trigger event passes the tag test, then the
 * trap's kind is looked up from the touched collider upwards, and the kind selects which of the
 * data flags apply. The outcome is nothing, the loss of this object, or the loss of this object
 * and the trap. A collider without a kind ends in a warning instead, logged once for all instances
 * together.
 */
#include "hazards/OnStaticTrapTriggerDestroy.h"

#include <string_view>
#include "common/Tags.h"

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/RunStatic.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "hazards/TrapType.h"
#include "presentation/AudioPlayer.h"
#include "presentation/GameObjectPool.h"
#include "presentation/ParticleEffects.h"

namespace spellrun {
namespace {

// A level with one untyped trap collider would otherwise log on every coin that touches it.
sr::RunStatic<bool> untypedTrapReported(false);

}  // namespace

void OnStaticTrapTriggerDestroy::Describe(sr::TypeBuilder<OnStaticTrapTriggerDestroy>& builder) {
  builder.Field("RollingGrinderDestroy", &OnStaticTrapTriggerDestroy::RollingGrinderDestroy)
      .Field("RotatingSpikesDestroy", &OnStaticTrapTriggerDestroy::RotatingSpikesDestroy)
      .Field("BigTrapDestroy", &OnStaticTrapTriggerDestroy::BigTrapDestroy)
      .Field("RollingGrinderDestroyOther", &OnStaticTrapTriggerDestroy::RollingGrinderDestroyOther)
      .Field("RotatingSpikesDestroyOther", &OnStaticTrapTriggerDestroy::RotatingSpikesDestroyOther);
}

TrapType* OnStaticTrapTriggerDestroy::RecursiveFindTrap(const sr::Transform& transform) {
  return TrapType::RecursiveFindTrap(transform);
}

void OnStaticTrapTriggerDestroy::OnTriggerEnter(sr::Collider& other) {
  sr::SceneObject& otherObject = other.GetObject();
  if (!otherObject.CompareTag(tags::Trap)) return;
  TrapType* trap = RecursiveFindTrap(otherObject.GetTransform());
  if (trap == nullptr) return ReportUntypedTrap(otherObject);

  // Both start false, so a kind that sets only `destroy`, as the walls do, leaves the trap
  // standing.
  bool destroy = false;
  bool destroyOther = false;
  switch (trap->type) {
    case TrapType::Type::BigSpikeyWalls:
      destroy = BigTrapDestroy;  // the walls themselves always survive
      break;
    case TrapType::Type::RotatingSpikes:
      destroy = RotatingSpikesDestroy;
      destroyOther = RotatingSpikesDestroyOther;
      break;
    default:  // Grinder, and any value data put outside the three kinds
      destroy = RollingGrinderDestroy;
      destroyOther = RollingGrinderDestroyOther;
      break;
  }
  // The Other flags count only when this object dies too: with RollingGrinderDestroy false, a
  // grinder contact ends here even if RollingGrinderDestroyOther is true.
  if (!destroy) return;
  if (destroyOther) {
    // Passes the object that carries the TrapType, which may be an ancestor of the touched
    // collider, so the whole trap goes and not just one part.
    PlayPSAndDestroySelfAndOther(trap->GetObject());
  } else {
    PlayPSAndDestroy();
  }
}

void OnStaticTrapTriggerDestroy::PlayPSAndDestroy() {
  PlayPooledEffect(GameObjectPool::POOF_PS_INDEX, GetTransform().Position(),
                   *AudioPlayer::PoofTrigger);
  GetObject().GetScene().Destroy(GetObject());
}

void OnStaticTrapTriggerDestroy::PlayPSAndDestroySelfAndOther(sr::SceneObject& other) {
  PlayPooledEffect(GameObjectPool::BOOM_PS_INDEX, GetTransform().Position(),
                   *AudioPlayer::BoomTrigger);
  // Fetched before either object is destroyed, so the second call needs nothing more from this
  // one.
  sr::Scene& scene = GetObject().GetScene();
  scene.Destroy(GetObject());
  scene.Destroy(other);
}

void OnStaticTrapTriggerDestroy::ReportUntypedTrap(const sr::SceneObject& trapCollider) const {
  // The flag is shared by every instance, so later untyped traps stay silent as well, whatever
  // their name.
  if (*untypedTrapReported) return;
  *untypedTrapReported = true;
  sr::Log::Warning("trap collider '", trapCollider.Name(), "' (touched by '", GetObject().Name(),
                   "') has no TrapType on it or above it; its contacts destroy nothing");
}

}  // namespace spellrun
