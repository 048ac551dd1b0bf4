/*
 * Restarts a real-time clock on each enable and derives the image's alpha from it every frame.
 */
#include "ui/DelayedFadeIn.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/ui/Image.h"

namespace spellrun {

void DelayedFadeIn::Describe(sr::TypeBuilder<DelayedFadeIn>& type) {
  type.Field("delay", &DelayedFadeIn::delay).Field("duration", &DelayedFadeIn::duration);
}

void DelayedFadeIn::OnEnable() {
  sr::Image* image = GetComponent<sr::Image>();
  if (image == nullptr) return;
  // Read only once, since Apply overwrites the image's alpha and a later enable could pick up a
  // half-faded value.
  if (targetAlpha < 0.0f) targetAlpha = image->color.a;
  elapsed = 0.0f;
  // Clears the image at once rather than waiting for the next OnFrame.
  Apply();
}

void DelayedFadeIn::OnFrame() {
  elapsed += sr::Time::unscaledDeltaTime;
  Apply();
}

void DelayedFadeIn::Apply() {
  sr::Image* image = GetComponent<sr::Image>();
  if (image == nullptr || targetAlpha < 0.0f) return;
  // With delay 0.8 and duration 0.6, 1.1 s gives a share of 0.5.
  const float share = duration > 0.0f ? std::clamp((elapsed - delay) / duration, 0.0f, 1.0f)
                                      : (elapsed >= delay ? 1.0f : 0.0f);
  image->color.a = targetAlpha * share;
}

}  // namespace spellrun
