#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/math/Math.h"

namespace sr {

class Camera;
class Canvas;
class SceneObject;

/// An axis-aligned screen rectangle that UI drawing and hits are cut to, pixels, origin
/// bottom-left.
struct ScreenClip {
  Vec2 min{0.0f};
  Vec2 max{0.0f};

  /// False once nothing is left inside.
  bool IsEmpty() const { return !(max.x > min.x && max.y > min.y); }
  /// min <= p < max on both axes.
  bool Contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y; }
  /// The part shared with `other`.
  ScreenClip Intersect(const ScreenClip& other) const;
  friend bool operator==(const ScreenClip&, const ScreenClip&) = default;
};

/// Cuts what its object's children draw to its RectTransform, and lets the pointer hit them only
/// inside it: the viewport of a scroll view. The rect's screen bounds are the clip (exact for
/// the unrotated rects of an overlay or a camera-facing canvas). Masks nest: the cuts add up.
/// Needs a RectTransform on its object; the object's own graphics are not cut.
class RectMask2D final : public Behaviour {
 public:
  static void Describe(TypeBuilder<RectMask2D>& type);

  /// The screen bounds of this mask's rect seen through `camera` (nullptr: overlay).
  ScreenClip ScreenBounds(const Camera* camera) const;

  /// The clip of every enabled mask strictly above `object`, up to and including `stopAt`'s
  /// object (nullptr: the scene root). False when no mask cuts it.
  static bool ClipAbove(const SceneObject& object, const SceneObject* stopAt, const Camera* camera,
                        ScreenClip& clip);
};

/// Whether `canvas` draws and takes hits as a layer of its own: a root canvas, or a nested one
/// with overrideSorting.
bool IsCanvasLayer(const Canvas& canvas);
/// The camera a canvas layer is seen through: its root canvas's (nullptr: overlay).
Camera* LayerCamera(Canvas& canvas);
/// Orders canvas layers back to front: camera-space layers below overlays, then by sortOrder; a
/// stable sort, so layers that tie keep the order they came in. Takes no heap memory.
void SortLayersBackToFront(std::vector<Canvas*>& layers);

}  // namespace sr
