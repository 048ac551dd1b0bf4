#pragma once

// A joystick whose background appears where the finger goes down and stays there while it
// drags. It can be hidden (draws nothing, but its centre keeps following the finger) and can
// forward every pointer event to a second joystick, so that two joysticks share one finger.
// Needs what Joystick needs; the background starts inactive.

#include "engine/core/Ref.h"
#include "engine/data/FieldCodecFwd.h"
#include "player/Joystick.h"

namespace spellrun {

/// The movement and the cast joystick: a floating background, a hidden flag and an event target.
class FloatingJoystick final : public Joystick {
 public:
  sr::Ref<Joystick> sendEventJoystick;  ///< receives every event this one gets; none by default

  /// Joystick's fields, then isHidden and sendEventJoystick.
  static void Describe(sr::TypeBuilder<FloatingJoystick>& type);

  /// Joystick's start, then hides the background until a finger is down.
  void OnStart() override;
  /// Moves the background under the finger and shows it unless hidden, drags, then forwards.
  void OnPointerDown(const sr::PointerEvent& event) override;
  /// Drags; a hidden joystick then re-centres under the finger. Forwards the drag.
  void OnDrag(const sr::PointerEvent& event) override;
  /// Hides the background and zeroes the input; forwards the up only when not hidden.
  void OnPointerUp(const sr::PointerEvent& event) override;

  /// Whether the joystick draws nothing. Default: false.
  bool IsHidden() const { return isHidden; }
  /// Stores `value`; the background is shown exactly when not hidden and a finger is down, so
  /// un-hiding under a finger shows it there at once.
  void SetIsHidden(bool value);

 private:
  // Runs `send` on the event target unless it is missing or this joystick.
  template <class Send>
  void Forward(const Send& send);

  bool isHidden = false;    // draws nothing (read and written through IsHidden)
  bool isPressed = false;   // a finger is down here, or on the joystick that forwards here
  bool forwarding = false;  // inside a call to the event target
};

}  // namespace spellrun
