/*
 * Turns the scene's active canvases into one flat list of vertices, indices and batches for a
 * renderer. BuildUiDrawList collects the canvas layers, sorts them back to front and walks each
 * layer's objects depth first. Each enabled drawable writes its quads through a UiMeshBuilder,
 * which appends to the shared list, so the order of calls is the drawing order. Masks narrow the
 * clip on the way down, and a change of clip starts a new batch.
 */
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

// Textures match by pointer, not by content. With eight slots taken, a ninth texture gets -1 and
// leaves the batch unchanged, while one already present still gets its old slot.
int UiBatch::SlotOf(const std::shared_ptr<const UiTexture>& texture) {
  for (size_t i = 0; i < textureCount; ++i) {
    if (textures[i] == texture) return static_cast<int>(i);
  }
  if (textureCount == kUiBatchTextures) return -1;
  textures[textureCount] = texture;
  return static_cast<int>(textureCount++);
}

UiMeshBuilder::UiMeshBuilder(UiDrawList& target, const Transform& element, const Camera* cam,
                             const ScreenClip* cut)
    : list(target), transform(element), camera(cam), clip(cut) {}

Vec2 UiMeshBuilder::ToScreen(Vec2 local) const {
  return RectTransformUtility::WorldToScreenPoint(camera,
                                                  transform.TransformPoint(Vec3(local, 0.0f)));
}

void UiMeshBuilder::AddQuad(const UiRect& rect, Vec2 uvMin, Vec2 uvMax, Color color,
                            const std::shared_ptr<const UiTexture>& texture, float cornerRadius,
                            float feather) {
  if (rect.size.x <= 0.0f || rect.size.y <= 0.0f || color.a <= 0.0f || texture == nullptr) return;
  const Vec2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  Vec2 screen[4];
  for (int i = 0; i < 4; ++i)
    screen[i] = ToScreen(rect.min + corners[i] * rect.size);
  // The corners may be rotated, so the test uses the box around them. It comes before any batch is
  // opened, so a dropped quad leaves no empty batch. A quad whose box only touches on the clip is
  // kept whole here, and the batch carries the clip.
  if (clip != nullptr) {
    ScreenClip bounds{screen[0], screen[0]};
    for (const Vec2& p : screen) {
      bounds.min = glm::min(bounds.min, p);
      bounds.max = glm::max(bounds.max, p);
    }
    if (bounds.Intersect(*clip).IsEmpty()) return;
  }
  // Clips compare by value, so quads under two different masks with equal rectangles can still
  // share a batch.
  auto sameClip = [&](const UiBatch& batch) {
    return clip == nullptr ? !batch.clipped : batch.clipped && batch.clip == *clip;
  };
  int slot = -1;
  // Only the last batch may grow: adding to an earlier one would draw this quad beneath quads
  // added before it.
  if (!list.batches.empty() && sameClip(list.batches.back()))
    slot = list.batches.back().SlotOf(texture);
  // Reached when there is no batch yet, the clip differs or the slots are full. The new batch is
  // empty, so its first texture takes slot 0.
  if (slot < 0) {
    UiBatch& batch = list.batches.emplace_back();
    batch.firstIndex = static_cast<uint32_t>(list.indices.size());
    batch.clipped = clip != nullptr;
    if (clip != nullptr) batch.clip = *clip;
    slot = batch.SlotOf(texture);
  }
  const Vec2 half = rect.size * 0.5f;
  // A 100 by 40 rect asked for a radius of 30 gets 20, half its shorter side.
  const float radius = std::clamp(cornerRadius, 0.0f, std::min(half.x, half.y));
  const auto base = static_cast<uint32_t>(list.vertices.size());
  // Bottom-left, top-left, top-right, bottom-right; texture rows run top first.
  for (int i = 0; i < 4; ++i) {
    const Vec2 c = corners[i];
    UiVertex v;
    v.position = screen[i];
    // The v coordinate is flipped: the bottom corners (c.y = 0) take uvMax.y.
    v.uv = Vec2(glm::mix(uvMin.x, uvMax.x, c.x), glm::mix(uvMax.y, uvMin.y, c.y));
    v.color = color;
    // For a 100 by 40 rect the bottom-left corner gets (-50, -20) and the top-right (50, 20).
    v.local = (c - 0.5f) * rect.size;
    v.halfSize = half;
    v.radius = radius;
    v.feather = feather;
    v.texture = static_cast<float>(slot);
    list.vertices.push_back(v);
  }
  // Two triangles share the bottom-left to top-right diagonal. Indices count from the start of the
  // whole vertex list, not from the batch.
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
    list.indices.push_back(base + i);
  list.batches.back().indexCount += 6;
}

