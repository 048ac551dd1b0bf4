#pragma once

// A cash machine. Enchanting it makes it vanish and spray the money it hides: each money item,
// parked inactive under the machine, is switched on, detached so that it outlives the machine,
// and launched along its own direction as a pushable item the character can collect. The
// machine's object is destroyed 2 s of game time later. Needs on its object: the tag "Atm", a
// collider, renderers (here or below) and an EnchantHighlight of kind Atm.

#include <string_view>
#include <vector>

#include "common/Tags.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/math/Math.h"

namespace sr {
class Collider;
class ParticleSystem;
class Renderer;
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

class ImpulsePushableItem;

/// The cash machine that turns into a spray of money.
class Atm final : public sr::Behaviour {
 public:
  static constexpr std::string_view ATM_TAG = tags::Atm;  ///< its object's tag

  bool IsEnchanted = false;                          ///< true from Enchant() on
  sr::Ref<sr::ParticleSystem> enchantPS;             ///< played when enchanted (scene)
  std::vector<sr::Ref<ImpulsePushableItem>> moneys;  ///< hidden money, inactive (scene)
  std::vector<sr::Vec3> moneyDirection;  ///< launch direction per money item, same index (scene)
  float moneyPushSpeed = 15.0f;          ///< units/s per unit of direction

  /// The scene-set fields above.
  static void Describe(sr::TypeBuilder<Atm>& type);

  /// enchantPS, IsEnchanted, then DropCashAndDissapear (its first step at once).
  void Enchant();

  /// Takes its renderers and collider.
  void OnStart() override;

 private:
  sr::Routine DropCashAndDissapear();

  // Every renderer of the machine (a model of several parts must vanish whole); the parked
  // money is inactive at start and so not among them.
  std::vector<sr::Ref<sr::Renderer>> rnd;
  sr::Ref<sr::Collider> coll;
  bool missingDirectionReported = false;
};

}  // namespace spellrun
