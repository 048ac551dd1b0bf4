/*
 * Keeps the menu's level label in step with the stored current level and hands over to the game
 * when start is pressed. The label is rebuilt from the settings on enable, on return from the
 * level screen and after a level choice, so no copy of the level is held here. LevelDisplayName is
 * a free function because the level screen uses the same naming.
 */
#include "ui/MainMenuController.h"

#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/GameController.h"
#include "presentation/AudioPlayer.h"
#include "ui/LevelMenuController.h"

namespace spellrun {

std::string LevelDisplayName(int levelIndex) {
  // With 10 levels, index 8 gives "Level 9" and index 9 gives "Finale".
  if (GameController::NumberOfLevels() == levelIndex + 1) return "Finale";
  return std::string(LevelMenuController::LEVEL_PREFIX) + std::to_string(levelIndex + 1);
}

void MainMenuController::Describe(sr::TypeBuilder<MainMenuController>& type) {
  type.Field("menuCanvas", &MainMenuController::menuCanvas)
      .Field("tutorialCanvas", &MainMenuController::tutorialCanvas)
      .Field("audioPlayer", &MainMenuController::audioPlayer)
      .Field("levelName", &MainMenuController::levelName)
      .Method("SetLevelNameAndCost", &MainMenuController::SetLevelNameAndCost)
      .Method("OnBackFromLevelSettingsButtonClicked",
              &MainMenuController::OnBackFromLevelSettingsButtonClicked)
      .Method("OnStartButtonClicked", &MainMenuController::OnStartButtonClicked);
}

std::string MainMenuController::GetCurrentLevelName() const {
  return LevelDisplayName(
      sr::StoredSettings::Current().GetInt(GameController::CURRENT_LEVEL_PREF_KEY, 0));
}

void MainMenuController::OnEnable() {
  if (gameController == nullptr) gameController = GameController::Instance();
  SetLevelNameAndCost();
}

void MainMenuController::OnStart() {
  // Looks the controller up again, replacing whatever OnEnable found.
  gameController = GameController::Instance();
  if (AudioPlayer* sounds = AudioPlayer::LinkedOrInstance(audioPlayer)) sounds->SetMusic(true);
}

void MainMenuController::SetLevelNameAndCost() {
  // A scene without the label is accepted; the call then does nothing.
  if (sr::Text* label = levelName.Get()) label->text = GetCurrentLevelName();
}

void MainMenuController::OnBackFromLevelSettingsButtonClicked() {
  SetLevelNameAndCost();
}

void MainMenuController::OnStartButtonClicked() {
  // The intro check runs while the menu canvas is still active; the canvas is hidden right after
  // it, even when there is no controller.
  if (GameController* controller = gameController.Get()) controller->CheckForIntro();
  if (sr::Canvas* canvas = menuCanvas.Get()) canvas->GetObject().SetActive(false);
  if (AudioPlayer* sounds = AudioPlayer::LinkedOrInstance(audioPlayer)) {
    sounds->SetMusic(false);
    sounds->PlayButtonSound();
  }
}

}  // namespace spellrun
