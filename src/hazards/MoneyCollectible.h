#pragma once

// A money piece: the character collects it on contact (it counts the piece itself, by the tag),
// and the piece vanishes with a sound and its own sparkle. A push sends it flying as a pushable
// item; while it flies, grinders and rotating spikes destroy it, and once it rests again they
// ignore it. Needs on its object: the tag "Money", a collider, a renderer (here or below), an
// ImpulsePushableItem, an OnStaticTrapTriggerDestroy and a rigid body so that trigger events
// reach it; `collectedPS` on a child that starts inactive.

#include <string_view>

#include "common/Tags.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace sr {
class Collider;
class ParticleSystem;
class Renderer;
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

class ImpulsePushableItem;
class OnStaticTrapTriggerDestroy;

/// Pick-up by the character, and trap rules that follow the piece's flight.
class MoneyCollectible final : public sr::Behaviour {
 public:
  static constexpr std::string_view MONEY_COLLECTIBLE_TAG =
      tags::Money;  ///< every money piece's tag

  sr::Ref<sr::ParticleSystem> collectedPS;  ///< the piece's own pick-up sparkle, set in the scene

  /// The data field: collectedPS.
  static void Describe(sr::TypeBuilder<MoneyCollectible>& builder);

  /// A push sets the piece flying: grinders and rotating spikes now destroy it.
  void OnStartMovement();
  /// The flight ends: grinders and rotating spikes ignore it again.
  void OnStopMovement();

  /// Takes the parts of the piece and installs the two movement callbacks on its pushable item.
  void OnStart() override;
  /// Collected by a collider tagged "Player"; ignores every other.
  void OnTriggerEnter(sr::Collider& other) override;

 private:
  sr::Routine PlayPSAndDestroy();

  sr::Ref<sr::Renderer> rnd;                               // first on the object or below
  sr::Ref<sr::Collider> coll;                              // on this object
  sr::Ref<ImpulsePushableItem> pushableItem;               // on this object
  sr::Ref<OnStaticTrapTriggerDestroy> trapTriggerDestroy;  // on this object
};

}  // namespace spellrun
