#pragma once

// A button's way to another scene: its click calls Load, which loads `sceneName` at the end of
// the frame (the fitting room's and the floating-number scene's way back to the game).
// Needs: nothing else on its object.

#include <string>

#include "engine/core/Behaviour.h"

namespace sr {

template <class T>
class TypeBuilder;

/// Loads a scene on request.
class SceneLink final : public Behaviour {
 public:
  std::string sceneName = "MainScene";  ///< the scene Load goes to

  /// sceneName, and Load for buttons.
  static void Describe(TypeBuilder<SceneLink>& type);

  /// Loads sceneName at the end of this frame.
  void Load();
};

}  // namespace sr
