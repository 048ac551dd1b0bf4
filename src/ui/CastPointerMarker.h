#pragma once

// A glowing marker drawn over the enchant pointer on the screen, on a canvas above the
// joysticks, so the spot being aimed at never hides under the cast joystick's ring. It follows
// the pointer's screen position while the pointer is out (slow motion) and breathes gently.
// Sits on an overlay canvas; the marker is a rect anchored at the canvas's lower-left corner.

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldCodecFwd.h"

namespace sr {
class RectTransform;
class SceneObject;
}  // namespace sr

namespace spellrun {

/// Keeps the marker over the enchant pointer while the pointer is shown.
class CastPointerMarker final : public sr::Behaviour {
 public:
  sr::Ref<sr::SceneObject> pointer;   ///< the enchant pointer's object
  sr::Ref<sr::RectTransform> marker;  ///< the glow drawn over it
  float pulseSeconds = 0.8f;          ///< real seconds of one breath
  float pulseScale = 0.12f;           ///< how far a breath swells the marker, a fraction

  static void Describe(sr::TypeBuilder<CastPointerMarker>& type);

  void OnLateFrame() override;

 private:
  float elapsed = 0.0f;  // real seconds the marker has been shown
};

}  // namespace spellrun
