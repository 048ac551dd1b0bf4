#pragma once

// The level-selection screen: steps through the unlocked levels with a left and a right arrow,
// one level per press and, while an arrow is held, again after 0.5 s and then every 0.1 s of game
// time; the choose button (shown only for a level other than the current one) stores the shown
// level, has the game controller rebuild it and refreshes the main menu's level name. A strip of
// level tiles shows every level of the game: unlocked ones by number (the shown one picked out),
// locked ones greyed under a padlock, so a first visit already shows what lies ahead.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/math/Math.h"

namespace sr {
class Button;
class Image;
class SceneObject;
class Text;
}  // namespace sr

namespace spellrun {

class AudioPlayer;
class GameController;
class MainMenuController;

/// Level stepping with hold-to-repeat, and the choice of the level to play.
class LevelMenuController final : public sr::Behaviour {
 public:
  static constexpr std::string_view LEVEL_PREFIX = "Level ";  ///< display-name prefix

  sr::Ref<sr::Text> levelNumberText;                ///< the shown level's name
  sr::Ref<sr::Button> rightArrowButton;             ///< next; bound to OnNext*
  sr::Ref<sr::Button> leftArrowButton;              ///< previous; bound to OnPrevious*
  sr::Ref<sr::Image> levelHighlight;                ///< hidden on every layout pass
  sr::Ref<sr::Image> questPanel;                    ///< hidden on every layout pass
  sr::Ref<sr::Text> questPanelBaseNumberText;       ///< (never written)
  sr::Ref<sr::Text> questPanelVariationNumberText;  ///< (never written)
  sr::Ref<sr::Button> chooseButton;                 ///< bound to OnChooseButtonClicked
  sr::Ref<MainMenuController> mainMenuController;   ///< refreshed after a choice
  /// Tile i stands for level i: an Image, a number label and a child "Lock"; tiles past the
  /// game's last level hide.
  std::vector<sr::Ref<sr::SceneObject>> levelTiles;
  sr::Color unlockedTileColor{0.3f, 0.6f, 1.0f, 1.0f};  ///< a level that can be chosen
  sr::Color shownTileColor{1.0f, 0.55f, 0.15f, 1.0f};   ///< the level shown above the strip
  sr::Color lockedTileColor{0.6f, 0.6f, 0.66f, 1.0f};   ///< a level not yet unlocked

  /// Scene-set fields and the button handlers.
  static void Describe(sr::TypeBuilder<LevelMenuController>& type);

  /// Arrows shown only where a level lies, the name, the choose button for another level.
  void SetupLevelMenuLayout();
  /// One step forward; arms the repeat when two or more steps remain.
  void OnNextPointerDown();
  void OnNextPointerUp();
  /// One step back; arms the repeat when two or more steps remain.
  void OnPreviousPointerDown();
  void OnPreviousPointerUp();
  /// One step forward and the layout pass.
  void SelectNextLevel();
  /// Stores the shown level, rebuilds it and refreshes the main menu.
  void OnChooseButtonClicked();

  /// The level shown, 0-based.
  int LevelIndex() const { return levelIndex; }

  void OnEnable() override;
  void OnFrame() override;

 private:
  void SelectPreviousLevel();
  void ShowLevelTiles();
  void PlayButtonSound();

  sr::Ref<GameController> gameController;  // the scene object "GameController"
  int levelIndex = 0;                      // the level shown
  int maxLevelIndex = 0;                   // the highest unlocked level
  bool isDelayingBeforePressing = false;   // an arrow is held and its delay runs
  float changeLevelTimer = 0.0f;           // s towards the next repeat step
  float delayTimer = 0.0f;                 // s towards the end of the delay
  bool isTheDelayedButtonNext = false;     // the delay was armed by the next arrow
  bool isPressingNextButton = false;       // repeating forward
  bool isPressingPreviousButton = false;   // repeating backward
  static constexpr float CHANGE_LEVEL_WHILE_PRESSING_BUTTON_INTERVAL = 0.1f;  // s per repeat
  static constexpr float DELAY_BEFORE_PRESSING = 0.5f;  // s before a held arrow repeats
  sr::Ref<AudioPlayer> audioPlayer;                     // the scene object "AudioPlayer"
};

}  // namespace spellrun
