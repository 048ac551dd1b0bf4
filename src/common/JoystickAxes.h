#pragma once

// A joystick as the folders below the player see it: two axes to read. Joystick implements it,
// so the enchant pointer can be steered by the cast joystick without including the player's
// folder.

#include "engine/core/Behaviour.h"

namespace spellrun {

/// The axes of an on-screen joystick.
class JoystickAxes : public sr::Behaviour {
 public:
  /// The horizontal input, -1..1 (after the joystick's own shaping).
  virtual float Horizontal() const = 0;
  /// The vertical input, -1..1 (after the joystick's own shaping).
  virtual float Vertical() const = 0;
};

}  // namespace spellrun
