#pragma once

// An upright door that the character can knock along. Enchanting it gives it the enemy
// material, plays its effect and swings it: a half turn with an overshoot, then a fall until it
// lies flat while it rises to height 0. Lying flat it is a springboard: the running character
// stepping onto it flips it back up and jumps through its own contact handling; a character
// already inside its trigger when the swing completes is launched by the door itself.
// Needs on its object: the tag "Door", a trigger collider, a kinematic rigid body, an
// EnchantHighlight of kind Door, an ImpulsePushableItem, and a renderer (here or below).

#include <string_view>

#include "common/Tags.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/render/Material.h"

namespace sr {
class Collider;
class ParticleSystem;
class Renderer;
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

class ImpulsePushableItem;

/// The door: pushable while upright, a springboard once enchanted.
class Door final : public sr::Behaviour {
 public:
  static constexpr std::string_view DOOR_TAG = tags::Door;  ///< its object's tag
  static constexpr float HEIGHT_NORMAL = -0.36f;            ///< height of an upright door
  static constexpr float HEIGHT_ENCHANTED = 0.0f;           ///< height of a door lying flat
  static constexpr float HEIGHT_CHANGE = 0.36f;             ///< the difference of the two
  static constexpr float c1 = 1.70158f;                     ///< back-easing overshoot
  static constexpr float c3 = 2.70158f;                     ///< back-easing cubic (c1 + 1)
  static constexpr float n1 = 7.5625f;                      ///< bounce-easing scale
  static constexpr float d1 = 2.75f;                        ///< bounce-easing divisor

  bool IsEnchanted = false;               ///< true once the enchant swing completed (springboard)
  float firstRotationTime = 0.1f;         ///< s of game time, the half turn
  float secondRotationTime = 0.1f;        ///< s of game time, the fall to flat
  float activationTime = 0.3f;            ///< s of game time, the springboard flip
  sr::MaterialRef enemy;                  ///< the door's look once enchanted (scene)
  sr::Ref<sr::ParticleSystem> enchantPS;  ///< played when enchanted (scene)

  /// The scene-set fields above.
  static void Describe(sr::TypeBuilder<Door>& type);

  /// Enemy material, enchantPS, then the swing; IsEnchanted turns true when it completes.
  void Enchant();
  /// The pushable item's veto: during the swing a sliding door leaves alone the items on its
  /// trailing side (at or behind it moving forward, at or ahead of it moving backward).
  bool OnImpulseAffectOther(ImpulsePushableItem& impulsePushableItem);

  /// 1 + c3 (x − 1)³ + c1 (x − 1)²: 0 at 0, 1 at 1, overshooting to about 1.1 between.
  static float EasedOutBack(float x);
  /// The bounce-out curve in four pieces; continuous, 0 at 0 and 1 at 1.
  static float EasedOutBounce(float x);
  /// x².
  static float EasedInQuad(float x);

  /// Takes its parts, stands at HEIGHT_NORMAL and installs the pushable item's veto.
  void OnStart() override;
  /// The running character stepping onto the flat door flips it.
  void OnTriggerEnter(sr::Collider& other) override;

 private:
  sr::Routine RotateToActivatedState();
  sr::Routine RotateToEnchantedState();
  void SetHeight(float height);

  sr::Ref<ImpulsePushableItem> pushableItem;  // looked up at start
  sr::Ref<sr::Renderer> rnd;                  // the first renderer on the object or below
  bool isRotatingToEnchantedState = false;    // the enchant swing runs
};

}  // namespace spellrun
