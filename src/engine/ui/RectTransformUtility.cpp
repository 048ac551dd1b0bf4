/*
 * Carries a screen point onto a UI rect in stages: the point becomes a ray, the ray is cut with
 * the rect's plane, the hit moves into local space and is tested against the rect there. A miss at
 * one stage ends the later ones. A null camera selects the overlay case, where world x and y are
 * pixels.
 */
#include "engine/ui/RectTransformUtility.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace sr {

Vec2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vec3 world) {
  if (camera == nullptr) return {world.x, world.y};
  const Vec3 screen = camera->WorldToScreenPoint(world);
  return {screen.x, screen.y};
}

Ray RectTransformUtility::ScreenPointToRay(const Camera* camera, Vec2 screen) {
  if (camera != nullptr) return camera->ScreenPointToRay(screen);
  return Ray{Vec3(screen, 0.0f), kForward};
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect,
                                                              Vec2 screen, const Camera* camera,
                                                              Vec3& world) {
  const Ray ray = ScreenPointToRay(camera, screen);
  const Transform& t = rect.GetTransform();
  const Vec3 normal = t.Forward();
  const float facing = glm::dot(ray.direction, normal);
  // A ray nearly parallel to the plane would make the division below blow up.
  if (std::fabs(facing) < 1e-6f) return false;
  // Without a camera the ray starts at z = 0, so an unrotated rect at z = -5 gives distance -5,
  // which still counts as a hit.
  const float distance = glm::dot(t.Position() - ray.origin, normal) / facing;
  // An overlay has no eye: a rect anywhere along z is in view.
  if (camera != nullptr && distance < 0.0f) return false;
  world = ray.GetPoint(distance);
  // `world` is already written here, so its value means something only when the result is true.
  return std::isfinite(world.x) && std::isfinite(world.y) && std::isfinite(world.z);
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                              Vec2 screen, const Camera* camera,
                                                              Vec2& local) {
  Vec3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, screen, camera, world)) return false;
  const Vec3 point = rect.GetTransform().InverseTransformPoint(world);
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return false;
  local = Vec2(point.x, point.y);
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screen,
                                                        const Camera* camera) {
  Vec2 local;
  return ScreenPointToLocalPointInRectangle(rect, screen, camera, local) &&
         rect.Rect().Contains(local);
}

}  // namespace sr
