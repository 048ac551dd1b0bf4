#pragma once

// A winged bat that advances towards -z at SpeedZ while sweeping from side to side at SpeedX
// between the absolute x coordinates xMin and xMax, once the game has started. It flies over
// rolling grinders; every other trap kills it. Needs on its object what every WalkingEnemy
// needs; its Animator has the bool parameters "Pushed" and "Wait" (no "Active").

#include "hazards/WalkingEnemy.h"

namespace sr {
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

/// The sweeping enemy.
class Bat final : public WalkingEnemy {
 public:
  float SpeedZ = 2.0f;  ///< units/s of game time towards -z
  float SpeedX = 2.0f;  ///< units/s of game time sideways
  float xMin = -8.0f;   ///< left end of the sweep, world x
  float xMax = 8.0f;    ///< right end of the sweep, world x

  /// The scene-set fields: SpeedZ, SpeedX, IsMovingSelf, xMin, xMax.
  static void Describe(sr::TypeBuilder<Bat>& type);

  /// Whether the sweep heads towards +x now.
  bool MovingRight() const { return movingRight; }

 protected:
  void Walk(float dt) override;
  bool DiesOnTrap(TrapType::Type kind) const override;
  bool HasActiveParameter() const override { return false; }

 private:
  bool movingRight = true;  // the sweep's direction
};

}  // namespace spellrun
