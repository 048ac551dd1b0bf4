#pragma once

namespace spellrun {

/// Registers the behaviours of this folder (the character and the joysticks) with the type
/// registry, so scenes and templates can name them. Registering twice changes nothing.
void RegisterPlayerTypes();

}  // namespace spellrun
