#pragma once

// The running character as the folders below the player see it: the camera follows it and the
// enchant pointer starts from it. PlayerController implements it; a reference typed by this
// base lets those folders hold the character without including it.

#include "engine/core/Behaviour.h"

namespace spellrun {

/// What the camera and the pointer need of the character.
class Runner : public sr::Behaviour {
 public:
  /// The run speed the data gave the character (its forwardSpeed), units/s along +z.
  virtual float RunSpeed() const = 0;
};

}  // namespace spellrun
