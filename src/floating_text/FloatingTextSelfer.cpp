/*
 * Plays the life of one floating text. TakeInfo sets the label and starts the FloatTheText
 * routine, which shifts the text sideways, lifts it, holds it, then grows and fades it together
 * and destroys the object. The height of the rise comes from *currentY, which each finished rise
 * steps on.
 */
#include "floating_text/FloatingTextSelfer.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/math/Random.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "floating_text/NumberUIManager.h"

namespace spellrun {

void FloatingTextSelfer::Describe(sr::TypeBuilder<FloatingTextSelfer>& type) {
  type.Field("YPosRandomLimit", &FloatingTextSelfer::YPosRandomLimit)
      .Field("XPosRandomLimit", &FloatingTextSelfer::XPosRandomLimit)
      .Field("MotionDuration", &FloatingTextSelfer::MotionDuration)
      .Field("ScalingRandomLimit", &FloatingTextSelfer::ScalingRandomLimit)
      .Field("ScalingDuration", &FloatingTextSelfer::ScalingDuration)
      .Field("FadingDuration", &FloatingTextSelfer::FadingDuration)
      .Field("StoppingDuration", &FloatingTextSelfer::StoppingDuration)
      .Field("YIncrement", &FloatingTextSelfer::YIncrement);
}

void FloatingTextSelfer::TakeInfo(const std::string& textToShow) {
  // While no NumberUIManager is held, the lookup is repeated and the rise height starts over at
  // its lower limit.
  if (AccNUIM->Get() == nullptr) {
    AccNUIM.FindAgain();
    *currentY = YPosRandomLimit.x;
  }
  myTextUI = GetComponent<sr::RichText>();
  if (sr::RichText* label = myTextUI.Get()) {
    if (const NumberUIManager* themes = AccNUIM->Get())
      label->SetSpriteSet(themes->CurrentChosenTheme);
    label->text = textToShow;
  }
  StartRoutine(FloatTheText());
}

// Moves in world space; a UI element's layout follows, or it would pull the text back.
void FloatingTextSelfer::MoveBy(sr::Vec3 delta) {
  sr::RectTransform::PlaceAt(GetObject(), GetTransform().Position() + delta);
}

sr::Routine FloatingTextSelfer::FloatTheText() {
  GetTransform().SetLocalScale(sr::Vec3(1.0f));
  // The speed is fixed at the start, so later changes to *currentY do not alter this rise. A
  // height of 100 over 0.5 seconds gives 200 units per second. A zero duration skips the loop and
  // also avoids the division.
  const float riseSpeed = MotionDuration > 0.0f ? *currentY / MotionDuration : 0.0f;
  float motionTimer = 0.0f;
  MoveBy(sr::Vec3(sr::Random::Shared().Range(XPosRandomLimit.x, XPosRandomLimit.y), 0.0f, 0.0f));
  while (motionTimer < MotionDuration) {
    const float dt = sr::Time::deltaTime;
    MoveBy(sr::Vec3(0.0f, riseSpeed * dt, 0.0f));
    motionTimer += dt;
    co_await sr::NextFrame{};
  }
  *currentY += YIncrement;
  // With limits 50 and 100 and a step of 20, the heights run 50, 70, 90 and then 50 again, since
  // 110 reaches the upper limit.
  if (*currentY >= YPosRandomLimit.y) *currentY = YPosRandomLimit.x;

  float pauseTimer = 0.0f;
  while (pauseTimer < StoppingDuration) {
    pauseTimer += sr::Time::deltaTime;
    co_await sr::NextFrame{};
  }

  // The drawn value is the total growth, not a factor: 0.5 over 2 seconds adds 0.25 per second and
  // takes the scale from 1 to about 1.5.
  const float growth = sr::Random::Shared().Range(ScalingRandomLimit.x, ScalingRandomLimit.y);
  const float growthRate = ScalingDuration > 0.0f ? growth / ScalingDuration : 0.0f;
  float growthTimer = 0.0f;
  const float fadeSpeed = FadingDuration > 0.0f ? 1.0f / FadingDuration : 0.0f;
  float fadeTimer = 0.0f;
  for (;;) {
    // Both timers must run out, so the longer of the two durations decides when the object goes.
    // The routine returns at once because nothing may touch the object after that.
    if (fadeTimer >= FadingDuration && growthTimer >= ScalingDuration) {
      GetObject().GetScene().Destroy(GetObject());
      co_return;
    }
    const float dt = sr::Time::deltaTime;
    if (growthTimer < ScalingDuration) {
      // The last phase's growth, applied: a gentle uniform scale-up at the drawn rate.
      GetTransform().SetLocalScale(GetTransform().LocalScale() + sr::Vec3(growthRate * dt));
      growthTimer += dt;
    }
    if (fadeTimer < FadingDuration) {
      // The label is fetched again every frame, as it may have gone while the routine was waiting.
      if (sr::RichText* label = myTextUI.Get()) label->color.a -= fadeSpeed * dt;
      fadeTimer += dt;
    }
    co_await sr::NextFrame{};
  }
}

}  // namespace spellrun
