/*
 * Finds the light, fog and sky of a scene through one shared search, and computes the sky's colour
 * along a direction. No result is cached here, so each Find walks the scene again.
 */
#include "engine/render/Light.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/data/TypeRegistry.h"

namespace sr {

namespace {

template <class T>
T* FindEnabled(const Scene& scene) {
  T* found = nullptr;
  for (const SceneObject* root : scene.Roots()) {
    // The break below leaves only the inner loop; this test skips the remaining roots once
    // something is found.
    if (root == nullptr || found != nullptr) continue;
    std::vector<T*> all;
    root->GetComponentsInChildren<T>(all);
    for (T* candidate : all) {
      if (candidate->IsActiveAndEnabled()) {
        found = candidate;
        break;
      }
    }
  }
  return found;
}

}  // namespace

void Light::Describe(TypeBuilder<Light>& type) {
  type.Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("ambient", &Light::ambient);
}

Light* Light::Find(const Scene& scene) {
  return FindEnabled<Light>(scene);
}

void Fog::Describe(TypeBuilder<Fog>& type) {
  type.Field("color", &Fog::color).Field("start", &Fog::start).Field("end", &Fog::end);
}

Fog* Fog::Find(const Scene& scene) {
  return FindEnabled<Fog>(scene);
}

void Sky::Describe(TypeBuilder<Sky>& type) {
  type.Field("zenith", &Sky::zenith)
      .Field("horizon", &Sky::horizon)
      .Field("falloff", &Sky::falloff);
}

Sky* Sky::Find(const Scene& scene) {
  return FindEnabled<Sky>(scene);
}

Color Sky::ColorAlong(Vec3 direction) const {
  const float length = glm::length(direction);
  const float up = length > 0.0f ? std::max(direction.y / length, 0.0f) : 0.0f;
  // With falloff 0.5, an upward share of 0.25 gives 0.5, halfway to zenith. The floor keeps the
  // exponent above 0, where pow(0, 0) = 1 would turn the horizon into zenith.
  return Lerp(horizon, zenith, std::pow(up, std::max(falloff, 0.01f)));
}

}  // namespace sr
