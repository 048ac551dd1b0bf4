#pragma once

// Fades the Image on its object in from clear to the alpha it has in the scene, after a wait,
// each time the object is shown. The results canvas's dim uses it so that what ended the level
// stays in plain view while the panel springs open. Counts real time, so slow motion or a stopped
// clock does not hold it back.

#include "engine/core/Behaviour.h"
#include "engine/data/FieldCodecFwd.h"

namespace spellrun {

/// A late, gradual fade-in of the Image beside it.
class DelayedFadeIn final : public sr::Behaviour {
 public:
  float delay = 0.8f;     ///< real seconds clear after being shown
  float duration = 0.6f;  ///< real seconds from clear to the scene's alpha

  static void Describe(sr::TypeBuilder<DelayedFadeIn>& type);

  void OnEnable() override;
  void OnFrame() override;

 private:
  void Apply();

  float targetAlpha = -1.0f;  // the scene's alpha, read the first time the object is shown
  float elapsed = 0.0f;       // real seconds since it was shown
};

}  // namespace spellrun
