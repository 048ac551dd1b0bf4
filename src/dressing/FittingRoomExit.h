#pragma once

// The fitting room's way back: a button calls Leave, which loads `sceneName` at the end of the
// frame.
// Needs: nothing else on its object.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/data/FieldCodecFwd.h"

namespace spellrun {

class FittingRoomExit final : public sr::Behaviour {
 public:
  std::string sceneName = "MainScene";  ///< the scene Leave loads

  /// Field "sceneName"; method "Leave" for buttons.
  static void Describe(sr::TypeBuilder<FittingRoomExit>& type);

  /// Loads `sceneName` at the end of this frame.
  void Leave();
};

}  // namespace spellrun
