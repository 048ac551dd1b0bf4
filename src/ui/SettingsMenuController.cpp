/*
 * Looks up the game controller when the screen is enabled, retrying on later enables while none is
 * held.
 */
#include "ui/SettingsMenuController.h"

#include "engine/data/TypeRegistry.h"
#include "game/GameController.h"

namespace spellrun {

GameController* SettingsMenuController::Controller() const {
  return gameController.Get();
}

void SettingsMenuController::OnEnable() {
  if (gameController == nullptr) gameController = GameController::Instance();
}

}  // namespace spellrun
