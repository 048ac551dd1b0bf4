#pragma once

namespace spellrun {

/// Registers the behaviours of this folder (the menus) with the type registry, so scenes and
/// templates can name them. Registering twice changes nothing.
void RegisterUiTypes();

}  // namespace spellrun
