#pragma once

namespace spellrun {

/// Registers the behaviours of this folder (the camera follow, the effect pool and the audio
/// player) with the type registry, so scenes and templates can name them. Registering twice changes
/// nothing.
void RegisterPresentationTypes();

}  // namespace spellrun
