#pragma once

#include "engine/math/Math.h"
#include "engine/render/Camera.h"

namespace sr {

class RectTransform;

/// Conversions between the screen and UI rects. `camera` is the camera of the rect's canvas
/// (Canvas::RenderCamera()): nullptr for an overlay canvas, whose world units are screen pixels.
/// Screen points are pixels with the origin at the bottom-left corner and y up.
class RectTransformUtility {
 public:
  /// A world point on the screen: through `camera`, or (x, y) of the point itself without one.
  static Vec2 WorldToScreenPoint(const Camera* camera, Vec3 world);
  /// The ray a screen point casts into the world: the camera's ray, or without a camera a ray
  /// along +z through (x, y) that meets planes on either side of z = 0.
  static Ray ScreenPointToRay(const Camera* camera, Vec2 screen);
  /// Where the screen point's ray meets the plane of `rect` (world space). False when the ray
  /// runs parallel to the plane, or the plane lies behind the camera.
  static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vec2 screen,
                                                 const Camera* camera, Vec3& world);
  /// The same point in the local space of `rect` (origin at its pivot, canvas units), as
  /// compared with rect.Rect(). `local` is untouched when the result is false.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screen,
                                                 const Camera* camera, Vec2& local);
  /// True when the screen point falls inside rect.Rect() (lower edges in, upper edges out).
  static bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screen,
                                           const Camera* camera);
};

}  // namespace sr
