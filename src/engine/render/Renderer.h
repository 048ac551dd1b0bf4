#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace sr {

template <class T>
class TypeBuilder;

/// Anything the renderer draws with materials. A renderer draws while it is enabled and its
/// object is active in the scene; disabling it hides the object without touching anything else.
class Renderer : public Behaviour {
 public:
  std::vector<MaterialRef> materials;  ///< one per sub-mesh; extras draw the last sub-mesh again

  /// The first material, or nullptr.
  MaterialRef SharedMaterial() const;
  /// Replaces the first material (adding one to an empty list); the others stay.
  void SetSharedMaterial(MaterialRef material);
  /// Every material, in sub-mesh order.
  const std::vector<MaterialRef>& SharedMaterials() const { return materials; }
  void SetSharedMaterials(std::vector<MaterialRef> list) { materials = std::move(list); }
  /// True when this renderer takes part in the frame.
  bool IsVisible() const { return IsActiveAndEnabled(); }
};

/// Draws one mesh at its object's transform.
/// Needs: nothing else on its object.
class MeshRenderer final : public Renderer {
 public:
  MeshRef mesh;  ///< a generated primitive; nothing is drawn without one

  /// Fields "mesh" and "materials".
  static void Describe(TypeBuilder<MeshRenderer>& type);
};

/// Most bones the GPU skins a mesh with (the shader's bone array); a renderer whose mesh has
/// more is skinned on the CPU instead.
inline constexpr size_t kMaxGpuBones = 48;

/// The skinning matrix of one vertex: its bones' matrices mixed by weight, leaving out bones
/// beyond the palette and renormalising the rest; identity when no bone applies. The skinning
/// shader computes the same.
Mat4 SkinMatrix(const std::vector<Mat4>& palette, const BoneWeights& weights);

/// Draws a mesh deformed by blend-shape weights and then by a list of bone transforms. The GPU
/// skins the shared mesh with this renderer's bone matrices, so each renderer is one draw per
/// material; blend shapes are mixed on the CPU into the renderer's own copy of the mesh, remade
/// only when the weights change.
/// Needs: a mesh with bone weights and bind poses for bones to have an effect.
class SkinnedMeshRenderer final : public Renderer {
 public:
  MeshRef sharedMesh;                    ///< the undeformed mesh, shared between renderers
  std::vector<Ref<Transform>> bones;     ///< by the mesh's bone indices; missing bones stay put
  std::vector<float> blendShapeWeights;  ///< per blend shape, 0 (none) .. 100 (full)

  /// Fields "mesh", "materials", "bones" and "blendShapeWeights".
  static void Describe(TypeBuilder<SkinnedMeshRenderer>& type);

  /// Sets the weight (0..100, not clamped) of blend shape `index`; out-of-range indices are
  /// ignored.
  void SetBlendShapeWeight(int index, float weight);
  /// The weight of blend shape `index`, 0 when unset or out of range.
  float GetBlendShapeWeight(int index) const;
  /// How many blend shapes the shared mesh has (0 without a mesh).
  int BlendShapeCount() const;

  /// The mesh to skin: the shared mesh while every weight is 0, else this renderer's copy of it
  /// with the blend shapes mixed in. Needs a shared mesh.
  const Mesh& ShapedMesh();
  /// Recomputes and returns the bone matrices, per bone of the mesh: bind space → the bone's
  /// world placement now (identity for a missing bone). Empty when the renderer does not skin
  /// (no bones, or a mesh without bone weights or bind poses); skinned vertices are in world
  /// space. Needs a shared mesh.
  const std::vector<Mat4>& UpdateSkin();

  /// Deforms the shared mesh by the current weights and bones on the CPU into this renderer's
  /// own mesh and returns it: what the GPU draws, for meshes with more bones than it takes. With
  /// bones the result is in world space, else in the object's own space.
  const Mesh& Bake();
  /// True when the last Bake produced world-space vertices (the mesh was skinned by bones).
  bool BakedInWorldSpace() const { return bakedInWorld; }

  /// Makes the blend-shape copy of a mesh that has shapes.
  void OnEnterScene() override;

 private:
  void PrepareShaped();

  Mesh shaped;                       // the shared mesh with the blend shapes mixed in
  MeshRef shapedFrom;                // the mesh `shaped` was made from
  std::vector<float> shapedWeights;  // the weights it was made with
  Mesh baked;
  std::vector<Mat4> skin;  // per bone, reused between frames
  bool bakedInWorld = false;
};

}  // namespace sr
