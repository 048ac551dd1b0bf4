/*
 * Moves one weight towards 1 while time is slowed and towards 0 otherwise, handing it to the
 * volume each frame.
 */
#include "presentation/SlowMotionGrade.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"

namespace spellrun {

void SlowMotionGrade::Describe(sr::TypeBuilder<SlowMotionGrade>& type) {
  type.Field("slowProfile", &SlowMotionGrade::slowProfile)
      .Field("fadeSeconds", &SlowMotionGrade::fadeSeconds);
}

void SlowMotionGrade::OnFrame() {
  const bool slowed = sr::Time::timeScale > 0.0f && sr::Time::timeScale < 1.0f;
  // With a fade of 0.25 s, a 0.05 s frame moves the weight by 0.2; a fade of zero or less switches
  // fully in one frame.
  const float step = fadeSeconds > 0.0f ? sr::Time::unscaledDeltaTime / fadeSeconds : 1.0f;
  weight = std::clamp(weight + (slowed ? step : -step), 0.0f, 1.0f);
  if (sr::PostProcessVolume* volume = GetComponent<sr::PostProcessVolume>())
    volume->SetBlend(slowProfile, weight);
}

void SlowMotionGrade::OnDisable() {
  // Cleared so that re-enabling fades in from nothing.
  weight = 0.0f;
  if (sr::PostProcessVolume* volume = GetComponent<sr::PostProcessVolume>())
    volume->SetBlend(nullptr, 0.0f);
}

}  // namespace spellrun
