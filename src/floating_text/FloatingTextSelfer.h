#pragma once

// One floating text: shown with a number's sprite tags in the chosen digit theme, it rises by
// the shared rise height, pauses, then fades out while growing gently, and destroys its object.
// The rise height steps up by YIncrement with each text that finishes rising and wraps from
// YPosRandomLimit.y back to x. Needs a rich text label (and, in a canvas, a RectTransform) on
// its object.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/NamedService.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/RunStatic.h"
#include "engine/math/Math.h"

namespace sr {
class RichText;
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

class NumberUIManager;

/// A floating number's animation.
class FloatingTextSelfer final : public sr::Behaviour {
 public:
  sr::Vec2 YPosRandomLimit{100.0f, 300.0f};  ///< x: first rise and wrap height; y: wrap at
  sr::Vec2 XPosRandomLimit{-50.0f, 50.0f};   ///< sideways offset drawn at the start, x to y
  float MotionDuration = 1.0f;               ///< seconds of the rise
  sr::Vec2 ScalingRandomLimit{0.2f, 0.4f};   ///< growth amount drawn for the last phase
  float ScalingDuration = 1.0f;              ///< seconds of the last phase's growth timer
  float FadingDuration = 1.0f;               ///< seconds of the fade
  float StoppingDuration = 0.5f;             ///< seconds of the pause after the rise
  float YIncrement = 100.0f;                 ///< the shared rise height's step per text

  /// The theme list, found on first use (by the first text of a scene).
  static inline sr::NamedService<NumberUIManager> AccNUIM{"NumberUIManager"};
  /// The rise height the next text to start will use.
  static inline sr::RunStatic<float> currentY;

  static void Describe(sr::TypeBuilder<FloatingTextSelfer>& type);

  /// Shows `textToShow` in the chosen theme and starts the animation.
  void TakeInfo(const std::string& textToShow);

 private:
  sr::Routine FloatTheText();
  void MoveBy(sr::Vec3 delta);

  sr::Ref<sr::RichText> myTextUI;
};

}  // namespace spellrun
