#pragma once

// The perspective camera's logic: view and projection, and conversions between the world and the
// screen. The renderer draws with it; the UI converts through it.

#include "engine/core/Behaviour.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/math/Math.h"

namespace sr {

/// A half-line in the world.
struct Ray {
  Vec3 origin{0.0f};                 ///< where it starts, world units
  Vec3 direction{0.0f, 0.0f, 1.0f};  ///< unit length

  /// The point `distance` world units along the ray.
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// A perspective camera looking along its object's +z, with its +y up. It draws to the whole
/// screen, so its aspect is always Screen::width / Screen::height. Screen points are pixels with
/// the origin at the bottom-left corner and y up.
class Camera final : public Behaviour {
 public:
  static constexpr const char* kMainCameraTag = "MainCamera";  ///< the tag Main() looks for

  float fieldOfView = 60.0f;     ///< full vertical field of view, degrees
  float nearClipPlane = 0.3f;    ///< distance of the near plane, world units (> 0)
  float farClipPlane = 1000.0f;  ///< distance of the far plane, world units (> near)

  static void Describe(TypeBuilder<Camera>& type);

  /// The first camera on an active object tagged "MainCamera", or nullptr. Found on first use
  /// and kept (for the app run) until that camera is destroyed or its object is deactivated.
  static Camera* Main();

  /// Screen::width / Screen::height; 1 for an empty screen.
  float Aspect() const;
  /// World to view space (left-handed: +x right, +y up, +z into the picture). Scale is ignored.
  Mat4 ViewMatrix() const;
  /// View to clip space, OpenGL depth range.
  Mat4 ProjectionMatrix() const;

  /// Where a world point lands on the screen: x, y in pixels (bottom-left origin), z its depth
  /// in world units in front of the camera (negative behind it).
  Vec3 WorldToScreenPoint(Vec3 world) const;
  /// The world point at pixel (x, y) and `screen.z` world units in front of the camera: the
  /// inverse of WorldToScreenPoint.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  /// The ray from the near plane through pixel `screen`, pointing away from the camera.
  Ray ScreenPointToRay(Vec2 screen) const;
};

}  // namespace sr
