#pragma once

// Swings its object to and fro about the world's up axis, so a character standing on it shows
// its front, both sides and a glimpse of its back. Counts game time.
// Needs: nothing else on its object.

#include "engine/core/Behaviour.h"
#include "engine/data/FieldCodecFwd.h"

namespace spellrun {

class Turntable final : public sr::Behaviour {
 public:
  float swingDegrees = 50.0f;  ///< largest turn away from the starting heading, degrees
  float period = 8.0f;         ///< s of game time for one swing there and back; > 0

  /// Fields "swingDegrees", "period".
  static void Describe(sr::TypeBuilder<Turntable>& type);

  void OnStart() override;
  void OnFrame() override;

 private:
  double startTime = 0.0;  ///< game time at start, s
  float startYaw = 0.0f;   ///< the heading at start, degrees
};

}  // namespace spellrun
