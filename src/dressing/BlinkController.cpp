#include "dressing/BlinkController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/math/Random.h"
#include "engine/render/Renderer.h"

namespace spellrun {
namespace {

constexpr float kMultiBlinkSeconds = 2.0f;  // how long the multi-blink mode holds the wave on
constexpr float kOpenEnough = 1.0f;         // a weight at or below this ends a blink
constexpr float kClosed = 100.0f;

}  // namespace

void BlinkController::Describe(sr::TypeBuilder<BlinkController>& type) {
  type.Field("speed", &BlinkController::speed)
      .Field("frequency", &BlinkController::frequency)
      .Field("multiBlinking", &BlinkController::multiBlinking)
      .Field("randomValues", &BlinkController::randomValues);
}

void BlinkController::OnStart() {
  mesh = GetComponent<sr::SkinnedMeshRenderer>();
  if (mesh == nullptr) mesh = GetObject().GetComponentInChildren<sr::SkinnedMeshRenderer>();
  StartRoutine(Blink());
  // The routine has already begun its first wait with the configured frequency; the drawn
  // values apply from the second blink on.
  if (randomValues) {
    frequency = sr::Random::Shared().Range(1.5f, 2.0f);
    speed = sr::Random::Shared().Range(10.0f, 13.0f);
  }
}

void BlinkController::OnFrame() {
  if (!blink && blinkProgress <= kOpenEnough) return;
  const double wave = std::sin(sr::Time::time * static_cast<double>(speed));
  const float weight = std::clamp(static_cast<float>(100.0 + 100.0 * wave), -1.0f, kClosed);
  blinkProgress = weight;
  if (sr::SkinnedMeshRenderer* renderer = mesh.Get()) renderer->SetBlendShapeWeight(0, weight);
  if (!multiBlinking) blink = false;
}

// Each pass is one cycle; looping stands for the routine that starts a fresh run of itself.
sr::Routine BlinkController::Blink() {
  for (;;) {
    co_await sr::WaitSeconds{frequency};
    blinkProgress = kClosed;
    blink = true;
    if (multiBlinking) {
      co_await sr::WaitSeconds{kMultiBlinkSeconds};
      blink = false;
    }
  }
}

}  // namespace spellrun
