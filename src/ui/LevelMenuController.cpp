/*
 * Lets the player browse unlocked levels without committing to one. OnEnable loads the current and
 * the highest unlocked level from the settings; from then on levelIndex is only a preview, and the
 * stored level changes when OnChooseButtonClicked writes it back. A pointer-down handler takes one
 * step at once and may arm a delay, OnFrame turns that delay into repeated steps, and pointer-up
 * cancels both. Each step ends in SetupLevelMenuLayout, which derives the arrows, name, choose
 * button and tiles from the two indices.
 */
#include "ui/LevelMenuController.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/GameController.h"
#include "presentation/AudioPlayer.h"
#include "ui/MainMenuController.h"

namespace spellrun {

namespace {

int StoredCurrentLevel() {
  return sr::StoredSettings::Current().GetInt(GameController::CURRENT_LEVEL_PREF_KEY, 0);
}

}  // namespace

void LevelMenuController::Describe(sr::TypeBuilder<LevelMenuController>& type) {
  type.Field("levelNumberText", &LevelMenuController::levelNumberText)
      .Field("rightArrowButton", &LevelMenuController::rightArrowButton)
      .Field("leftArrowButton", &LevelMenuController::leftArrowButton)
      .Field("levelHighlight", &LevelMenuController::levelHighlight)
      .Field("questPanel", &LevelMenuController::questPanel)
      .Field("questPanelBaseNumberText", &LevelMenuController::questPanelBaseNumberText)
      .Field("questPanelVariationNumberText", &LevelMenuController::questPanelVariationNumberText)
      .Field("chooseButton", &LevelMenuController::chooseButton)
      .Field("mainMenuController", &LevelMenuController::mainMenuController)
      .Field("levelTiles", &LevelMenuController::levelTiles)
      .Field("unlockedTileColor", &LevelMenuController::unlockedTileColor)
      .Field("shownTileColor", &LevelMenuController::shownTileColor)
      .Field("lockedTileColor", &LevelMenuController::lockedTileColor)
      .Method("SetupLevelMenuLayout", &LevelMenuController::SetupLevelMenuLayout)
      .Method("OnNextPointerDown", &LevelMenuController::OnNextPointerDown)
      .Method("OnNextPointerUp", &LevelMenuController::OnNextPointerUp)
      .Method("OnPreviousPointerDown", &LevelMenuController::OnPreviousPointerDown)
      .Method("OnPreviousPointerUp", &LevelMenuController::OnPreviousPointerUp)
      .Method("SelectNextLevel", &LevelMenuController::SelectNextLevel)
      .Method("OnChooseButtonClicked", &LevelMenuController::OnChooseButtonClicked);
}

// Both indices are read again each time the screen is enabled, so a preview that was not chosen is
// dropped and newly unlocked levels appear.
void LevelMenuController::OnEnable() {
  if (gameController == nullptr) gameController = GameController::Instance();
  audioPlayer = sr::FindService<AudioPlayer>(AudioPlayer::AUDIO_PLAYER_OBJECT_NAME);
  levelIndex = StoredCurrentLevel();
  maxLevelIndex =
      sr::StoredSettings::Current().GetInt(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, 0);
  SetupLevelMenuLayout();
}

void LevelMenuController::SetupLevelMenuLayout() {
  sr::SetObjectActive(questPanel.Get(), false);
  // The steps themselves do no range check; hiding the arrow at either end is what keeps presses
  // within 0 to maxLevelIndex.
  sr::SetObjectActive(rightArrowButton.Get(), levelIndex < maxLevelIndex);
  sr::SetObjectActive(leftArrowButton.Get(), levelIndex > 0);
  sr::SetObjectActive(levelHighlight.Get(), false);
  if (sr::Text* label = levelNumberText.Get()) label->text = LevelDisplayName(levelIndex);
  // Compares with the stored level, not a cached copy, so the button disappears as soon as a
  // choice has been stored.
  sr::SetObjectActive(chooseButton.Get(), levelIndex != StoredCurrentLevel());
  ShowLevelTiles();
}

void LevelMenuController::ShowLevelTiles() {
  const int levels = GameController::NumberOfLevels();
  for (size_t i = 0; i < levelTiles.size(); ++i) {
    sr::SceneObject* tile = levelTiles[i].Get();
    if (tile == nullptr) continue;
    const int level = static_cast<int>(i);
    // The scene may hold more tiles than the game has levels: with 10 levels, tiles 0 to 9 show
    // and tile 10 hides.
    tile->SetActive(level < levels);
    const bool locked = level > maxLevelIndex;
    if (sr::Image* image = tile->GetComponent<sr::Image>())
      image->color =
          locked ? lockedTileColor : (level == levelIndex ? shownTileColor : unlockedTileColor);
    // The padlock is recognised by its object name and the label by its Text component, so
    // renaming the "Lock" child in the scene would break the swap between the two.
    for (sr::Transform* child : tile->GetTransform().Children()) {
      sr::SceneObject& part = child->GetObject();
      if (part.Name() == "Lock") {
        part.SetActive(locked);
      } else if (sr::Text* number = part.GetComponent<sr::Text>()) {
        number->text = std::to_string(level + 1);
        part.SetActive(!locked);
      }
    }
  }
}

void LevelMenuController::PlayButtonSound() {
  if (AudioPlayer* sounds = audioPlayer.Get()) sounds->PlayButtonSound();
}

void LevelMenuController::OnNextPointerDown() {
  // Pressing one arrow ends a repeat still running in the other direction.
  isPressingPreviousButton = false;
  // Tested before the step below, so it asks for at least two remaining levels. With maxLevelIndex
  // 5, a press at 3 steps to 4 and arms a repeat that can reach 5; a press at 4 just steps to 5.
  if (levelIndex < maxLevelIndex - 1) {
    isTheDelayedButtonNext = true;
    isDelayingBeforePressing = true;
    delayTimer = 0.0f;
  }
  PlayButtonSound();
  SelectNextLevel();
}

void LevelMenuController::OnPreviousPointerDown() {
  isPressingNextButton = false;
  // The mirror case: from 2 the press goes to 1 and a repeat can still reach 0, while from 1 the
  // single step already arrives there.
  if (levelIndex >= 2) {
    isTheDelayedButtonNext = false;
    isDelayingBeforePressing = true;
    delayTimer = 0.0f;
  }
  PlayButtonSound();
  SelectPreviousLevel();
}

void LevelMenuController::OnNextPointerUp() {
  // A release during the delay cancels the pending repeat, so a short tap moves exactly one level.
  isDelayingBeforePressing = false;
  isPressingNextButton = false;
}

void LevelMenuController::OnPreviousPointerUp() {
  isDelayingBeforePressing = false;
  isPressingPreviousButton = false;
}

void LevelMenuController::SelectNextLevel() {
  ++levelIndex;
  SetupLevelMenuLayout();
}

void LevelMenuController::SelectPreviousLevel() {
  --levelIndex;
  SetupLevelMenuLayout();
}

// Runs the hold in two phases, first the delay and then the repeat. The early returns keep them
// exclusive, so one frame's time is never counted towards both timers.
void LevelMenuController::OnFrame() {
  const float dt = sr::Time::deltaTime;
  if (isDelayingBeforePressing) {
    delayTimer += dt;
    if (delayTimer > DELAY_BEFORE_PRESSING) {
      // Starts the interval from zero, so the first repeated step comes a further 0.1 s after the
      // delay has run out.
      changeLevelTimer = 0.0f;
      isDelayingBeforePressing = false;
      if (isTheDelayedButtonNext)
        isPressingNextButton = true;
      else
        isPressingPreviousButton = true;
    }
    return;
  }
  if (!isPressingNextButton && !isPressingPreviousButton) return;
  changeLevelTimer += dt;
  if (changeLevelTimer <= CHANGE_LEVEL_WHILE_PRESSING_BUTTON_INTERVAL) return;
  if (isPressingNextButton) {
    SelectNextLevel();
    // The layout pass has just hidden this arrow, so the repeat is ended here without waiting for
    // a release; another step would leave the unlocked range.
    if (levelIndex == maxLevelIndex) isPressingNextButton = false;
  } else {
    SelectPreviousLevel();
    if (levelIndex == 0) isPressingPreviousButton = false;
  }
  // Resetting, rather than subtracting the interval, allows at most one step per frame: a frame of
  // 0.25 s moves one level, not two.
  changeLevelTimer = 0.0f;
  PlayButtonSound();
}

void LevelMenuController::OnChooseButtonClicked() {
  // The store must come first: the menu's SetLevelNameAndCost and the layout pass below both read
  // this key, and the old value would leave the old name and the choose button showing.
  sr::StoredSettings::Current().SetInt(GameController::CURRENT_LEVEL_PREF_KEY, levelIndex);
  if (GameController* controller = gameController.Get()) controller->ResetLevelAndCharacter();
  if (MainMenuController* menu = mainMenuController.Get()) menu->SetLevelNameAndCost();
  SetupLevelMenuLayout();
}

}  // namespace spellrun
