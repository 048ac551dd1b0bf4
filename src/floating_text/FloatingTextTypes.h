#pragma once

namespace spellrun {

/// Registers the behaviours of this folder (the floating numbers, their spawner, the theme list
/// and its entries, the tap-to-spawn behaviour and the scene link) with the type registry, so
/// scenes and templates can name them. Registering twice changes nothing.
void RegisterFloatingTextTypes();

}  // namespace spellrun
