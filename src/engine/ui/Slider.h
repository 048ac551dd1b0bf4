#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/ui/PointerEvents.h"

namespace sr {

class RectTransform;

/// A horizontal slider: a press or drag sets the value from the pointer's x along the slider's
/// own rect (left edge minValue, right edge maxValue). The fill rect's right anchor and the
/// handle rect's anchors follow the value. Needs a RectTransform and a raycast-target graphic on
/// its object (or below it).
class Slider final : public Behaviour, public IPointerDownHandler, public IDragHandler {
 public:
  float minValue = 0.0f;          ///< value at the left edge
  float maxValue = 1.0f;          ///< value at the right edge
  bool wholeNumbers = false;      ///< round the value to whole numbers
  bool interactable = true;       ///< false: the pointer does nothing
  Ref<RectTransform> fillRect;    ///< stretched from the left to the value; optional
  Ref<RectTransform> handleRect;  ///< anchored at the value; optional
  Event<float> onValueChanged;    ///< the new value, only when it changed

  static void Describe(TypeBuilder<Slider>& type);

  /// The value, within [minValue, maxValue] (rounded with wholeNumbers).
  float Value() const { return value; }
  /// Clamps (and rounds) `v`, moves the fill and handle, and notifies if the value changed.
  void SetValue(float v);
  /// As SetValue without the notification.
  void SetValueWithoutNotify(float v);
  /// The value as a fraction from minValue (0) to maxValue (1); 0 when they are equal.
  float NormalizedValue() const;
  /// Sets the value from a fraction of the range.
  void SetNormalizedValue(float t);

  /// Brings the loaded value into range and places the fill and handle.
  void OnCreate() override;
  void OnPointerDown(const PointerEvent& event) override;
  void OnDrag(const PointerEvent& event) override;

 private:
  float Sanitise(float v) const;
  void Set(float v, bool notify);
  void FollowPointer(const PointerEvent& event);
  void UpdateVisuals();

  float value = 0.0f;  ///< see Value()
};

}  // namespace sr
