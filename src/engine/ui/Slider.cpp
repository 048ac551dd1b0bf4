/*
 * Turns pointer positions and direct calls into one stored value and mirrors it in the fill and
 * handle anchors. Pointer events become a fraction of the slider's width, then a value in the
 * range. Changes made through the methods meet in Set, which sanitises, stores, redraws and then
 * notifies if asked.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace sr {

void Slider::Describe(TypeBuilder<Slider>& type) {
  type.Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Field("interactable", &Slider::interactable)
      .Field("value", &Slider::value)
      .Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect)
      .Field("onValueChanged", &Slider::onValueChanged)
      .Method("SetValue", &Slider::SetValue);
}

float Slider::Sanitise(float v) const {
  const float low = std::min(minValue, maxValue), high = std::max(minValue, maxValue);
  // Clamping would let NaN through; infinities of either sign also land on the low end.
  if (!std::isfinite(v)) v = low;
  v = std::clamp(v, low, high);
  // Rounding can leave the range, hence the second clamp: with 0 to 2.7, a value of 2.7 rounds to
  // 3 and comes back to 2.
  if (wholeNumbers) v = std::clamp(std::round(v), std::ceil(low), std::floor(high));
  return v;
}

void Slider::Set(float v, bool notify) {
  const float next = Sanitise(v);
  const bool changed = next != value;
  value = next;
  // Runs even for an unchanged value, and before the event, so listeners find the anchors already
  // moved.
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(value);
}

void Slider::SetValue(float v) {
  Set(v, true);
}

void Slider::SetValueWithoutNotify(float v) {
  Set(v, false);
}

float Slider::NormalizedValue() const {
  const float range = maxValue - minValue;
  // Also works for a reversed range: from 10 to 0, value 4 gives -6 / -10 = 0.6.
  return range != 0.0f ? Clamp01((value - minValue) / range) : 0.0f;
}

void Slider::SetNormalizedValue(float t) {
  SetValue(minValue + (maxValue - minValue) * Clamp01(t));
}

void Slider::OnCreate() {
  SetValueWithoutNotify(value);
}

void Slider::OnPointerDown(const PointerEvent& event) {
  FollowPointer(event);
}

void Slider::OnDrag(const PointerEvent& event) {
  FollowPointer(event);
}

void Slider::FollowPointer(const PointerEvent& event) {
  const RectTransform* rect = GetComponent<RectTransform>();
  if (!interactable || rect == nullptr) return;
  Vec2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, event.position,
                                                                event.pressEventCamera, local))
    return;
  const UiRect area = rect->Rect();
  if (area.size.x <= 0.0f) return;
  // Local x counts from the pivot, so the left edge is subtracted: width 200 with a centred pivot
  // puts x = 50 at 150 / 200 = 0.75.
  SetNormalizedValue((local.x - area.min.x) / area.size.x);
}

void Slider::UpdateVisuals() {
  const float t = NormalizedValue();
  if (RectTransform* fill = fillRect.Get()) {
    fill->SetAnchorMin(Vec2(0.0f, fill->AnchorMin().y));
    fill->SetAnchorMax(Vec2(t, fill->AnchorMax().y));
  }
  if (RectTransform* knob = handleRect.Get()) {
    knob->SetAnchorMin(Vec2(t, knob->AnchorMin().y));
    knob->SetAnchorMax(Vec2(t, knob->AnchorMax().y));
  }
}

}  // namespace sr
