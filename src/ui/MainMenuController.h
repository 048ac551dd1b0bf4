#pragma once

// The main menu: shows the name of the level that will be played, turns the menu music on when
// the scene starts, and starts the game from its start button (the tutorial check, then the
// menu hides, the music stops and a click plays). Its handlers are bound to buttons in data.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldCodecFwd.h"

namespace sr {
class Canvas;
class Text;
}  // namespace sr

namespace spellrun {

class AudioPlayer;
class GameController;

/// The main menu's level name and start button.
class MainMenuController final : public sr::Behaviour {
 public:
  sr::Ref<sr::Canvas> menuCanvas;      ///< the main menu; hidden when the game starts
  sr::Ref<sr::Canvas> tutorialCanvas;  ///< (unused: the game controller owns the tutorial)
  sr::Ref<AudioPlayer> audioPlayer;    ///< music and button sounds
  sr::Ref<sr::Text> levelName;         ///< the current level's name

  /// Scene-set fields and the button handlers.
  static void Describe(sr::TypeBuilder<MainMenuController>& type);

  /// Shows the stored "CurrentLevel"'s name (no cost is shown).
  void SetLevelNameAndCost();
  /// The level screen's back button: the same refresh.
  void OnBackFromLevelSettingsButtonClicked();
  /// Starts the game: CheckForIntro, hide the menu, music off, a click.
  void OnStartButtonClicked();

  void OnEnable() override;
  void OnStart() override;

 private:
  std::string GetCurrentLevelName() const;

  sr::Ref<GameController> gameController;  // the scene object "GameController"
};

/// "Level N" for the 0-based `levelIndex` (N = index + 1), or "Finale" for the last of the
/// game controller's levels; with no controller no index is the finale.
std::string LevelDisplayName(int levelIndex);

}  // namespace spellrun
