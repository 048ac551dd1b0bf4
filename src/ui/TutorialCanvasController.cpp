/*
 * Runs three looping hand animations as chains of callbacks: a slide's completion starts the next
 * slide, directly for the first hand and through a one-second routine for the other two. The
 * callbacks hold Refs and look their targets up again, since the controller or a hand may be
 * destroyed while a tween runs. A loop that finds the canvas inactive is not resumed by anything
 * here, because OnStart is the one place that starts them.
 */
#include "ui/TutorialCanvasController.h"

#include "engine/anim/Tweens.h"
#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace spellrun {
namespace {

constexpr float kSlideSeconds = 1.0f;
constexpr float kRestSeconds = 1.0f;

// Slides a hand's anchored position to `target`, eased at both ends, then calls `done`.
void Slide(sr::RectTransform& hand, sr::Vec2 target, std::function<void()> done) {
  sr::Ref<sr::RectTransform> ref(hand);
  sr::Tween::MoveVec2(
      hand,
      [ref] {
        // A hand destroyed during the slide reads as the origin, so the tween still gets a value
        // without touching a dead object.
        const sr::RectTransform* rect = ref.Get();
        return rect != nullptr ? rect->AnchoredPosition() : sr::Vec2(0.0f);
      },
      [ref](sr::Vec2 value) {
        if (sr::RectTransform* rect = ref.Get()) rect->SetAnchoredPosition(value);
      },
      target, kSlideSeconds)
      .SetEase(sr::Ease::QuadraticInOut)
      .OnComplete(std::move(done));
}

}  // namespace

void TutorialCanvasController::Describe(sr::TypeBuilder<TutorialCanvasController>& type) {
  type.Field("handle1", &TutorialCanvasController::handle1)
      .Field("handle2", &TutorialCanvasController::handle2)
      .Field("handle3", &TutorialCanvasController::handle3)
      .Field("handle1_position1", &TutorialCanvasController::handle1_position1)
      .Field("handle1_position2", &TutorialCanvasController::handle1_position2)
      .Field("handle2_position1", &TutorialCanvasController::handle2_position1)
      .Field("handle2_position2", &TutorialCanvasController::handle2_position2)
      .Field("handle3_position1", &TutorialCanvasController::handle3_position1)
      .Field("handle3_position2", &TutorialCanvasController::handle3_position2);
}

void TutorialCanvasController::OnStart() {
  // The first slide goes to position2 from wherever the scene placed the hand; after that the flag
  // flips on each completion.
  EndlessHandle1(true);
  EndlessHandle2();
  EndlessHandle3();
}

// Every step checks this first: a hidden canvas ends the loops.
bool TutorialCanvasController::Running() const {
  return GetObject().ActiveInHierarchy();
}

void TutorialCanvasController::EndlessHandle1(bool right) {
  sr::RectTransform* hand = handle1.Get();
  if (!Running() || hand == nullptr) return;
  sr::Ref<TutorialCanvasController> self(*this);
  Slide(*hand, right ? handle1_position2 : handle1_position1, [self, right] {
    if (TutorialCanvasController* tutorial = self.Get()) tutorial->EndlessHandle1(!right);
  });
}

void TutorialCanvasController::EndlessHandle2() {
  SlideAndReturn(handle2, handle2_position1, handle2_position2,
                 &TutorialCanvasController::EndlessHandle2);
}

void TutorialCanvasController::EndlessHandle3() {
  SlideAndReturn(handle3, handle3_position1, handle3_position2,
                 &TutorialCanvasController::EndlessHandle3);
}

void TutorialCanvasController::SlideAndReturn(const sr::Ref<sr::RectTransform>& hand,
                                              sr::Vec2 start, sr::Vec2 end,
                                              void (TutorialCanvasController::*again)()) {
  sr::RectTransform* rect = hand.Get();
  if (!Running() || rect == nullptr) return;
  sr::Ref<TutorialCanvasController> self(*this);
  // Copies `hand` and `start` into the callback: the parameters are gone by the time the slide
  // ends a second later.
  Slide(*rect, end, [self, hand, start, again] {
    TutorialCanvasController* tutorial = self.Get();
    // Checked again here because the canvas may have been hidden during the slide, and then no
    // rest should begin.
    if (tutorial == nullptr || !tutorial->Running()) return;
    tutorial->StartRoutine(tutorial->WaitAndReturnHandle(hand, start, [self, again] {
      if (TutorialCanvasController* next = self.Get()) (next->*again)();
    }));
  });
}

// A routine of this behaviour: hiding the canvas destroys it mid-wait, so the hand stays put.
sr::Routine TutorialCanvasController::WaitAndReturnHandle(sr::Ref<sr::RectTransform> hand,
                                                          sr::Vec2 position,
                                                          std::function<void()> action) {
  // The parameters are taken by value so that the suspended routine owns them across this wait.
  co_await sr::WaitSeconds{kRestSeconds};
  if (sr::RectTransform* rect = hand.Get()) rect->SetAnchoredPosition(position);
  // Runs even when the hand is gone; SlideAndReturn then finds no hand and ends the loop.
  action();
}

}  // namespace spellrun
