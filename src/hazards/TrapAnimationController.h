#pragma once

// Holds a trap's animation still until the game starts, then lets it run for the rest of the
// level, after a delay of its own when AnimationStartOffset is positive (so that traps of one
// level need not move in step). The motion is the trap's warning, so it must not run in the
// menu. Needs on its object: an Animator.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace sr {
class Animator;
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

/// Freezes the Animator of its object until the game-start broadcast (plus the offset).
class TrapAnimationController final : public sr::Behaviour {
 public:
  float AnimationStartOffset = 0.0f;  ///< s of game time from the game start to the motion

  /// The data field: AnimationStartOffset.
  static void Describe(sr::TypeBuilder<TrapAnimationController>& builder);

  /// Takes the Animator, sets its speed to 0 and registers for the game-start broadcast.
  void OnCreate() override;
  void OnStart() override;

 private:
  void GameStart();
  sr::Routine StartAfterOffset();

  sr::Ref<sr::Animator> animator;  // on this object, taken at start
};

}  // namespace spellrun
