#pragma once

namespace spellrun {

/// Registers the behaviours of this folder (the game controller, level settings, the session
/// counter and the level-building tools' data) with the type registry, so scenes and templates
/// can name them. Registering twice changes nothing.
void RegisterGameTypes();

}  // namespace spellrun
