#pragma once

// The game-start broadcast: the one registry of callbacks in the game. Behaviours that stand
// still until play starts (the character, enemies, trap animations) register here at their
// start; the game controller runs the broadcast when play starts. It lives at the bottom of the
// game's folders so that every folder can register without knowing the controller.

#include <functional>

namespace sr {
class SceneObject;
}  // namespace sr

namespace spellrun {

/// The registry behind GameController::AddListener and GameController::GameStartSendEvent.
class GameStart {
 public:
  /// `callback` runs once at the next broadcast unless `owner` has been destroyed by then.
  /// No duplicate check: registering twice runs twice. Only the owner object is checked: a
  /// callback must reach its behaviour through a Ref, not a captured `this`, since the
  /// behaviour alone may be removed first.
  static void AddListener(sr::SceneObject& owner, std::function<void()> callback);
  /// Runs the pending callbacks in registration order, dropping destroyed owners, and empties
  /// the registry; callbacks registered meanwhile run in the same pass.
  static void SendEvent();
};

}  // namespace spellrun
