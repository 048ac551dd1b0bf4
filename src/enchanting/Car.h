#pragma once

// The toy car, an enchantable kind. Enchanting it only changes its look and sets IsEnchanted;
// the character then picks it up for a speed boost, plays shrinkPS where it was, and holds it
// in its hand until the boost wears off. Needs on its object: the tag "Car", a trigger
// collider, an EnchantHighlight of kind Car and an ImpulsePushableItem.

#include <string_view>
#include <vector>

#include "common/Tags.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"

namespace sr {
class ParticleSystem;
class Renderer;
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

class ImpulsePushableItem;

/// A toy car that the character can take once it is enchanted.
class Car final : public sr::Behaviour {
 public:
  static constexpr std::string_view CAR_TAG = tags::Car;  ///< its object's tag

  sr::MaterialRef standard;                      ///< given to every renderer when enchanted
  std::vector<sr::Ref<sr::Renderer>> renderers;  ///< the car's renderers (scene)
  bool IsEnchanted = false;                      ///< true from Enchant() on
  sr::Ref<sr::ParticleSystem> enchantPS;         ///< played when enchanted (scene)
  sr::Ref<sr::ParticleSystem> shrinkPS;          ///< played by the character at the pick-up

  /// The scene-set fields above.
  static void Describe(sr::TypeBuilder<Car>& type);

  /// Every renderer takes `standard`, IsEnchanted turns true, enchantPS plays. The car itself
  /// does not move.
  void Enchant();

  /// Looks up the pushable item.
  void OnStart() override;

 private:
  sr::Ref<ImpulsePushableItem> pushableItem;  // looked up at start; the character uses it
};

}  // namespace spellrun
