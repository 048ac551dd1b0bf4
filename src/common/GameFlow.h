#pragma once

// The game-flow service as the folders below the game controller see it. GameController
// implements it; the character finds it by the service's scene-object name and tells it of
// money and of the end of the level without including the controller, which builds the
// character and so sits above it.

#include <cstdint>
#include <string_view>

#include "engine/core/Behaviour.h"

namespace spellrun {

/// The part of GameController that the character calls.
class GameFlow : public sr::Behaviour {
 public:
  /// Where the game is between the menu and the results.
  enum class GameState : int32_t {
    Menu = 0,    ///< menus shown; level and character built, nothing moves
    Intro = 1,   ///< the first level's tutorial overlay; the first touch starts play
    Active = 2,  ///< the level is being played; its duration runs
    End = 3,     ///< won or lost; the results panel is shown
  };

  static constexpr std::string_view GAME_CONTROLLER_OBJECT_NAME = "GameController";

  /// The current game state.
  virtual GameState CurrentState() const = 0;
  /// Play starts: Active, joysticks shown, the start broadcast, the level-start event, timer 0.
  virtual void SetGameActive() = 0;
  /// One more money piece collected in this level.
  virtual void MoneyCollected() = 0;
  /// Ends the level: End, sound, results panel, level-end event, and after a win the unlock.
  virtual void Endgame(bool win) = 0;
};

}  // namespace spellrun
