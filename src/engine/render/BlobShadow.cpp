#include "engine/render/BlobShadow.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/Renderer.h"

namespace sr {
namespace {

// Just above the ground, so the floor does not hide it and it does not flicker with the floor.
constexpr float kLift = 0.02f;

}  // namespace

void BlobShadow::Describe(TypeBuilder<BlobShadow>& type) {
  type.Field("size", &BlobShadow::size)
      .Field("opacity", &BlobShadow::opacity)
      .Field("groundHeight", &BlobShadow::groundHeight)
      .Field("fadeHeight", &BlobShadow::fadeHeight);
}

void BlobShadow::OnStart() {
  caster = GetObject().GetComponentInChildren<Renderer>();
}

float BlobShadow::Place(Mat4& model) const {
  if (const Renderer* renderer = caster.Get(); renderer != nullptr && !renderer->IsVisible())
    return 0.0f;
  const Vec3 at = GetTransform().Position();
  const float height = std::max(at.y - groundHeight, 0.0f);
  const float left = fadeHeight > 0.0f ? 1.0f - height / fadeHeight : 0.0f;
  if (left <= 0.0f) return 0.0f;
  // Higher up the patch shrinks to half its size while it fades.
  const float across = size * (0.5f + 0.5f * left);
  model = glm::rotate(Mat4(1.0f), glm::radians(90.0f), kRight);  // the quad faces up
  model = glm::scale(Mat4(1.0f), Vec3(across)) * model;
  model[3] = Vec4(at.x, groundHeight + kLift, at.z, 1.0f);
  return Clamp01(opacity) * left;
}

const Material& BlobShadow::DrawMaterial() {
  static const Material shadow = [] {
    Material m;
    m.name = "blob-shadow";
    m.shading = Shading::Particle;
    return m;
  }();
  return shadow;
}

}  // namespace sr
