#pragma once

namespace spellrun {

/// Registers the behaviours of this folder (the enchant pointer, the highlight markers and the
/// enchantable kinds) with the type registry, so scenes and templates can name them. Registering
/// twice changes nothing.
void RegisterEnchantingTypes();

}  // namespace spellrun
