#pragma once

// A bulky green orc: walks straight towards -z at Speed once the game has started and dies on
// every kind of trap. Needs on its object what every WalkingEnemy needs; its Animator has the
// bool parameters "Active", "Pushed" and "Wait".

#include "hazards/WalkingEnemy.h"

namespace spellrun {

/// A straight-walking enemy.
class Orc final : public StraightWalkingEnemy {
 public:
  /// The scene-set fields: Speed, IsMovingSelf.
  static void Describe(sr::TypeBuilder<Orc>& type);
};

}  // namespace spellrun
