#pragma once

namespace spellrun {

/// Registers the behaviours of this folder (pushable items, walking enemies, traps and money) with
/// the type registry, so scenes and templates can name them. Registering twice changes nothing.
void RegisterHazardTypes();

}  // namespace spellrun
