#pragma once

// The settings screen: knows the game controller. Its volume sliders belong to the audio player,
// which sets them from the stored volumes and stores what the player changes.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldCodecFwd.h"

namespace spellrun {

class GameController;

/// The settings screen's behaviour.
class SettingsMenuController final : public sr::Behaviour {
 public:
  /// No scene-set fields.
  static void Describe(sr::TypeBuilder<SettingsMenuController>& type) { (void)type; }

  /// The controller found when the screen was first shown (null while there is none).
  GameController* Controller() const;

  void OnEnable() override;

 private:
  sr::Ref<GameController> gameController;  // the scene object "GameController"
};

}  // namespace spellrun
