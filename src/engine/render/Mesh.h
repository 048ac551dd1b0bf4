#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/FieldCodec.h"
#include "engine/math/Math.h"

namespace sr {

/// The shapes the renderer can generate. Sizes follow the usual unit conventions so that scenes
/// read naturally: a box is 1 on each side, a sphere 1 across, a cylinder and a capsule 2 tall
/// and 1 across, a cone 1 tall, a plane 10 × 10 facing +y, a quad 1 × 1 facing −z.
enum class Primitive { Box, Sphere, Cylinder, Capsule, Cone, Plane, Quad };

/// One vertex as the GPU sees it.
struct Vertex {
  Vec3 position{0.0f};  ///< object space
  Vec3 normal{0.0f, 1.0f, 0.0f};
  Vec2 uv{0.0f};
  Vec4 color{1.0f};  ///< multiplies the material's colour (models' vertex colours)
};

/// Up to four bones that move one vertex, with weights summing to 1.
struct BoneWeights {
  std::array<uint16_t, 4> bones{0, 0, 0, 0};
  std::array<float, 4> weights{0.0f, 0.0f, 0.0f, 0.0f};
};

/// A named per-vertex offset that a skinned renderer mixes in by weight (0..100).
struct BlendShape {
  std::string name;
  std::vector<Vec3> positionDeltas;  ///< one per vertex, at weight 100
  std::vector<Vec3> normalDeltas;    ///< one per vertex or empty
};

/// A range of the index list drawn with one material.
struct SubMesh {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

/// Names the contents of one mesh for the life of the process: a mesh made, copied, moved or
/// assigned gets an id no mesh had before, so a copy kept elsewhere (the GPU's) under it never
/// stands for another mesh, as one kept under the mesh's address would once that address is
/// reused. Never 0.
class MeshId {
 public:
  MeshId();
  MeshId(const MeshId&);
  MeshId& operator=(const MeshId&);
  uint64_t Value() const { return value; }

 private:
  uint64_t value;
};

/// Triangles with normals and texture coordinates; optionally bone weights, bind poses and
/// blend shapes for skinning. Front faces wind so that cross(b − a, c − a) points outwards.
class Mesh {
 public:
  std::string name;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<SubMesh> subMeshes;        ///< empty: the whole index list is one sub-mesh
  std::vector<BoneWeights> boneWeights;  ///< one per vertex, or empty for a rigid mesh
  std::vector<Vec3> emissions;           ///< one per vertex, added to the material's, or empty
  std::vector<Mat4> bindPoses;           ///< per bone: world → bone space at bind time
  std::vector<BlendShape> blendShapes;

  /// Sub-mesh `index`, clamped to the last one (extra materials draw the last sub-mesh again).
  SubMesh GetSubMesh(size_t index) const;
  size_t SubMeshCount() const { return subMeshes.empty() ? 1 : subMeshes.size(); }
  /// Index of the blend shape named `shapeName`, or −1.
  int BlendShapeIndex(std::string_view shapeName) const;
  /// Smallest box around every vertex (zero box for an empty mesh).
  void Bounds(Vec3& min, Vec3& max) const;

  /// Bumped by whoever rewrites the vertices, so a GPU copy knows to upload again.
  uint64_t version = 0;
  /// What GPU copies are kept under (not data: every mesh has its own).
  MeshId id;

  /// The shared generated mesh of a primitive, built on first use and kept for the process.
  static std::shared_ptr<const Mesh> Get(Primitive primitive);
  /// Builds a fresh copy of a primitive.
  static Mesh Build(Primitive primitive);
  /// The primitive named "box", "sphere", "cylinder", "capsule", "cone", "plane" or "quad".
  static bool ParsePrimitive(std::string_view text, Primitive& out);
  static const char* PrimitiveName(Primitive primitive);
};

/// A mesh as a field: shared, read-only, written in data as a primitive's name.
using MeshRef = std::shared_ptr<const Mesh>;

/// Meshes are named in data by primitive ("box", …); null clears the field.
template <>
struct FieldCodec<MeshRef> : PlainCopy<MeshRef> {
  static void Read(const Json& j, MeshRef& out, ReadContext& ctx, const std::string& path);
};

}  // namespace sr
