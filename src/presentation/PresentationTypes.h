#pragma once

namespace spellrun {

/// Registers the presentation behaviours (the sound service) with the type registry, so scenes
/// and templates can name them. Registering twice changes nothing.
void RegisterPresentationTypes();

}  // namespace spellrun
