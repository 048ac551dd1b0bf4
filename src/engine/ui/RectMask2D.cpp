/*
 * Computes the screen rectangle that masks cut UI to, and orders canvas layers for drawing.
 * ClipAbove climbs the parents and intersects the ScreenBounds of the enabled masks it meets; the
 * layer sort compares cameras through LayerCamera.
 */
#include "engine/ui/RectMask2D.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace sr {

ScreenClip ScreenClip::Intersect(const ScreenClip& other) const {
  // Rects that do not meet, such as 0 to 10 and 20 to 30, give min 20 and max 10: IsEmpty reports
  // that, and further intersections keep it empty.
  return ScreenClip{glm::max(min, other.min), glm::min(max, other.max)};
}

void RectMask2D::Describe(TypeBuilder<RectMask2D>&) {}

ScreenClip RectMask2D::ScreenBounds(const Camera* camera) const {
  const RectTransform* rect = GetComponent<RectTransform>();
  if (rect == nullptr) return ScreenClip{};
  const auto corners = rect->GetWorldCorners();
  // Starts inside out, so the first corner sets both ends.
  ScreenClip bounds{Vec2(1.0e30f), Vec2(-1.0e30f)};
  for (const Vec3& corner : corners) {
    const Vec2 p = RectTransformUtility::WorldToScreenPoint(camera, corner);
    bounds.min = glm::min(bounds.min, p);
    bounds.max = glm::max(bounds.max, p);
  }
  return bounds;
}

bool RectMask2D::ClipAbove(const SceneObject& object, const SceneObject* stopAt,
                           const Camera* camera, ScreenClip& clip) {
  bool any = false;
  for (const Transform* t = object.GetTransform().Parent(); t != nullptr; t = t->Parent()) {
    const SceneObject& above = t->GetObject();
    const RectMask2D* mask = above.GetComponent<RectMask2D>();
    if (mask != nullptr && mask->IsActiveAndEnabled()) {
      const ScreenClip bounds = mask->ScreenBounds(camera);
      // The first mask overwrites whatever the caller passed in; with no mask `clip` stays
      // untouched.
      clip = any ? clip.Intersect(bounds) : bounds;
      any = true;
    }
    if (&above == stopAt) break;
  }
  return any;
}

bool IsCanvasLayer(const Canvas& canvas) {
  return canvas.overrideSorting || canvas.IsRootCanvas();
}

Camera* LayerCamera(Canvas& canvas) {
  return canvas.RootCanvas().RenderCamera();
}

void SortLayersBackToFront(std::vector<Canvas*>& layers) {
  auto before = [](Canvas* a, Canvas* b) {
    const bool aOverlay = LayerCamera(*a) == nullptr;
    const bool bOverlay = LayerCamera(*b) == nullptr;
    // Just one of the two is an overlay here, and `a` goes first if that is `b`.
    if (aOverlay != bOverlay) return bOverlay;
    return a->sortOrder < b->sortOrder;
  };
  for (size_t i = 1; i < layers.size(); ++i) {
    // The comparison is strict, so equal layers stop the inner loop and are not swapped.
    for (size_t j = i; j > 0 && before(layers[j], layers[j - 1]); --j)
      std::swap(layers[j], layers[j - 1]);
  }
}

}  // namespace sr
