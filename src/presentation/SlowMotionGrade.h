#pragma once

// Grades the picture while the game runs slowed, so that a player sees at once that time has
// slowed and that the finger now aims: the slow look fades over the player's chosen profile as
// the time scale drops below 1 and back out when it returns. A stopped clock (the game hidden)
// is not slow motion. Needs a PostProcessVolume on its object; counts real time.

#include "engine/core/Behaviour.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/render/PostProcessVolume.h"

namespace spellrun {

/// The slow-motion look, blended in and out through the volume beside it.
class SlowMotionGrade final : public sr::Behaviour {
 public:
  sr::PostProcessProfileRef slowProfile;  ///< the look at full weight
  float fadeSeconds = 0.25f;              ///< real seconds to blend fully in or out

  static void Describe(sr::TypeBuilder<SlowMotionGrade>& type);

  void OnFrame() override;
  void OnDisable() override;

  /// How much of the slow look shows, 0..1.
  float Weight() const { return weight; }

 private:
  float weight = 0.0f;
};

}  // namespace spellrun
