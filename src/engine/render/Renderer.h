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

/// Draws a mesh deformed by a list of bone transforms and by blend-shape weights. Each renderer
/// deforms into its own copy of the mesh on the CPU, so it is always its own draw.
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

  /// Deforms the shared mesh by the current bones and weights into this renderer's own mesh and
  /// returns it. With bones the result is in world space, else in the object's own space.
  const Mesh& Bake();
  /// True when the last Bake produced world-space vertices (the mesh was skinned by bones).
  bool BakedInWorldSpace() const { return bakedInWorld; }

 private:
  void ApplyBlendShapes();
  void ApplyBones();

  Mesh baked;
  std::vector<Mat4> skin;  // per bone, reused between bakes
  bool bakedInWorld = false;
};

}  // namespace sr
