#pragma once

// Lets traps destroy this object. When one of the object's colliders meets a collider tagged
// "Trap", the trap's kind (a TrapType on that collider or an ancestor) and the five flags decide:
// nothing happens, the object vanishes alone in a puff, or it takes the whole trap with it in a
// bang. Big spiky walls always survive. Flags are read at the moment of entry. Needs on its
// object: a collider and a rigid body (kinematic is enough) so that trigger events reach it.

#include "engine/core/Behaviour.h"

namespace sr {
class Collider;
class SceneObject;
class Transform;
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

class TrapType;

/// The per-kind rules by which a trap destroys this object, and the trap with it.
class OnStaticTrapTriggerDestroy final : public sr::Behaviour {
 public:
  bool RollingGrinderDestroy = false;       ///< a grinder destroys this object
  bool RotatingSpikesDestroy = true;        ///< rotating spikes destroy this object
  bool BigTrapDestroy = true;               ///< big spiky walls destroy this object
  bool RollingGrinderDestroyOther = false;  ///< ...and when a grinder does, it goes too
  bool RotatingSpikesDestroyOther = false;  ///< ...and when rotating spikes do, they go too

  /// The five flags, in this order.
  static void Describe(sr::TypeBuilder<OnStaticTrapTriggerDestroy>& builder);

  /// Applies the rules to a collider tagged "Trap"; ignores every other.
  void OnTriggerEnter(sr::Collider& other) override;

 private:
  static TrapType* RecursiveFindTrap(const sr::Transform& transform);
  void PlayPSAndDestroy();
  void PlayPSAndDestroySelfAndOther(sr::SceneObject& other);
  void ReportUntypedTrap(const sr::SceneObject& trapCollider) const;
};

}  // namespace spellrun
