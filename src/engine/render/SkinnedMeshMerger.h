#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace sr {

class SkinnedMeshRenderer;

/// Draws skinned renderers that move with one bone list as one: the opaque sub-meshes of every
/// renderer with the same bones and bind poses (a body and the clothes worn on it) whose
/// materials draw alike become one group, drawn as one mesh with one bone palette. Each piece's
/// material colour and emission are baked into the group's vertices. A group's mesh is kept
/// from frame to frame and rewritten only where its pieces, their meshes (a new blend-shape mix)
/// or their materials' colours changed, so a steady frame allocates nothing.
class SkinnedMeshMerger {
 public:
  /// What one group draws this frame.
  struct Draw {
    const Mesh* mesh = nullptr;
    size_t subMesh = 0;
    const Material* material = nullptr;  ///< the first piece's: the group's shading and texture
    /// True for a merged mesh, whose vertices carry the colours and emission; false for a group
    /// of one piece, drawn from its own mesh with its material's colours.
    bool baked = false;
    const std::vector<Mat4>* bones = nullptr;  ///< the group's palette, bind space → world
  };

  /// True when `renderer` has a shared mesh that the GPU skins with its bones: what merging
  /// needs (rigid and CPU-skinned renderers are drawn on their own).
  static bool CanMerge(const SkinnedMeshRenderer& renderer);

  /// Starts a frame: forgets the pieces offered for the last one.
  void Begin();
  /// Adds sub-mesh `subMesh` of `renderer` drawn with `material`, which must be opaque.
  /// `renderer` must pass CanMerge and live until Finish.
  void Offer(SkinnedMeshRenderer& renderer, size_t subMesh, const Material& material);
  /// Brings every group offered this frame up to date; one draw per group, in the order the
  /// groups were first offered to.
  const std::vector<Draw>& Finish();

 private:
  struct Piece {
    SkinnedMeshRenderer* renderer = nullptr;  // this frame only
    const Material* material = nullptr;       // this frame only
    Handle owner;                             // the renderer, across frames
    const Mesh* source = nullptr;             // its shared mesh, whose indices the piece takes
    uint32_t subMesh = 0;
    const Mesh* drawn = nullptr;  // the shared mesh or the renderer's blend-shape mix
    uint64_t version = 0;         // of `drawn`
    Vec4 color{1.0f};
    Vec3 emission{0.0f};
    uint32_t firstVertex = 0;  // the range of source vertices its indices use
    uint32_t vertexCount = 0;
    uint32_t at = 0;  // where that range starts in the merged mesh
  };
  struct Group {
    std::vector<Handle> bones;
    std::vector<Mat4> bindPoses;
    Shading shading = Shading::Lit;
    Blend blend = Blend::Alpha;
    std::string texture;
    std::vector<Piece> pieces;  // offered this frame
    std::vector<Piece> merged;  // what `mesh` holds
    Mesh mesh;
    std::vector<Mat4> palette;
    uint64_t lastUsed = 0;  // the frame it was last offered a piece in
  };
  static bool Fits(const Group& group, const SkinnedMeshRenderer& renderer,
                   const Material& material);
  Group& GroupFor(const SkinnedMeshRenderer& renderer, const Material& material);
  static void Refresh(Group& group);
  static void LayOut(Group& group);
  static void Write(Group& group, const Piece& piece);

  // Kept for the merger's life, each at a fixed address: the GL backend keys its copies of
  // meshes by address. A group nobody offered to for a frame is taken for the next new one.
  std::vector<std::unique_ptr<Group>> groups;
  std::vector<Group*> order;  // the groups offered to this frame, first offer first
  std::vector<Draw> draws;
  Group* last = nullptr;  // the last group offered to: a renderer's pieces come in a row
  uint64_t frame = 0;
};

}  // namespace sr