namespace {

// The canvas layers at or below `object`, in hierarchy order.
void CollectLayers(const SceneObject& object, std::vector<Canvas*>& out) {
  // An inactive object hides its whole subtree, whereas a disabled canvas is merely left out and
  // its children are still searched.
  if (!object.ActiveInHierarchy()) return;
  if (Canvas* canvas = object.GetComponent<Canvas>()) {
    if (canvas->IsActiveAndEnabled() && IsCanvasLayer(*canvas)) out.push_back(canvas);
  }
  for (const Transform* child : object.GetTransform().Children())
    CollectLayers(child->GetObject(), out);
}

// Whether `object` starts a layer of its own below the one being drawn.
bool StartsNestedLayer(const SceneObject& object) {
  const Canvas* canvas = object.GetComponent<Canvas>();
  return canvas != nullptr && canvas->IsActiveAndEnabled() && canvas->overrideSorting;
}

void DrawBelow(const SceneObject& object, const Camera* camera, const ScreenClip* clip,
               UiDrawList& list) {
  if (!object.ActiveInHierarchy()) return;
  for (const auto& component : object.Components()) {
    if (!component->IsBehaviour()) continue;
    const auto& behaviour = static_cast<const Behaviour&>(*component);
    const IUiDrawable* drawable = SceneObject::As<IUiDrawable>(*component);
    if (drawable == nullptr || !behaviour.IsActiveAndEnabled()) continue;
    UiMeshBuilder builder(list, object.GetTransform(), camera, clip);
    drawable->PopulateMesh(builder);
  }
  // The children are cut by this object's mask too.
  ScreenClip inner;
  const ScreenClip* childClip = clip;
  const RectMask2D* mask = object.GetComponent<RectMask2D>();
  if (mask != nullptr && mask->IsActiveAndEnabled()) {
    // The mask's own drawables were added above with the outer clip; only children get the
    // narrower one. Spans of 0 to 100 and 60 to 200 leave 60 to 100. `inner` lives outside this
    // block because childClip points to it during the loop below.
    const ScreenClip bounds = mask->ScreenBounds(camera);
    inner = clip != nullptr ? clip->Intersect(bounds) : bounds;
    childClip = &inner;
  }
  for (const Transform* child : object.GetTransform().Children()) {
    // This child is a layer in the sorted list already, so going into it here would draw it twice.
    if (StartsNestedLayer(child->GetObject())) continue;
    DrawBelow(child->GetObject(), camera, childClip, list);
  }
}

// Canvas layers in draw order, into `out`.
void CollectInDrawOrder(Scene& scene, std::vector<Canvas*>& out) {
  out.clear();
  for (const SceneObject* root : scene.Roots()) {
    if (root != nullptr) CollectLayers(*root, out);
  }
  SortLayersBackToFront(out);
}

}  // namespace

std::vector<Canvas*> CanvasesInDrawOrder(Scene& scene) {
  std::vector<Canvas*> canvases;
  CollectInDrawOrder(scene, canvases);
  return canvases;
}

namespace {

void ListTexturesBelow(const SceneObject& object,
                       std::vector<std::shared_ptr<const UiTexture>>& out) {
  for (const auto& component : object.Components()) {
    if (const auto* drawable = dynamic_cast<const IUiDrawable*>(component.get()))
      drawable->ListTextures(out);
  }
  for (const Transform* child : object.GetTransform().Children())
    ListTexturesBelow(child->GetObject(), out);
}

}  // namespace

void ListUiTextures(const Scene& scene, std::vector<std::shared_ptr<const UiTexture>>& out) {
  for (const SceneObject* root : scene.Roots()) {
    if (root != nullptr) ListTexturesBelow(*root, out);
  }
}

void BuildUiDrawList(Scene& scene, UiDrawList& list) {
  list.Clear();
  CollectInDrawOrder(scene, list.canvases);
  for (Canvas* canvas : list.canvases) {
    const Camera* camera = LayerCamera(*canvas);
    ScreenClip clip;
    // A nested layer is not reached through its parents' walk, so the masks above it have to be
    // gathered here.
    const bool clipped = RectMask2D::ClipAbove(canvas->GetObject(), nullptr, camera, clip);
    DrawBelow(canvas->GetObject(), camera, clipped ? &clip : nullptr, list);
  }
}

}  // namespace sr
