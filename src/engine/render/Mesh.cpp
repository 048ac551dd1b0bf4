#include "engine/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#include "engine/data/ReadContext.h"

namespace sr {
namespace {
// Meshes are built on loading threads too.
std::atomic<uint64_t> nextMeshId{1};
}  // namespace

MeshId::MeshId() : value(nextMeshId++) {}

MeshId::MeshId(const MeshId&) : MeshId() {}

MeshId& MeshId::operator=(const MeshId&) {
  value = nextMeshId++;
  return *this;
}

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kRoundSegments = 24;  // around the axis of round shapes
constexpr int kSphereRings = 16;    // pole to pole
constexpr int kCapRings = 8;        // pole to equator of each capsule end

struct Primitives {
  Primitive kind;
  const char* name;
};
constexpr Primitives kNames[] = {
    {Primitive::Box, "box"},           {Primitive::Sphere, "sphere"},
    {Primitive::Cylinder, "cylinder"}, {Primitive::Capsule, "capsule"},
    {Primitive::Cone, "cone"},         {Primitive::Plane, "plane"},
    {Primitive::Quad, "quad"},
};

uint32_t Count(const Mesh& mesh) {
  return static_cast<uint32_t>(mesh.vertices.size());
}

// A rectangle around `centre` facing `normal`; u and v are half extents with cross(u, v) along
// the normal, which makes (0, 1, 2) and (0, 2, 3) wind outwards.
void AddFace(Mesh& mesh, Vec3 centre, Vec3 normal, Vec3 u, Vec3 v) {
  const uint32_t base = Count(mesh);
  mesh.vertices.push_back({centre - u - v, normal, {0.0f, 0.0f}});
  mesh.vertices.push_back({centre + u - v, normal, {1.0f, 0.0f}});
  mesh.vertices.push_back({centre + u + v, normal, {1.0f, 1.0f}});
  mesh.vertices.push_back({centre - u + v, normal, {0.0f, 1.0f}});
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
    mesh.indices.push_back(base + i);
}

// A (cols + 1) × (rows + 1) sheet of vertices from `at(col, row)`; the column direction crossed
// with the row direction must point outwards.
void AddGrid(Mesh& mesh, int cols, int rows, const std::function<Vertex(int, int)>& at) {
  const uint32_t base = Count(mesh);
  for (int row = 0; row <= rows; ++row) {
    for (int col = 0; col <= cols; ++col)
      mesh.vertices.push_back(at(col, row));
  }
  const auto index = [&](int col, int row) {
    return base + static_cast<uint32_t>(row * (cols + 1) + col);
  };
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      const uint32_t a = index(col, row), d = index(col + 1, row);
      const uint32_t c = index(col + 1, row + 1), b = index(col, row + 1);
      for (uint32_t i : {a, d, c, a, c, b})
        mesh.indices.push_back(i);
    }
  }
}

// A flat disc at height y, facing up or down.
void AddDisc(Mesh& mesh, float y, float radius, bool facingUp) {
  const uint32_t centre = Count(mesh);
  const Vec3 normal(0.0f, facingUp ? 1.0f : -1.0f, 0.0f);
  mesh.vertices.push_back({Vec3(0.0f, y, 0.0f), normal, {0.5f, 0.5f}});
  for (int i = 0; i <= kRoundSegments; ++i) {
    const float angle = 2.0f * kPi * static_cast<float>(i) / kRoundSegments;
    const Vec3 p(std::sin(angle) * radius, y, std::cos(angle) * radius);
    mesh.vertices.push_back({p, normal, {0.5f + p.x, 0.5f + p.z}});
  }
  for (uint32_t i = 0; i < kRoundSegments; ++i) {
    const uint32_t a = centre + 1 + i, b = centre + 2 + i;
    mesh.indices.insert(mesh.indices.end(), {centre, facingUp ? a : b, facingUp ? b : a});
  }
}

// Points on a sphere of `radius`; lat −π/2 (bottom) .. π/2, lon 0 .. 2π around +y from +z.
Vertex SpherePoint(float lat, float lon, float radius, float yOffset, Vec2 uv) {
  const Vec3 n(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon));
  return {n * radius + Vec3(0.0f, yOffset, 0.0f), n, uv};
}

float Fraction(int i, int n) {
  return static_cast<float>(i) / static_cast<float>(n);
}

void BuildSphere(Mesh& mesh) {
  AddGrid(mesh, kRoundSegments, kSphereRings, [](int col, int row) {
    const float s = Fraction(col, kRoundSegments), t = Fraction(row, kSphereRings);
    return SpherePoint((t - 0.5f) * kPi, s * 2.0f * kPi, 0.5f, 0.0f, {s, t});
  });
}

void BuildCylinder(Mesh& mesh) {
  AddGrid(mesh, kRoundSegments, 1, [](int col, int row) {
    const float s = Fraction(col, kRoundSegments), angle = s * 2.0f * kPi;
    const Vec3 n(std::sin(angle), 0.0f, std::cos(angle));
    return Vertex{
        n * 0.5f + Vec3(0.0f, row == 0 ? -1.0f : 1.0f, 0.0f), n, {s, static_cast<float>(row)}};
  });
  AddDisc(mesh, 1.0f, 0.5f, true);
  AddDisc(mesh, -1.0f, 0.5f, false);
}

