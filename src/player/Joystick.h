#pragma once

// An on-screen joystick: turns the finger's offset from its round background's centre into an
// input vector inside the unit circle, offered as smooth axes and as axes snapped to -1, 0, +1.
// Sits on a RectTransform (its touch area) inside a Canvas and receives pointer-down, drag and
// pointer-up from the UI event system; needs a background rect with a handle rect inside it.
// Outside a canvas it logs once and measures as on an overlay canvas at scale 1.

#include <cstdint>
#include <span>

#include "common/JoystickAxes.h"
#include "engine/core/Ref.h"
#include "engine/data/EnumNames.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/math/Math.h"
#include "engine/ui/PointerEvents.h"

namespace sr {
class Camera;
class Canvas;
class RectTransform;
}  // namespace sr

namespace spellrun {

/// The input logic shared by every joystick; a fixed background that the handle moves in.
class Joystick : public JoystickAxes,
                 public sr::IPointerDownHandler,
                 public sr::IDragHandler,
                 public sr::IPointerUpHandler {
 public:
  /// Which axes the joystick reports; the other one is held at zero.
  enum class AxisOptions : int32_t {
    Both = 0,        ///< both axes
    Horizontal = 1,  ///< the vertical input is zeroed
    Vertical = 2,    ///< the horizontal input is zeroed
  };
  /// AxisOptions's values by name, as data may give them.
  static constexpr sr::EnumName<AxisOptions> AxisOptionsNames[] = {
      {"Both", AxisOptions::Both},
      {"Horizontal", AxisOptions::Horizontal},
      {"Vertical", AxisOptions::Vertical}};
  friend constexpr std::span<const sr::EnumName<AxisOptions>> EnumNames(AxisOptions) {
    return AxisOptionsNames;
  }

  float handleRange = 1.0f;                     ///< handle distance at full deflection, radii
  float deadZone = 0.0f;                        ///< input magnitudes at or below give zero
  AxisOptions axisOptions = AxisOptions::Both;  ///< axes reported
  bool snapX = false;                           ///< Horizontal snapped like HorizontalRaw
  bool snapY = false;                           ///< Vertical snapped like VerticalRaw
  sr::Ref<sr::RectTransform> background;        ///< the round background; its centre is the origin
  sr::Ref<sr::RectTransform> handle;            ///< the knob drawn inside the background

  /// The scene-set fields above, by name.
  static void Describe(sr::TypeBuilder<Joystick>& type);

  /// Makes the settings non-negative, takes the touch area and the canvas, centres the handle.
  void OnStart() override;
  /// Treats the down as the first drag.
  void OnPointerDown(const sr::PointerEvent& event) override;
  /// Measures the finger against the background's centre and moves the handle.
  void OnDrag(const sr::PointerEvent& event) override;

 protected:
  /// Applies the dead zone and keeps the input inside the unit circle. `radius` is the
  /// background's full-deflection distance (canvas units), `camera` the canvas's, or nullptr.
  virtual void HandleInput(float magnitude, sr::Vec2 normalised, sr::Vec2 radius,
                           const sr::Camera* camera);

 public:
  /// Zero input, handle back to the centre.
  void OnPointerUp(const sr::PointerEvent& event) override;

  /// The horizontal input, -1..1; snapped to -1, 0, +1 when snapX.
  float Horizontal() const override;
  /// The vertical input, -1..1; snapped to -1, 0, +1 when snapY.
  float Vertical() const override;
  /// The horizontal input always snapped: 0 within 22.5 degrees of straight up or down.
  float HorizontalRaw() const;
  /// The vertical input always snapped: 0 within 22.5 degrees of straight left or right.
  float VerticalRaw() const;
  /// (Horizontal, Vertical).
  sr::Vec2 Direction() const;

  /// handleRange.
  float HandleRange() const { return handleRange; }
  /// Stores |value| in handleRange.
  void SetHandleRange(float value);
  /// deadZone.
  float DeadZone() const { return deadZone; }
  /// Stores |value| in deadZone.
  void SetDeadZone(float value);
  /// axisOptions.
  AxisOptions GetAxisOptions() const { return axisOptions; }
  /// Sets axisOptions.
  void SetAxisOptions(AxisOptions value) { axisOptions = value; }
  /// snapX.
  bool SnapX() const { return snapX; }
  /// Sets snapX.
  void SetSnapX(bool value) { snapX = value; }
  /// snapY.
  bool SnapY() const { return snapY; }
  /// Sets snapY.
  void SetSnapY(bool value) { snapY = value; }

  /// The anchored position that puts the background's centre under a screen point (pixels,
  /// bottom-left origin); (0, 0) when the point cannot be brought into the touch area's plane.
  sr::Vec2 ScreenPointToAnchoredPosition(sr::Vec2 screenPosition) const;

 protected:
  /// Registers the joystick's fields on a derived type too.
  template <class T>
  static void DescribeJoystick(sr::TypeBuilder<T>& type) {
    type.Field("handleRange", &Joystick::handleRange)
        .Field("deadZone", &Joystick::deadZone)
        .Field("axisOptions", &Joystick::axisOptions)
        .Field("snapX", &Joystick::snapX)
        .Field("snapY", &Joystick::snapY)
        .Field("background", &Joystick::background)
        .Field("handle", &Joystick::handle);
  }

 private:
  float Snap(float value, AxisOptions snapAxis) const;

  sr::Ref<sr::RectTransform> baseRect;  // the touch area on this object, taken at start
  sr::Ref<sr::Canvas> canvas;           // nearest canvas above, taken at start; none: overlay
  sr::Ref<sr::Camera> cam;              // the canvas's camera, none for an overlay; per drag
  sr::Vec2 input{0.0f};                 // the current input, within the unit circle
};

}  // namespace spellrun
