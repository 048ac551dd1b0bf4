/*
 * Polls the game controller each frame and mirrors its session gold on a panel visible in the
 * Active and End states. A rise in the count restarts popElapsed, and the panel's scale is
 * computed from that time alone.
 */
#include "ui/RunHud.h"

#include <cstdio>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/ui/Text.h"
#include "game/GameController.h"

namespace spellrun {

void RunHud::Describe(sr::TypeBuilder<RunHud>& type) {
  type.Field("runPanel", &RunHud::runPanel)
      .Field("runGoldText", &RunHud::runGoldText)
      .Field("popScale", &RunHud::popScale)
      .Field("popSeconds", &RunHud::popSeconds);
}

void RunHud::OnFrame() {
  const GameController* game = GameController::Instance();
  const bool inRun =
      game != nullptr && (game->CurrentGameState == GameController::GameState::Active ||
                          game->CurrentGameState == GameController::GameState::End);
  sr::SceneObject* panel = runPanel.Get();
  // Switches the panel only on a change of state, not on each frame.
  if (panel != nullptr && panel->ActiveSelf() != inRun) panel->SetActive(inRun);
  if (!inRun) return;

  const int coins = game->SessionGold();
  if (coins != shownCoins) {
    // The first count ever shown and a drop, as when a new run starts from 0, update the label
    // without a pop.
    if (shownCoins >= 0 && coins > shownCoins) popElapsed = 0.0f;
    shownCoins = coins;
    if (sr::Text* label = runGoldText.Get()) {
      char shown[16];
      std::snprintf(shown, sizeof shown, "+%d", coins);
      label->text = shown;
    }
  }
  // Unscaled time lets the pop settle even while game time is slowed or stopped.
  popElapsed += sr::Time::unscaledDeltaTime;
  if (panel == nullptr) return;
  // Falls from 1 to 0 over the pop; squaring it makes the swell shrink fast and then ease out.
  // With the defaults, 0.15 s gives 0.5, so the scale is 1 + 0.4 * 0.25 = 1.1.
  const float left = popSeconds > 0.0f ? 1.0f - popElapsed / popSeconds : 0.0f;
  const float scale = left > 0.0f ? 1.0f + (popScale - 1.0f) * left * left : 1.0f;
  if (panel->GetTransform().LocalScale().x != scale)
    panel->GetTransform().SetLocalScale(sr::Vec3(scale, scale, 1.0f));
}

}  // namespace spellrun
