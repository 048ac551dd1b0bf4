#pragma once

namespace spellrun {

/// Registers the behaviours of this folder (fitting room, wardrobe, hair swaps, blinking) with
/// the type registry, so scenes and templates can name them. Registering twice changes nothing.
void RegisterDressingTypes();

}  // namespace spellrun
