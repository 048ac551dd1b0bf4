#pragma once

// A banana lying in the level: a pushable fruit until it is enchanted, then a peel. The first
// character or enemy that touches the peel makes a small dinosaur pop out in its place, which
// lunges up and sinks back once; the character loses on the enchanted banana and enemies die on
// it (their own contact handling). Needs on its object: the tag "Banana", a trigger collider, a
// kinematic rigid body, an EnchantHighlight of kind Banana, an ImpulsePushableItem, and the
// three looks (fruit shown, peel and dinosaur inactive).

#include <string_view>

#include "common/Tags.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "hazards/PeelTrap.h"

namespace sr {
class Collider;
class ParticleSystem;
class SceneObject;
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

class ImpulsePushableItem;

/// The banana: fruit, peel, and the dinosaur that the first touch of the peel lets out.
class Banana final : public sr::Behaviour, public PeelTrap {
 public:
  static constexpr std::string_view BANANA_TAG = tags::Banana;  ///< its object's tag

  sr::Ref<sr::SceneObject> bananaUnpeeled;       ///< the fruit, shown until enchanted (scene)
  sr::Ref<sr::SceneObject> bananaPeel;           ///< the peel, shown while armed (scene)
  sr::Ref<sr::SceneObject> dino;                 ///< shown from the first touch on (scene)
  bool IsEnchanted = false;                      ///< true from Enchant() on
  sr::Ref<sr::ParticleSystem> unpeeledToPeelPS;  ///< played when enchanted (scene)
  float dinoRotationTime = 1.0f;                 ///< s of game time, each half of the lunge

  /// The scene-set fields above.
  static void Describe(sr::TypeBuilder<Banana>& type);

  /// Fruit off, peel on, the peel effect, IsEnchanted.
  void Enchant();
  /// 1 − (1 − x)².
  static float EasedOutQuad(float x);
  /// Enemies die on it once it is enchanted.
  bool IsArmed() const override { return IsEnchanted; }

  /// Takes its collider and pushable item.
  void OnStart() override;
  /// The character or an enemy touching the enchanted peel lets the dinosaur out.
  void OnTriggerEnter(sr::Collider& other) override;
  /// ... also one already inside the trigger when the banana was enchanted.
  void OnTriggerStay(sr::Collider& other) override;

 private:
  void Touched(const sr::Collider& other);
  sr::Routine Dino();

  sr::Ref<sr::Collider> coll;                 // off once the dinosaur is out
  sr::Ref<ImpulsePushableItem> pushableItem;  // looked up at start; the banana leaves it alone
};

}  // namespace spellrun
