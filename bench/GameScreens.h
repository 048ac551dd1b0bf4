#pragma once

// The screens of the game a benchmark tells frames apart by, read from the running game.

#include <array>

#include "game/GameController.h"
#include "player/PlayerController.h"

namespace sr::bench {

enum class GameScreen { Menu, Play, SlowMotion, Results };
constexpr std::array<const char*, 4> kScreenNames{"menu", "play", "slow motion", "results"};
constexpr int kScreens = 4;

/// The screen the running game shows: the menu (and the level's intro), play, slow motion, or
/// the results panel.
inline GameScreen ScreenNow() {
  using spellrun::GameController;
  using spellrun::PlayerController;
  const GameController* game = GameController::Instance();
  if (game == nullptr) return GameScreen::Menu;
  switch (game->CurrentGameState) {
    case GameController::GameState::Menu:
    case GameController::GameState::Intro:
      return GameScreen::Menu;
    case GameController::GameState::End:
      return GameScreen::Results;
    case GameController::GameState::Active:
      break;
  }
  const PlayerController* runner = GameController::playerController->Get();
  if (runner != nullptr && runner->CurrentPlayerState == PlayerController::PlayerState::Slomo)
    return GameScreen::SlowMotion;
  return GameScreen::Play;
}

}  // namespace sr::bench
