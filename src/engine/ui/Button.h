#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/math/Math.h"
#include "engine/ui/PointerEvents.h"

namespace sr {

class Image;

/// A pressable UI element. A press that goes down and up over it clicks; while held with the
/// pointer over it, its target image shows the pressed colour (and sprite); a button that is not
/// interactable ignores the pointer and shows the disabled colour. Needs a RectTransform and a
/// raycast-target graphic (an Image, usually the target) on its object or below it.
class Button final : public Behaviour,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler {
 public:
  bool interactable = true;  ///< false: no events, disabled look
  Ref<Image> targetGraphic;  ///< the image tinted by state; none: the Image on this object
  Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};       ///< tint at rest
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};   ///< tint while pressed
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};  ///< tint when not interactable
  std::string pressedSprite;  ///< sprite (of the target's set) while pressed; "": unchanged
  Event<> onClick;            ///< released over the button after going down on it
  Event<> onPointerDown;      ///< the pointer went down on it
  Event<> onPointerUp;        ///< the pointer that went down on it went up, anywhere

  static void Describe(TypeBuilder<Button>& type);

  /// Held down and the pointer over the button (the pressed look is showing).
  bool IsPressed() const { return held && over && interactable; }
  /// The image the state tints, or nullptr.
  Image* Target() const;

  void OnEnable() override;
  void OnDisable() override;
  /// Follows the held pointer (in or out of the rect) and interactable changes.
  void OnLateFrame() override;
  void OnPointerDown(const PointerEvent& event) override;
  void OnPointerUp(const PointerEvent& event) override;
  void OnPointerClick(const PointerEvent& event) override;

 private:
  void ApplyLook();

  bool held = false;
  bool over = false;
};

}  // namespace sr
