#include "engine/ui/UiMesh.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransformUtility.h"

namespace sr {

void UiDrawList::Clear() {
  vertices.clear();
  indices.clear();
  batches.clear();
  canvases.clear();
}

int UiBatch::SlotOf(const std::shared_ptr<const UiTexture>& texture) {
  for (size_t i = 0; i < textureCount; ++i) {
    if (textures[i] == texture) return static_cast<int>(i);
  }
  if (textureCount == kUiBatchTextures) return -1;
  textures[textureCount] = texture;
  return static_cast<int>(textureCount++);
}

UiMeshBuilder::UiMeshBuilder(UiDrawList& target, const Transform& element, const Camera* cam)
    : list(target), transform(element), camera(cam) {}

Vec2 UiMeshBuilder::ToScreen(Vec2 local) const {
  return RectTransformUtility::WorldToScreenPoint(camera,
                                                  transform.TransformPoint(Vec3(local, 0.0f)));
}

void UiMeshBuilder::AddQuad(const UiRect& rect, Vec2 uvMin, Vec2 uvMax, Color color,
                            const std::shared_ptr<const UiTexture>& texture, float cornerRadius,
                            float feather) {
  if (rect.size.x <= 0.0f || rect.size.y <= 0.0f || color.a <= 0.0f || texture == nullptr) return;
  int slot = list.batches.empty() ? -1 : list.batches.back().SlotOf(texture);
  if (slot < 0) {
    UiBatch& batch = list.batches.emplace_back();
    batch.firstIndex = static_cast<uint32_t>(list.indices.size());
    slot = batch.SlotOf(texture);
  }
  const Vec2 half = rect.size * 0.5f;
  const float radius = std::clamp(cornerRadius, 0.0f, std::min(half.x, half.y));
  const auto base = static_cast<uint32_t>(list.vertices.size());
  // Bottom-left, top-left, top-right, bottom-right; texture rows run top first.
  const Vec2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (const Vec2& c : corners) {
    UiVertex v;
    const Vec2 local = rect.min + c * rect.size;
    v.position = ToScreen(local);
    v.uv = Vec2(glm::mix(uvMin.x, uvMax.x, c.x), glm::mix(uvMax.y, uvMin.y, c.y));
    v.color = color;
    v.local = (c - 0.5f) * rect.size;
    v.halfSize = half;
    v.radius = radius;
    v.feather = feather;
    v.texture = static_cast<float>(slot);
    list.vertices.push_back(v);
  }
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
    list.indices.push_back(base + i);
  list.batches.back().indexCount += 6;
}

namespace {

template <class CanvasPtr>
void CollectRoots(const SceneObject& object, std::vector<CanvasPtr>& out) {
  if (!object.ActiveInHierarchy()) return;
  if (Canvas* canvas = object.GetComponent<Canvas>()) {
    if (canvas->IsActiveAndEnabled()) out.push_back(canvas);
    return;
  }
  for (const Transform* child : object.GetTransform().Children())
    CollectRoots(child->GetObject(), out);
}

void DrawBelow(const SceneObject& object, const Camera* camera, UiDrawList& list) {
  if (!object.ActiveInHierarchy()) return;
  for (const auto& component : object.Components()) {
    if (!component->IsBehaviour()) continue;
    const auto& behaviour = static_cast<const Behaviour&>(*component);
    const auto* drawable = dynamic_cast<const IUiDrawable*>(&behaviour);
    if (drawable == nullptr || !behaviour.IsActiveAndEnabled()) continue;
    UiMeshBuilder builder(list, object.GetTransform(), camera);
    drawable->PopulateMesh(builder);
  }
  for (const Transform* child : object.GetTransform().Children())
    DrawBelow(child->GetObject(), camera, list);
}

bool DrawsBefore(const Canvas* a, const Canvas* b) {
  const bool aOverlay = a->RenderCamera() == nullptr;
  const bool bOverlay = b->RenderCamera() == nullptr;
  if (aOverlay != bOverlay) return bOverlay;
  return a->sortOrder < b->sortOrder;
}

// Root canvases in draw order, into `out`. An insertion sort: stable, and unlike
// std::stable_sort it takes no buffer from the heap; a scene has a handful of canvases.
template <class CanvasPtr>
void CollectInDrawOrder(Scene& scene, std::vector<CanvasPtr>& out) {
  out.clear();
  for (const SceneObject* root : scene.Roots()) {
    if (root != nullptr) CollectRoots(*root, out);
  }
  for (size_t i = 1; i < out.size(); ++i) {
    for (size_t j = i; j > 0 && DrawsBefore(out[j], out[j - 1]); --j)
      std::swap(out[j], out[j - 1]);
  }
}

}  // namespace

std::vector<Canvas*> CanvasesInDrawOrder(Scene& scene) {
  std::vector<Canvas*> canvases;
  CollectInDrawOrder(scene, canvases);
  return canvases;
}

void BuildUiDrawList(Scene& scene, UiDrawList& list) {
  list.Clear();
  CollectInDrawOrder(scene, list.canvases);
  for (const Canvas* canvas : list.canvases)
    DrawBelow(canvas->GetObject(), canvas->RenderCamera(), list);
}

}  // namespace sr