void BuildCapsule(Mesh& mesh) {
  // Two hemispheres whose equators repeat, so the rows between them form the straight side.
  const int rows = 2 * kCapRings + 1;
  AddGrid(mesh, kRoundSegments, rows, [](int col, int row) {
    const bool top = row > kCapRings;
    const int ring = top ? row - 1 : row;
    const float lat = (Fraction(ring, 2 * kCapRings) - 0.5f) * kPi;
    const float s = Fraction(col, kRoundSegments);
    return SpherePoint(lat, s * 2.0f * kPi, 0.5f, top ? 0.5f : -0.5f, {s, Fraction(row, rows)});
  });
}

void BuildCone(Mesh& mesh) {
  // Base radius 0.5 at y = −0.5, apex at y = 0.5; the side normal leans up by the slope.
  AddGrid(mesh, kRoundSegments, 1, [](int col, int row) {
    const float s = Fraction(col, kRoundSegments), angle = s * 2.0f * kPi;
    const Vec3 n = glm::normalize(Vec3(std::sin(angle), 0.5f, std::cos(angle)));
    const float radius = row == 0 ? 0.5f : 0.0f;
    return Vertex{Vec3(std::sin(angle) * radius, row == 0 ? -0.5f : 0.5f, std::cos(angle) * radius),
                  n,
                  {s, static_cast<float>(row)}};
  });
  AddDisc(mesh, -0.5f, 0.5f, false);
}

void BuildBox(Mesh& mesh) {
  const Vec3 axes[3] = {kRight, kUp, kForward};
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {1.0f, -1.0f}) {
      const Vec3 n = axes[axis] * sign;
      const Vec3 u = axes[(axis + 1) % 3] * 0.5f;
      AddFace(mesh, n * 0.5f, n, u, glm::cross(n, u));
    }
  }
}

// Triangles of zero area (at the poles of round shapes) draw nothing and have no facing.
void DropDegenerate(Mesh& mesh) {
  std::vector<uint32_t> kept;
  kept.reserve(mesh.indices.size());
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const Vec3 a = mesh.vertices[mesh.indices[i]].position;
    const Vec3 b = mesh.vertices[mesh.indices[i + 1]].position;
    const Vec3 c = mesh.vertices[mesh.indices[i + 2]].position;
    if (glm::length(glm::cross(b - a, c - a)) > 1e-7f)
      kept.insert(kept.end(), mesh.indices.begin() + static_cast<std::ptrdiff_t>(i),
                  mesh.indices.begin() + static_cast<std::ptrdiff_t>(i + 3));
  }
  mesh.indices = std::move(kept);
}

}  // namespace

SubMesh Mesh::GetSubMesh(size_t index) const {
  if (subMeshes.empty()) return SubMesh{0, static_cast<uint32_t>(indices.size())};
  return subMeshes[std::min(index, subMeshes.size() - 1)];
}

int Mesh::BlendShapeIndex(std::string_view shapeName) const {
  for (size_t i = 0; i < blendShapes.size(); ++i) {
    if (blendShapes[i].name == shapeName) return static_cast<int>(i);
  }
  return -1;
}

void Mesh::Bounds(Vec3& min, Vec3& max) const {
  min = max = Vec3(0.0f);
  if (vertices.empty()) return;
  min = max = vertices[0].position;
  for (const Vertex& v : vertices) {
    min = glm::min(min, v.position);
    max = glm::max(max, v.position);
  }
}

Mesh Mesh::Build(Primitive primitive) {
  Mesh mesh;
  mesh.name = PrimitiveName(primitive);
  switch (primitive) {
    case Primitive::Box:
      BuildBox(mesh);
      break;
    case Primitive::Sphere:
      BuildSphere(mesh);
      break;
    case Primitive::Cylinder:
      BuildCylinder(mesh);
      break;
    case Primitive::Capsule:
      BuildCapsule(mesh);
      break;
    case Primitive::Cone:
      BuildCone(mesh);
      break;
    case Primitive::Plane:
      AddFace(mesh, Vec3(0.0f), kUp, Vec3(0.0f, 0.0f, 5.0f), Vec3(5.0f, 0.0f, 0.0f));
      break;
    case Primitive::Quad:
      // u along +x and v down +y, so an image maps upright onto the quad seen from the front.
      AddFace(mesh, Vec3(0.0f), -kForward, Vec3(0.5f, 0.0f, 0.0f), Vec3(0.0f, -0.5f, 0.0f));
      break;
  }
  DropDegenerate(mesh);
  return mesh;
}

std::shared_ptr<const Mesh> Mesh::Get(Primitive primitive) {
  // Generated once per process: the shapes never change, so app runs can share them.
  static std::shared_ptr<const Mesh> cache[std::size(kNames)];
  std::shared_ptr<const Mesh>& slot = cache[static_cast<size_t>(primitive)];
  if (slot == nullptr) slot = std::make_shared<const Mesh>(Build(primitive));
  return slot;
}

bool Mesh::ParsePrimitive(std::string_view text, Primitive& out) {
  for (const Primitives& entry : kNames) {
    if (text == entry.name) {
      out = entry.kind;
      return true;
    }
  }
  return false;
}

const char* Mesh::PrimitiveName(Primitive primitive) {
  return kNames[static_cast<size_t>(primitive)].name;
}

void FieldCodec<MeshRef>::Read(const Json& j, MeshRef& out, ReadContext& ctx,
                               const std::string& path) {
  if (j.is_null()) {
    out = nullptr;
    return;
  }
  Primitive primitive{};
  if (!j.is_string() || !Mesh::ParsePrimitive(j.get_ref<const std::string&>(), primitive)) {
    return ctx.Error(path,
                     "expected a mesh: one of \"box\", \"sphere\", \"cylinder\", \"capsule\", "
                     "\"cone\", \"plane\", \"quad\"");
  }
  out = Mesh::Get(primitive);
}

}  // namespace sr
