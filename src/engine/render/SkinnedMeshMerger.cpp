/*
 * Collects skinned sub-meshes that share bones, bind poses and matching material state, and turns
 * each such group into one draw. Begin opens a frame, Offer files pieces into groups, and Finish
 * computes the palettes, refreshes the merged meshes and returns the draws, so the calls must come
 * in that order. Groups outlast the frame: comparing the pieces offered now with those last merged
 * decides between a new layout, a rewrite of single ranges and no work at all.
 */
#include "engine/render/SkinnedMeshMerger.h"

#include <algorithm>
#include <limits>

#include "engine/render/Renderer.h"

namespace sr {

// The null test comes first because the later terms read through the mesh. The number of bind
// poses may equal kMaxGpuBones but not exceed it.
bool SkinnedMeshMerger::CanMerge(const SkinnedMeshRenderer& renderer) {
  const Mesh* mesh = renderer.sharedMesh.get();
  return mesh != nullptr && !renderer.bones.empty() && !mesh->boneWeights.empty() &&
         !mesh->bindPoses.empty() && mesh->bindPoses.size() <= kMaxGpuBones;
}

void SkinnedMeshMerger::Begin() {
  ++frame;
  order.clear();
  draws.clear();
  last = nullptr;
}

// Bones must match in order as well as identity, since vertices refer to them by index. Colour and
// emission are left out of the test because each piece bakes its own into its vertices.
bool SkinnedMeshMerger::Fits(const Group& group, const SkinnedMeshRenderer& renderer,
                             const Material& material) {
  if (group.shading != material.shading || group.blend != material.blend ||
      group.texture != material.texture || group.bones.size() != renderer.bones.size())
    return false;
  for (size_t b = 0; b < group.bones.size(); ++b) {
    if (!(group.bones[b] == renderer.bones[b].GetHandle())) return false;
  }
  return group.bindPoses == renderer.sharedMesh->bindPoses;
}

SkinnedMeshMerger::Group& SkinnedMeshMerger::GroupFor(const SkinnedMeshRenderer& renderer,
                                                      const Material& material) {
  // Trying the last group first spares the search when consecutive offers belong together.
  Group* found = last != nullptr && Fits(*last, renderer, material) ? last : nullptr;
  for (size_t g = 0; found == nullptr && g < groups.size(); ++g) {
    if (Fits(*groups[g], renderer, material)) found = groups[g].get();
  }
  if (found == nullptr) {
    // A group that drew neither this frame nor the last is free; its mesh is laid out anew.
    for (size_t g = 0; found == nullptr && g < groups.size(); ++g) {
      // A group last used in frame 5 is still kept in frame 6, as 5 + 1 < 6 fails, and becomes
      // free in frame 7.
      if (groups[g]->lastUsed + 1 < frame) found = groups[g].get();
    }
    if (found == nullptr) {
      found = groups.emplace_back(std::make_unique<Group>()).get();
      found->mesh.name = "merged-skin";
    }
    found->bones.clear();
    for (const Ref<Transform>& bone : renderer.bones)
      found->bones.push_back(bone.GetHandle());
    found->bindPoses = renderer.sharedMesh->bindPoses;
    found->shading = material.shading;
    found->blend = material.blend;
    found->texture = material.texture;
    // Emptying this list makes Refresh find a different layout, so a reused group cannot keep the
    // geometry of its former pieces.
    found->merged.clear();
  }
  // Only the first offer of a frame clears the old pieces and queues the group, so a queued group
  // stands in `order` once and has at least one piece by the time Finish runs.
  if (found->lastUsed != frame) {
    found->lastUsed = frame;
    found->pieces.clear();
    order.push_back(found);
  }
  last = found;
  return *found;
}

void SkinnedMeshMerger::Offer(SkinnedMeshRenderer& renderer, size_t subMesh,
                              const Material& material) {
  Group& group = GroupFor(renderer, material);
  Piece piece;
  piece.renderer = &renderer;
  piece.material = &material;
  piece.owner = renderer.GetHandle();
  piece.source = renderer.sharedMesh.get();
  // An index past the end takes the last sub-mesh: with three sub-meshes, 5 becomes 2.
  piece.subMesh = static_cast<uint32_t>(std::min(subMesh, piece.source->SubMeshCount() - 1));
  const Color& c = material.color;
  const Color& glow = material.emission;
  piece.color = Vec4(c.r, c.g, c.b, c.a);
  piece.emission = Vec3(glow.r, glow.g, glow.b);
  group.pieces.push_back(piece);
}

const std::vector<SkinnedMeshMerger::Draw>& SkinnedMeshMerger::Finish() {
  for (Group* group : order) {
    const Piece& first = group->pieces.front();
    // Every piece has the same bones and bind poses, so the first one's palette serves all.
    group->palette = first.renderer->UpdateSkin();
    for (Piece& piece : group->pieces) {
      piece.drawn = &piece.renderer->ShapedMesh();
      piece.version = piece.drawn->version;
    }
    // A lone piece skips the merge. `merged` and the mesh are both left alone, so they still
    // describe each other when the group has several pieces again.
    if (group->pieces.size() == 1) {
      draws.push_back(Draw{first.drawn, first.subMesh, first.material, false, &group->palette});
      continue;
    }
    Refresh(*group);
    draws.push_back(Draw{&group->mesh, 0, first.material, true, &group->palette});
  }
  return draws;
}

void SkinnedMeshMerger::Refresh(Group& group) {
  // Pieces are compared position by position, so the same pieces offered in another order count as
  // a new layout.
  bool sameLayout = group.merged.size() == group.pieces.size();
  for (size_t i = 0; sameLayout && i < group.pieces.size(); ++i) {
    const Piece& now = group.pieces[i];
    const Piece& was = group.merged[i];
    sameLayout = now.owner == was.owner && now.source == was.source && now.subMesh == was.subMesh;
  }
  if (!sameLayout) {
    LayOut(group);
    return;
  }
  bool changed = false;
  for (size_t i = 0; i < group.pieces.size(); ++i) {
    Piece& now = group.pieces[i];
    Piece& was = group.merged[i];
    // Offered pieces are built afresh each frame, so the ranges LayOut found are carried over
    // before Write needs them.
    now.firstVertex = was.firstVertex;
    now.vertexCount = was.vertexCount;
    now.at = was.at;
    if (now.drawn != was.drawn || now.version != was.version || now.color != was.color ||
        now.emission != was.emission) {
      Write(group, now);
      changed = true;
    }
    was = now;
  }
  if (changed) ++group.mesh.version;
}

void SkinnedMeshMerger::LayOut(Group& group) {
  Mesh& mesh = group.mesh;
  mesh.vertices.clear();
  mesh.indices.clear();
  mesh.boneWeights.clear();
  mesh.emissions.clear();
  for (Piece& piece : group.pieces) {
    const Mesh& source = *piece.source;
    const SubMesh sub = source.GetSubMesh(piece.subMesh);
    const size_t end =
        std::min<size_t>(size_t{sub.firstIndex} + sub.indexCount, source.indices.size());
    // Starting with `low` above `high` marks an empty range: if no index is read, the `low <=
    // high` test below fails.
    uint32_t low = std::numeric_limits<uint32_t>::max(), high = 0;
    for (size_t k = sub.firstIndex; k < end; ++k) {
      low = std::min(low, source.indices[k]);
      high = std::max(high, source.indices[k]);
    }
    piece.at = static_cast<uint32_t>(mesh.vertices.size());
    const bool usable =
        low <= high && high < source.vertices.size() && high < piece.drawn->vertices.size();
    piece.firstVertex = usable ? low : 0;
    piece.vertexCount = usable ? high - low + 1 : 0;
    if (!usable) continue;  // no triangles, or indices beyond the vertices: nothing to draw
    mesh.vertices.resize(piece.at + piece.vertexCount);
    mesh.emissions.resize(mesh.vertices.size());
    for (uint32_t v = low; v <= high; ++v)
      mesh.boneWeights.push_back(v < source.boneWeights.size() ? source.boneWeights[v]
                                                               : BoneWeights{});
    // Indices are rebased onto the merged mesh. If a piece uses source vertices 40 to 55 and 100
    // merged vertices precede it, index 42 becomes 42 - 40 + 100 = 102.
    for (size_t k = sub.firstIndex; k < end; ++k)
      mesh.indices.push_back(source.indices[k] - low + piece.at);
    Write(group, piece);
  }
  group.merged = group.pieces;
  ++mesh.version;
}

// Fills the piece's range in place, so LayOut must have sized the arrays and set the range before
// this runs.
void SkinnedMeshMerger::Write(Group& group, const Piece& piece) {
  const Vertex* from = piece.drawn->vertices.data() + piece.firstVertex;
  Vertex* to = group.mesh.vertices.data() + piece.at;
  for (uint32_t k = 0; k < piece.vertexCount; ++k) {
    to[k] = from[k];
    to[k].color *= piece.color;
  }
  std::fill_n(group.mesh.emissions.data() + piece.at, piece.vertexCount, piece.emission);
}

}  // namespace sr
