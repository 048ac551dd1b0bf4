#pragma once

namespace spellrun {

/// Registers every behaviour of the game with the type registry, so scenes and templates can
/// name them. Registering twice changes nothing.
void RegisterGameTypes();

}  // namespace spellrun
