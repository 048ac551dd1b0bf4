#include "hazards/TrapAnimationController.h"

#include "common/GameStart.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"

namespace spellrun {

void TrapAnimationController::Describe(sr::TypeBuilder<TrapAnimationController>& builder) {
  builder.Field("AnimationStartOffset", &TrapAnimationController::AnimationStartOffset);
}

void TrapAnimationController::OnCreate() {
  // Held from creation, not only from the start: a level built during a frame would otherwise
  // animate once before its traps' start comes on the next frame.
  if (sr::Animator* found = GetComponent<sr::Animator>()) found->speed = 0.0f;
}

void TrapAnimationController::OnStart() {
  animator = GetComponent<sr::Animator>();
  if (animator == nullptr) {
    sr::Log::Warning("TrapAnimationController on '", GetObject().Name(),
                     "' has no Animator on its object; the trap does not move");
    return;
  }
  animator->speed = 0.0f;
  // Held through a Ref: this behaviour may be removed from a living object before the broadcast.
  const sr::Ref<TrapAnimationController> self(this);
  GameStart::AddListener(GetObject(), [self] {
    if (self != nullptr) self->GameStart();
  });
}

void TrapAnimationController::GameStart() {
  if (AnimationStartOffset > 0.0f) {
    StartRoutine(StartAfterOffset());
  } else if (animator != nullptr) {
    animator->speed = 1.0f;
  }
}

sr::Routine TrapAnimationController::StartAfterOffset() {
  co_await sr::WaitSeconds{AnimationStartOffset};
  if (animator != nullptr) animator->speed = 1.0f;
}

}  // namespace spellrun
