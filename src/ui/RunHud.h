#pragma once

// The in-play counter of the coins picked up in this run, shown beside the banked gold total
// while a level is played and its results are up. Each pickup pops the counter (a quick swell
// that settles back), so a coin taken at the edge of the eye still registers. Sits on the HUD
// canvas; the counter's panel and label are set in the scene.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldCodecFwd.h"

namespace sr {
class SceneObject;
class Text;
}  // namespace sr

namespace spellrun {

/// Coins collected in this run, with a pop on every pickup.
class RunHud final : public sr::Behaviour {
 public:
  sr::Ref<sr::SceneObject> runPanel;  ///< shown in play and at the end; popped on each pickup
  sr::Ref<sr::Text> runGoldText;      ///< "+N", the coins of this run
  float popScale = 1.4f;              ///< the panel's scale at the start of a pop
  float popSeconds = 0.3f;            ///< real seconds a pop takes to settle back to 1

  static void Describe(sr::TypeBuilder<RunHud>& type);

  void OnFrame() override;

 private:
  int shownCoins = -1;      // the count on the label; -1 before the first run frame
  float popElapsed = 1e9f;  // real seconds since the last pickup
};

}  // namespace spellrun
