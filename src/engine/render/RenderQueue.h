#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleTypes.h"
#include "engine/render/SkinnedMeshMerger.h"

namespace sr {

class Scene;
class SceneObject;
class Material;
class SkinnedMeshRenderer;
class Light;
class Fog;
class Sky;
struct PostProcessProfile;

/// Where the scene is seen from: what the batcher needs of a camera.
struct RenderView {
  Mat4 view{1.0f};                        ///< world → view
  Mat4 projection{1.0f};                  ///< view → clip
  Vec3 position{0.0f};                    ///< camera, world
  Quat rotation = glm::identity<Quat>();  ///< camera, world; billboards copy it
};

/// What one instance of a draw varies: its placement, and its material's colour (times the
/// renderer's tint) and emission, so that materials differing only in those share a draw.
struct InstanceData {
  Mat4 model{1.0f};
  Vec4 color{1.0f};     ///< material colour × tint, alpha included
  Vec4 emission{0.0f};  ///< material emission in rgb; w: a particle sprite's atlas cell
};

/// One instanced draw: a sub-mesh of one mesh, for a run of instances whose materials agree on
/// everything but colour and emission (shading, texture, transparency).
struct DrawBatch {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;  ///< the first of the draw's materials met: its shading,
                                       ///< texture and blending (colours come per instance)
  SubMesh subMesh;
  uint32_t firstInstance = 0;  ///< into RenderQueue::Instances()
  uint32_t instanceCount = 0;
  /// A skinned renderer's bone matrices (its one instance is then in world space), or nullptr.
  const std::vector<Mat4>* bones = nullptr;
};

/// What a frame costs the GPU, counted the way a backend issues it.
struct RenderStats {
  int drawCalls = 0;     ///< instanced draws of the scene (a backend adds its own passes)
  int stateChanges = 0;  ///< shader, material and mesh bindings between consecutive draws
  int instances = 0;     ///< objects, sub-meshes and particles drawn
};

/// Turns the scene into draw batches: every visible renderer, skinned renderer and particle
/// becomes an instance, and instances with the same mesh and sub-mesh whose materials differ
/// at most in colour and emission share one draw. Particles and shadows of every sprite share
/// the atlas's first quad, each instance naming its sprite's cell. Skinned renderers that move
/// with one bone list draw as one mesh (see SkinnedMeshMerger), a draw of its own carrying the
/// bone matrices. Opaque draws come first, sorted by shading,
/// then material kind, then mesh, so consecutive draws change as little state as possible;
/// transparent ones follow in the same order. Reuses its storage from frame to frame, so a
/// steady frame allocates nothing.
class RenderQueue {
 public:
  /// Collects the active scene as seen from `view`.
  void Build(Scene& scene, const RenderView& view);
  /// The most one frame of a scene could draw.
  struct Capacity {
    size_t instances = 0;  ///< each renderer's materials, particle systems' most alive, shadows
    size_t meshes = 0;     ///< distinct meshes, with the copies skinned renderers draw from
  };
  /// Takes room for the most that `scene` could draw in one frame, counting every object in it,
  /// active or not, so a frame that first shows more than any before (a row of effects bursting
  /// at once) fills kept storage.
  Capacity Reserve(Scene& scene);

  const std::vector<DrawBatch>& Batches() const { return batches; }
  const std::vector<InstanceData>& Instances() const { return instances; }
  RenderStats Stats() const { return stats; }

  /// The first enabled light, fog, sky and post-processing profile met, or nullptr.
  const Light* MainLight() const { return light; }
  const Fog* SceneFog() const { return fog; }
  const Sky* SceneSky() const { return sky; }
  const PostProcessProfile* Profile() const { return profile; }

  /// The shading, material and mesh switches needed to draw `batches` in order.
  static int CountStateChanges(const std::vector<DrawBatch>& batches);

 private:
  struct Item {
    uint64_t key = 0;
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    SubMesh subMesh;
    InstanceData instance;
    const std::vector<Mat4>* bones = nullptr;
  };
  void Visit(SceneObject& object, const RenderView& view);
  void Add(const Mesh& mesh, size_t subMeshIndex, const Material& material, const Mat4& model,
           Vec4 color, const std::vector<Mat4>* bones = nullptr);
  /// `rank` orders the instance within its draw (before scene order), as a sub-mesh index.
  void Push(const Mesh& mesh, SubMesh subMesh, size_t rank, const Material& material,
            const InstanceData& instance, const std::vector<Mat4>* bones);
  void AddSprite(ParticleSprite sprite, const Material& material, const Mat4& model, Vec4 color);
  void AddSkinned(SceneObject& object, SkinnedMeshRenderer& renderer);

  // First-seen ranks of materials and meshes, for a sort order that repeats run to run. Open
  // addressing over storage kept from frame to frame, emptied by moving to a new frame stamp,
  // so a steady frame ranks without allocating.
  struct RankSlot {
    const void* thing = nullptr;
    uint32_t rank = 0;
    uint32_t kind = 0;   // materials: the index of their kind in `kinds`
    uint32_t stamp = 0;  // the frame the slot was filled in; older slots count as empty
  };
  void ClearRanks();
  void GrowRanks(size_t atLeast);
  RankSlot& RankOf(const void* thing, bool& added);
  /// The index in `kinds` of the first material met this frame that draws like `material`.
  uint32_t KindOf(const Material& material);

  std::vector<Item> items;
  std::vector<std::pair<uint64_t, uint32_t>> order;  // (key, item index)
  std::vector<DrawBatch> batches;
  std::vector<InstanceData> instances;
  std::vector<RankSlot> ranks;         // a power of two long, at most half full
  std::vector<const Material*> kinds;  // one material of each kind met this frame
  SkinnedMeshMerger skins;
  uint32_t rankStamp = 0;
  uint32_t rankCount = 0;
  RenderStats stats;
  const Light* light = nullptr;
  const Fog* fog = nullptr;
  const Sky* sky = nullptr;
  const PostProcessProfile* profile = nullptr;
};

}  // namespace sr
