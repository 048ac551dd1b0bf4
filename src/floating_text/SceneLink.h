#pragma once

// A button's way to another scene: its click calls Load, which loads `sceneName` at the end of
// the frame (the floating-number scene's way back to the game).

#include <string>

#include "engine/core/Behaviour.h"

namespace sr {
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

/// Loads a scene on request.
class SceneLink final : public sr::Behaviour {
 public:
  std::string sceneName = "MainScene";  ///< the scene Load goes to

  /// sceneName, and Load for buttons.
  static void Describe(sr::TypeBuilder<SceneLink>& type);

  /// Loads sceneName at the end of this frame.
  void Load();
};

}  // namespace spellrun
