/*
 * Turns pointer calls into a tint, a sprite and data-bound events. Down and up calls set `held`
 * and `over`; ApplyLook() derives the look from these and `interactable`. OnLateFrame() applies it
 * again, so a field changed directly shows without a setter, and while a touch lasts it first
 * updates `over`.
 */
#include "engine/ui/Button.h"

#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace sr {

void Button::Describe(TypeBuilder<Button>& type) {
  type.Field("interactable", &Button::interactable)
      .Field("targetGraphic", &Button::targetGraphic)
      .Field("normalColor", &Button::normalColor)
      .Field("pressedColor", &Button::pressedColor)
      .Field("disabledColor", &Button::disabledColor)
      .Field("pressedSprite", &Button::pressedSprite)
      .Field("onClick", &Button::onClick)
      .Field("onPointerDown", &Button::onPointerDown)
      .Field("onPointerUp", &Button::onPointerUp);
}

Image* Button::Target() const {
  if (Image* image = targetGraphic.Get()) return image;
  return GetComponent<Image>();
}

void Button::ApplyLook() {
  Image* image = Target();
  if (image == nullptr) return;
  const bool pressedLook = IsPressed();
  image->tint = !interactable ? disabledColor : pressedLook ? pressedColor : normalColor;
  image->overrideSprite = pressedLook ? pressedSprite : std::string();
}

void Button::OnEnable() {
  ApplyLook();
}

void Button::OnDisable() {
  held = over = false;
  ApplyLook();
}

void Button::OnLateFrame() {
  if (held && Input::GetTouch()) {
    // The event system sends no enter or exit; the held pointer's place decides the look.
    const RectTransform* rect = GetComponent<RectTransform>();
    Canvas* canvas = GetObject().GetComponentInParent<Canvas>();
    // The root canvas decides the camera, so a nested canvas's own render mode has no effect here.
    const Camera* camera = canvas != nullptr ? canvas->RootCanvas().RenderCamera() : nullptr;
    if (rect != nullptr)
      over =
          RectTransformUtility::RectangleContainsScreenPoint(*rect, Input::TouchPosition(), camera);
  }
  ApplyLook();
}

void Button::OnPointerDown(const PointerEvent&) {
  if (!interactable) return;
  held = over = true;
  ApplyLook();
  onPointerDown.Invoke();
}

void Button::OnPointerUp(const PointerEvent&) {
  // Tests `held`, not `interactable`: a button disabled in mid-press still sends the onPointerUp
  // that matches its onPointerDown. OnDisable() clears `held`, so no onPointerUp follows it.
  if (!held) return;
  held = over = false;
  // State and look settle before the event, so a handler sees IsPressed() false.
  ApplyLook();
  onPointerUp.Invoke();
}

void Button::OnPointerClick(const PointerEvent&) {
  if (!interactable) return;
  onClick.Invoke();
}

}  // namespace sr
