/*
 * Each late frame projects the pointer's world position to the screen, decides from that whether
 * the marker shows, then places and scales it. The breathing clock runs only while the marker is
 * shown.
 */
#include "ui/CastPointerMarker.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace spellrun {

void CastPointerMarker::Describe(sr::TypeBuilder<CastPointerMarker>& type) {
  type.Field("pointer", &CastPointerMarker::pointer)
      .Field("marker", &CastPointerMarker::marker)
      .Field("pulseSeconds", &CastPointerMarker::pulseSeconds)
      .Field("pulseScale", &CastPointerMarker::pulseScale);
}

void CastPointerMarker::OnLateFrame() {
  // Late, so the camera has followed the pointer this frame before the marker is placed.
  sr::RectTransform* glow = marker.Get();
  if (glow == nullptr) return;
  const sr::SceneObject* aimed = pointer.Get();
  const sr::Camera* camera = sr::Camera::Main();
  const sr::Canvas* canvas = GetComponent<sr::Canvas>();
  sr::Vec3 screen(0.0f);
  if (aimed != nullptr && camera != nullptr)
    screen = camera->WorldToScreenPoint(aimed->GetTransform().Position());
  // A point behind the camera has no positive depth; without a main camera, screen stays zero, so
  // the same test hides the marker.
  const bool shown = aimed != nullptr && aimed->ActiveInHierarchy() && screen.z > 0.0f;
  if (glow->GetObject().ActiveSelf() != shown) glow->GetObject().SetActive(shown);
  if (!shown) {
    // Each new showing starts its breath at normal size.
    elapsed = 0.0f;
    return;
  }
  elapsed += sr::Time::unscaledDeltaTime;
  const float scaleFactor = canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
  // Screen pixels become canvas units: at a scale factor of 2, pixel (400, 200) lands at (200,
  // 100).
  glow->SetAnchoredPosition(sr::Vec2(screen) / scaleFactor);
  // Runs 0 to 1 and back once per period: with 0.8 s and 0.12, the scale is 1 at 0 s, 1.12 at 0.4
  // s and 1 again at 0.8 s.
  const float breath =
      pulseSeconds > 0.0f ? 0.5f - 0.5f * std::cos(6.2831853f * elapsed / pulseSeconds) : 0.0f;
  const float scale = 1.0f + pulseScale * breath;
  glow->GetTransform().SetLocalScale(sr::Vec3(scale, scale, 1.0f));
}

}  // namespace spellrun
