#pragma once

// A cow. Enchanting it turns it hostile: the enemy material, its effect, a fire that burns on
// it, and a charge backwards along its facing as a heavy pushable item (rank 3) that takes the
// rolling grinders and rotating spikes that destroy it along. The fire goes out when the cow
// hands its whole motion to a resting item and lights again when the character touches it (the
// character loses on an enchanted cow). Needs on its object: the tag "Cow", a trigger collider,
// a kinematic rigid body, an EnchantHighlight of kind Cow, an ImpulsePushableItem, an
// OnStaticTrapTriggerDestroy and a renderer (here or below).

#include <string_view>

#include "common/Tags.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"

namespace sr {
class Collider;
class ParticleSystem;
class Renderer;
class SceneObject;
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

class ImpulsePushableItem;
class OnStaticTrapTriggerDestroy;

/// The cow that charges once enchanted.
class Cow final : public sr::Behaviour {
 public:
  static constexpr std::string_view COW_TAG = tags::Cow;  ///< its object's tag
  static constexpr int ENCHANTED_MASS_INDEX = 3;          ///< its pushable rank once charging

  sr::MaterialRef enemy;                         ///< the cow's look once enchanted (scene)
  sr::Ref<sr::ParticleSystem> enchantToEnemyPS;  ///< played when enchanted (scene)
  sr::Ref<sr::ParticleSystem> firePS;            ///< the burning of the enchanted cow (scene)
  bool IsEnchanted = false;                      ///< true from Enchant() on
  float speed = 10.0f;                           ///< charge speed, units/s of game time
  bool CurrentRotationRight = true;              ///< (read by nothing)

  /// The scene-set fields above.
  static void Describe(sr::TypeBuilder<Cow>& type);

  /// Enemy material, effects, IsEnchanted, the charge, rank 3, and the traps that destroy it
  /// from now on go with it.
  void Enchant();
  /// The pushable item's trigger callback: the fire goes out when the charging cow handed its
  /// motion to a resting item and stopped.
  void OnTriggerPushable(sr::SceneObject& trigger, ImpulsePushableItem* impulsePushableItem,
                         bool pushedOtherAndStoppedMoving);

  /// Takes its parts and installs the trigger callback.
  void OnStart() override;
  /// The character touching the enchanted cow lights its fire again.
  void OnTriggerEnter(sr::Collider& other) override;

 private:
  sr::Ref<sr::Renderer> rnd;                        // the first renderer on the object or below
  sr::Ref<OnStaticTrapTriggerDestroy> trapTrigger;  // looked up at start
  sr::Ref<ImpulsePushableItem> pushableItem;        // looked up at start
};

}  // namespace spellrun
