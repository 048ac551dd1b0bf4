/*
 * Holds the materials and meshes that renderers draw with, and deforms skinned meshes on the CPU
 * where needed. Deformation runs in two stages: ShapedMesh mixes blend shapes into a private copy,
 * then UpdateSkin's matrices move the vertices, either on the GPU or in Bake. The results live in
 * members that later calls overwrite, so returned references show the latest state and are no
 * snapshots.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"

namespace sr {

MaterialRef Renderer::SharedMaterial() const {
  return materials.empty() ? nullptr : materials.front();
}

void Renderer::SetSharedMaterial(MaterialRef material) {
  if (materials.empty()) {
    materials.push_back(std::move(material));
  } else {
    materials.front() = std::move(material);
  }
}

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& type) {
  type.Field("mesh", &MeshRenderer::mesh).Field("materials", &MeshRenderer::materials);
}

// The shared mesh is stored under "mesh", the same key MeshRenderer uses, although the member has
// another name.
void SkinnedMeshRenderer::Describe(TypeBuilder<SkinnedMeshRenderer>& type) {
  type.Field("mesh", &SkinnedMeshRenderer::sharedMesh)
      .Field("materials", &SkinnedMeshRenderer::materials)
      .Field("bones", &SkinnedMeshRenderer::bones)
      .Field("blendShapeWeights", &SkinnedMeshRenderer::blendShapeWeights);
}

// Grows the list on demand and fills gaps with 0: index 3 on an empty list gives four entries.
// Without a mesh there is no upper limit to check against, so a non-negative index is accepted.
void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
  if (index < 0) return;
  if (sharedMesh != nullptr && static_cast<size_t>(index) >= sharedMesh->blendShapes.size()) return;
  if (blendShapeWeights.size() <= static_cast<size_t>(index))
    blendShapeWeights.resize(static_cast<size_t>(index) + 1, 0.0f);
  blendShapeWeights[static_cast<size_t>(index)] = weight;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= blendShapeWeights.size()) return 0.0f;
  return blendShapeWeights[static_cast<size_t>(index)];
}

int SkinnedMeshRenderer::BlendShapeCount() const {
  return sharedMesh == nullptr ? 0 : static_cast<int>(sharedMesh->blendShapes.size());
}

// Dividing by the weight actually used keeps a vertex from being pulled towards the origin when a
// bone is left out. Weights 0.5, 0.25 and 0.25 with the last bone beyond the palette sum to 0.75,
// so the first two count 2/3 and 1/3.
Mat4 SkinMatrix(const std::vector<Mat4>& palette, const BoneWeights& weights) {
  Mat4 m(0.0f);
  float total = 0.0f;
  for (size_t k = 0; k < 4; ++k) {
    if (weights.weights[k] <= 0.0f || weights.bones[k] >= palette.size()) continue;
    m += palette[weights.bones[k]] * weights.weights[k];
    total += weights.weights[k];
  }
  return total > 0.0f ? m / total : Mat4(1.0f);
}

// Copies the parts that blend shapes leave alone. Vertices only get room here, because ShapedMesh
// fills them on each remix.
void SkinnedMeshRenderer::PrepareShaped() {
  const Mesh& source = *sharedMesh;
  shaped.name = source.name;
  shaped.indices = source.indices;
  shaped.subMeshes = source.subMeshes;
  shaped.boneWeights = source.boneWeights;
  shaped.bindPoses = source.bindPoses;
  shaped.vertices.reserve(source.vertices.size());
  shapedWeights.reserve(std::max(source.blendShapes.size(), blendShapeWeights.size()));
  shapedFrom = sharedMesh;
}

void SkinnedMeshRenderer::OnEnterScene() {
  // The copy the blend shapes are mixed into is made now, so that the first blink in play only
  // mixes.
  if (sharedMesh != nullptr && !sharedMesh->blendShapes.empty() && shapedFrom != sharedMesh)
    PrepareShaped();
}

const Mesh& SkinnedMeshRenderer::ShapedMesh() {
  const Mesh& source = *sharedMesh;
  const size_t count = std::min(blendShapeWeights.size(), source.blendShapes.size());
  bool shapes = false;
  for (size_t s = 0; s < count; ++s)
    shapes = shapes || blendShapeWeights[s] != 0.0f;
  if (!shapes) return source;
  if (shapedFrom == sharedMesh && shapedWeights == blendShapeWeights) return shaped;
  if (shapedFrom != sharedMesh) PrepareShaped();
  shapedWeights = blendShapeWeights;
  // Each remix starts from the undeformed vertices; adding to the previous mix would pile up the
  // deltas.
  shaped.vertices = source.vertices;
  for (size_t s = 0; s < count; ++s) {
    // Weights are percentages: at 50 a position delta of 0.2 moves the vertex by 0.1.
    const float weight = blendShapeWeights[s] / 100.0f;
    if (weight == 0.0f) continue;
    const BlendShape& shape = source.blendShapes[s];
    const size_t n = std::min(shape.positionDeltas.size(), shaped.vertices.size());
    for (size_t i = 0; i < n; ++i)
      shaped.vertices[i].position += shape.positionDeltas[i] * weight;
    const size_t nn = std::min(shape.normalDeltas.size(), shaped.vertices.size());
    for (size_t i = 0; i < nn; ++i)
      shaped.vertices[i].normal += shape.normalDeltas[i] * weight;
  }
  ++shaped.version;
  return shaped;
}

const std::vector<Mat4>& SkinnedMeshRenderer::UpdateSkin() {
  const Mesh& source = *sharedMesh;
  if (bones.empty() || source.boneWeights.empty() || source.bindPoses.empty()) {
    skin.clear();
    return skin;
  }
  // A bone that is missing (destroyed, or beyond the list) leaves its vertices where the bind
  // put them.
  skin.assign(source.bindPoses.size(), Mat4(1.0f));
  for (size_t b = 0; b < skin.size(); ++b) {
    const Transform* bone = b < bones.size() ? bones[b].Get() : nullptr;
    // Read from the right: the bind pose takes a vertex from mesh space into the bone's space, and
    // the bone's matrix takes it on into the world.
    if (bone != nullptr) skin[b] = bone->LocalToWorldMatrix() * source.bindPoses[b];
  }
  return skin;
}

const Mesh& SkinnedMeshRenderer::Bake() {
  if (sharedMesh == nullptr) {
    baked.vertices.clear();
    baked.indices.clear();
    ++baked.version;
    return baked;
  }
  const Mesh& source = ShapedMesh();
  if (baked.indices.size() != source.indices.size() || baked.name != source.name) {
    baked.name = source.name;
    baked.indices = source.indices;
    baked.subMeshes = source.subMeshes;
  }
  baked.vertices = source.vertices;
  const std::vector<Mat4>& palette = UpdateSkin();
  bakedInWorld = !palette.empty();
  // Without a palette the loop runs zero times and the vertices stay in the object's own space.
  const size_t n = bakedInWorld ? std::min(source.boneWeights.size(), baked.vertices.size()) : 0;
  for (size_t i = 0; i < n; ++i) {
    const Mat4 m = SkinMatrix(palette, source.boneWeights[i]);
    Vertex& v = baked.vertices[i];
    v.position = Vec3(m * Vec4(v.position, 1.0f));
    // The 0 in w keeps translation out of the normal, and normalising restores the length that
    // scaled or mixed matrices change.
    v.normal = glm::normalize(Vec3(m * Vec4(v.normal, 0.0f)));
  }
  ++baked.version;
  return baked;
}

}  // namespace sr
