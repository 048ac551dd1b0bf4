#pragma once

// A toilet. Enchanting it gives it the enemy material and draws its two katanas (objects tagged
// "Katana" that kill the character and the walking enemies, by their own contact handling);
// from then on it spins about its own up axis. The katanas turn with it when they sit below it.
// Needs on its object: the tag "Toilet", a trigger collider, a kinematic rigid body, an
// EnchantHighlight of kind Toilet, an ImpulsePushableItem (the character shoves it) and a
// renderer (here or below); the katanas start inactive.

#include <string_view>

#include "common/Tags.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"

namespace sr {
class ParticleSystem;
class Renderer;
class SceneObject;
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

/// The toilet that spins two katanas once enchanted.
class Toilet final : public sr::Behaviour {
 public:
  static constexpr std::string_view TOILET_TAG = tags::Toilet;  ///< its object's tag
  static constexpr std::string_view KATANA_TAG = tags::Katana;  ///< each blade's tag

  sr::Ref<sr::SceneObject> katanaR;       ///< right blade, inactive until enchanted (scene)
  sr::Ref<sr::SceneObject> katanaL;       ///< left blade, inactive until enchanted (scene)
  bool IsEnchanted = false;               ///< true from Enchant() on; it spins only then
  sr::Ref<sr::ParticleSystem> enchantPS;  ///< played when enchanted (scene)
  float rotationSpeed = 1.0f;             ///< full turns per second of game time
  sr::MaterialRef enemy;                  ///< the toilet's look once enchanted (scene)

  /// The scene-set fields above.
  static void Describe(sr::TypeBuilder<Toilet>& type);

  /// Both katanas drawn, enchantPS, the enemy material, IsEnchanted.
  void Enchant();

  /// Takes its renderer.
  void OnStart() override;
  /// The spin, against a positive turn about its up axis.
  void OnFrame() override;

 private:
  sr::Ref<sr::Renderer> rnd;  // the first renderer on the object or below
};

}  // namespace spellrun
