#pragma once

// Removes its object in a puff when the object reaches the level's end point (the collider
// tagged "Endpoint"), so that things carried along the track do not pile up behind the finish.
// Needs on its object: a collider and a rigid body (kinematic is enough) so that trigger events
// reach it.

#include "engine/core/Behaviour.h"

namespace sr {
class Collider;
}  // namespace sr

namespace spellrun {

/// Puff, puff sound and destruction on touching the end point.
class OnEndpointTriggerDestroyer final : public sr::Behaviour {
 public:
  /// Vanishes on a collider tagged "Endpoint"; ignores every other.
  void OnTriggerEnter(sr::Collider& other) override;
};

}  // namespace spellrun
