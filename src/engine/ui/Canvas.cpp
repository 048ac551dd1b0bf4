/*
 * Sizes and places a canvas so that its layout units map to screen pixels. ScaleFactor() gives
 * pixels per unit, from a fixed value or from the screen's ratio to a reference size. PlaceRoot()
 * applies it to the transform of a root canvas, either in pixel space or on a plane before a
 * camera. UpdateLayout() places the root first, then has the rect lay out the tree.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Screen.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace sr {
namespace {

Vec2 ScreenSize() {
  return {static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
}

// Sets a transform only where it differs, so that its change flag is not raised every frame.
void Place(Transform& t, Vec3 position, Quat rotation, Vec3 scale) {
  if (t.Position() != position || t.Rotation() != rotation)
    t.SetPositionAndRotation(position, rotation);
  if (t.LocalScale() != scale) t.SetLocalScale(scale);
}

}  // namespace

void Canvas::Describe(TypeBuilder<Canvas>& type) {
  type.Field("renderMode", &Canvas::renderMode)
      .Field("worldCamera", &Canvas::worldCamera)
      .Field("planeDistance", &Canvas::planeDistance)
      .Field("sortOrder", &Canvas::sortOrder)
      .Field("overrideSorting", &Canvas::overrideSorting)
      .Field("scaleMode", &Canvas::scaleMode)
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("screenMatchMode", &Canvas::screenMatchMode)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("scaleFactor", &Canvas::scaleFactor);
}

void Canvas::OnCreate() {
  // The rect on this object may have laid the tree out already, if it was created first.
  PlaceRoot();
  if (RectTransform* rect = GetComponent<RectTransform>()) rect->EnsureLaidOut();
}

void Canvas::OnEnable() {
  // `enabled` is dereferenced unchecked, so the list must exist by now; it holds plain pointers,
  // which OnDisable() takes out again.
  enabled->push_back(this);
}

void Canvas::OnDisable() {
  std::erase(*enabled, this);
}

float Canvas::ScaleFactor() const {
  float result = scaleFactor;
  if (scaleMode == ScaleMode::ScaleWithScreenSize) {
    const Vec2 ratio = ScreenSize() / referenceResolution;
    if (screenMatchMode == ScreenMatchMode::Expand) {
      // The smaller ratio keeps the canvas at least as large as the reference on both axes:
      // 1600x600 against 800x600 gives min(2, 1) = 1.
      result = std::min(ratio.x, ratio.y);
    } else {
      const float match = Clamp01(matchWidthOrHeight);
      // Blends in log space so that doubling and halving cancel: ratios 2 and 0.5 with match 0.5
      // give exp2(0.5 - 0.5) = 1, where a plain average gives 1.25.
      result = std::exp2((1.0f - match) * std::log2(ratio.x) + match * std::log2(ratio.y));
    }
  }
  // A zero screen or reference size can yield 0, infinity or NaN; falling back to 1 keeps the
  // division in CanvasSize() valid.
  return std::isfinite(result) && result > 0.0f ? result : 1.0f;
}

void Canvas::SetScaleFactor(float pixelsPerUnit) {
  // The negated comparison also refuses NaN, which `<= 0` would let through.
  if (!(pixelsPerUnit > 0.0f) || !std::isfinite(pixelsPerUnit)) {
    Log::Warning("Canvas '", GetObject().Name(), "': scale factor ", pixelsPerUnit,
                 " refused, it must be above 0");
    return;
  }
  // ScaleFactor() ignores the stored value in ScaleWithScreenSize mode, so the mode must change
  // too.
  scaleMode = ScaleMode::ConstantPixelSize;
  scaleFactor = pixelsPerUnit;
  UpdateLayout();
}

Camera* Canvas::RenderCamera() const {
  // Null also when CameraSpace has no camera set; PlaceRoot() then places the canvas as an
  // overlay.
  return renderMode == RenderMode::CameraSpace ? worldCamera.Get() : nullptr;
}

bool Canvas::IsRootCanvas() const {
  for (const Transform* t = GetTransform().Parent(); t != nullptr; t = t->Parent()) {
    if (t->GetObject().GetComponent<Canvas>() != nullptr) return false;
  }
  return true;
}

Canvas& Canvas::RootCanvas() {
  Canvas* root = this;
  for (const Transform* t = GetTransform().Parent(); t != nullptr; t = t->Parent()) {
    // No early exit: the last canvas met on the way up is the topmost.
    if (Canvas* above = t->GetObject().GetComponent<Canvas>()) root = above;
  }
  return *root;
}

Vec2 Canvas::CanvasSize() const {
  return ScreenSize() / ScaleFactor();
}

void Canvas::UpdateLayout() {
  PlaceRoot();
  if (RectTransform* rect = GetComponent<RectTransform>()) rect->ApplyLayout();
}

void Canvas::PlaceRoot() {
  // A nested canvas keeps the transform it has; only the root carries the scale.
  if (!IsRootCanvas()) return;
  const RectTransform* rect = GetComponent<RectTransform>();
  const Vec2 pivot = rect != nullptr ? rect->Pivot() : Vec2(0.5f);
  if (const Camera* camera = RenderCamera()) {
    PlaceInFrontOf(*camera, pivot, ScaleFactor());
  } else {
    PlaceOverlay(pivot, ScaleFactor());
  }
}

void Canvas::PlaceOverlay(Vec2 pivot, float scale) {
  // World units are pixels: the root rect's pivot lands on its share of the screen.
  Place(GetTransform(), Vec3(pivot * ScreenSize(), 0.0f), glm::identity<Quat>(), Vec3(scale));
}

void Canvas::PlaceInFrontOf(const Camera& camera, Vec2 pivot, float scale) {
  // One canvas unit must cover `scale` pixels at the plane's distance, as on an overlay.
  const float distance = planeDistance;
  // World height visible at that distance: 90 degrees at distance 10 gives 20. With scale 2 on a
  // screen 1000 pixels high, one unit is 20 * 2 / 1000 = 0.04 world units, or 2 pixels.
  const float viewHeight = 2.0f * distance * std::tan(glm::radians(camera.fieldOfView) * 0.5f);
  const float height = Screen::height > 0 ? static_cast<float>(Screen::height) : 1.0f;
  const float worldPerUnit = viewHeight * scale / height;
  const Vec3 position = camera.ScreenToWorldPoint(Vec3(pivot * ScreenSize(), distance));
  Place(GetTransform(), position, camera.GetTransform().Rotation(), Vec3(worldPerUnit));
}

}  // namespace sr
