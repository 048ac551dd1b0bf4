#pragma once

// A behaviour without fields whose start and frame tick do nothing. Scenes made with the level
// tools carry it, so it has to load.

#include "engine/core/Behaviour.h"
#include "engine/data/FieldCodecFwd.h"

namespace spellrun {

/// Does nothing; kept so that data naming it stays readable.
class GameStateListener final : public sr::Behaviour {
 public:
  /// No fields.
  static void Describe(sr::TypeBuilder<GameStateListener>& type) { (void)type; }
};

}  // namespace spellrun
