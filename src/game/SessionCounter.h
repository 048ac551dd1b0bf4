#pragma once

// Counts app runs: the first copy of MainScene's counter keeps itself across scene loads,
// initialises analytics and reports the app start; every later copy (one per scene reload)
// finds the survivor and removes itself. Sits on an object tagged "SessionCounter".

#include <string_view>

#include "common/Tags.h"
#include "engine/core/Behaviour.h"
#include "engine/data/FieldCodecFwd.h"

namespace spellrun {

/// Initialises analytics and sends "game_start" once per app run.
class SessionCounter final : public sr::Behaviour {
 public:
  static constexpr std::string_view SESSION_COUNTER_TAG = tags::SessionCounter;

  /// No fields.
  static void Describe(sr::TypeBuilder<SessionCounter>& type) { (void)type; }

  /// The survivor check, the count and the app-start event.
  void OnCreate() override;
};

}  // namespace spellrun
