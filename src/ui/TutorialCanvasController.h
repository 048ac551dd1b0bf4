#pragma once

// The first level's tutorial overlay: three hand pictures that demonstrate the gestures. The
// first hand slides back and forth between two points without pause; the second and third each
// slide from one point to another, rest a second, jump back and slide again. Each loop ends by
// itself once the canvas is no longer active. Sits on the tutorial canvas.

#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/math/Math.h"

namespace sr {
class RectTransform;
}  // namespace sr

namespace spellrun {

/// The hands' endless demonstration loops.
class TutorialCanvasController final : public sr::Behaviour {
 public:
  sr::Ref<sr::RectTransform> handle1;  ///< first hand picture
  sr::Ref<sr::RectTransform> handle2;  ///< second hand picture
  sr::Ref<sr::RectTransform> handle3;  ///< third hand picture
  sr::Vec2 handle1_position1{0.0f};    ///< first hand's first anchored position, canvas units
  sr::Vec2 handle1_position2{0.0f};    ///< first hand's second anchored position
  sr::Vec2 handle2_position1{0.0f};    ///< second hand's start (return) position
  sr::Vec2 handle2_position2{0.0f};    ///< second hand's end position
  sr::Vec2 handle3_position1{0.0f};    ///< third hand's start (return) position
  sr::Vec2 handle3_position2{0.0f};    ///< third hand's end position

  /// The scene-set fields.
  static void Describe(sr::TypeBuilder<TutorialCanvasController>& type);

  void OnStart() override;

 private:
  bool Running() const;
  void EndlessHandle1(bool right);
  void EndlessHandle2();
  void EndlessHandle3();
  // One slide to `end`, then a rest and a jump back to `start`, then `again`.
  void SlideAndReturn(const sr::Ref<sr::RectTransform>& hand, sr::Vec2 start, sr::Vec2 end,
                      void (TutorialCanvasController::*again)());
  sr::Routine WaitAndReturnHandle(sr::Ref<sr::RectTransform> hand, sr::Vec2 position,
                                  std::function<void()> action);
};

}  // namespace spellrun
