#pragma once

// An object tagged "Banana" that kills the walking enemies touching it once it is armed (the
// banana once enchanted). The enchantable kinds sit above the enemies, so the enemies ask
// through this interface instead of through the banana's own header.

namespace spellrun {

/// A banana as an enemy sees it.
class PeelTrap {
 public:
  /// Whether touching it kills an enemy now.
  virtual bool IsArmed() const = 0;

 protected:
  ~PeelTrap() = default;
};

}  // namespace spellrun
