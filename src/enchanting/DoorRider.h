#pragma once

// What a door asks of the running character. The character sits above the enchantable kinds,
// so the door reaches it through this interface (found on the object tagged "Player") instead of
// through the character's own header.

namespace spellrun {

/// The character as a door sees it.
class DoorRider {
 public:
  /// Whether it runs on the ground (PlayerState Moving): only then does it flip a flat door.
  virtual bool IsRunningOnFoot() const = 0;
  /// Whether a door that has just fallen flat around it may launch it: inside a door's trigger,
  /// not jumping, not boosted by a car.
  virtual bool CanBeLaunchedByDoor() const = 0;
  /// Jumps at once with the door's apex and speed.
  virtual void DoorJump() = 0;

 protected:
  ~DoorRider() = default;
};

}  // namespace spellrun
