/*
 * Builds a camera's view and projection matrices and converts points between the world and the
 * screen. World to screen goes through both matrices; the way back uses the camera's axes and also
 * yields the rays. The main camera is searched for by tag in the current scene and cached.
 */
#include "engine/render/Camera.h"

#include <cmath>
#include <vector>

#include "engine/core/RunStatic.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/data/TypeRegistry.h"

namespace sr {
namespace {

// Kept for the app run: a lookup by tag walks the whole scene, and Main() is called every frame.
RunStatic<Ref<Camera>> mainCamera;

Camera* FindMainCamera() {
  if (!Scene::HasCurrent()) return nullptr;
  std::vector<SceneObject*> tagged;
  Scene::Current().FindAllWithTag(Camera::kMainCameraTag, tagged);
  // The tag belongs to the object, which may carry no camera or only disabled ones; the search
  // then moves on to the next tagged object.
  for (SceneObject* object : tagged) {
    std::vector<Camera*> cameras;
    object->GetComponents(cameras);
    for (Camera* camera : cameras) {
      if (camera->IsActiveAndEnabled()) return camera;
    }
  }
  return nullptr;
}

}  // namespace

void Camera::Describe(TypeBuilder<Camera>& type) {
  type.Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane);
}

Camera* Camera::Main() {
  Camera* cached = mainCamera->Get();
  // A miss is stored as null, so while no enabled camera is tagged, each call walks the scene
  // again.
  if (cached == nullptr || !cached->IsActiveAndEnabled()) {
    cached = FindMainCamera();
    *mainCamera = Ref<Camera>(cached);
  }
  return cached;
}

float Camera::Aspect() const {
  if (Screen::width <= 0 || Screen::height <= 0) return 1.0f;
  return static_cast<float>(Screen::width) / static_cast<float>(Screen::height);
}

Mat4 Camera::ViewMatrix() const {
  const Transform& t = GetTransform();
  const Vec3 eye = t.Position();
  return LookAtLH(eye, eye + t.Forward(), t.Up());
}

Mat4 Camera::ProjectionMatrix() const {
  return PerspectiveLH(fieldOfView, Aspect(), nearClipPlane, farClipPlane);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const Vec3 viewport = WorldToViewport(ProjectionMatrix() * ViewMatrix(), world);
  return {viewport.x * static_cast<float>(Screen::width),
          viewport.y * static_cast<float>(Screen::height), viewport.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  // Built from the camera's axes instead of the inverse of projection * view, so that the depth
  // comes back exactly and the result does not depend on the clip planes.
  const float width = Screen::width > 0 ? static_cast<float>(Screen::width) : 1.0f;
  const float height = Screen::height > 0 ? static_cast<float>(Screen::height) : 1.0f;
  const float ndcX = screen.x / width * 2.0f - 1.0f;
  const float ndcY = screen.y / height * 2.0f - 1.0f;
  // Half the visible height at this depth: with a 60 degree field of view and depth 10, tan(30°) *
  // 10 is about 5.77, so the top edge (ndcY = 1) lies 5.77 units above the view axis.
  const float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f) * screen.z;
  const Vec3 view(ndcX * halfHeight * Aspect(), ndcY * halfHeight, screen.z);
  const Transform& t = GetTransform();
  return t.Position() + t.Right() * view.x + t.Up() * view.y + t.Forward() * view.z;
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
  // Both points project to the same pixel, one unit of depth apart, so their difference runs along
  // the ray.
  const Vec3 nearPoint = ScreenToWorldPoint(Vec3(screen, nearClipPlane));
  const Vec3 farPoint = ScreenToWorldPoint(Vec3(screen, nearClipPlane + 1.0f));
  return Ray{nearPoint, glm::normalize(farPoint - nearPoint)};
}

}  // namespace sr
