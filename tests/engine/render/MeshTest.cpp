/*
 * Checks the built-in primitive meshes as geometry, and the renderer field that picks one by name.
 * One table gives each primitive its bounds and drives the checks on indices, normals, size and
 * winding. A second table holds the solid shapes with their ideal volumes; the plane and the quad
 * are left out of it because they are flat and enclose nothing. The last test loads a renderer
 * from JSON, once with a good name and once with an unknown one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Mesh.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Renderer.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

struct PrimitiveCase {
  Primitive primitive;
  Vec3 min, max;  // expected bounds
};

constexpr float kPi = 3.14159265f;

// The shapes are centred on the origin. Box, sphere and cone fit a cube of side 1, the cylinder
// and the capsule are 2 high with a radius of 0.5, and the plane is 10 by 10.
const PrimitiveCase kCases[] = {
    {Primitive::Box, Vec3(-0.5f), Vec3(0.5f)},
    {Primitive::Sphere, Vec3(-0.5f), Vec3(0.5f)},
    {Primitive::Cylinder, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
    {Primitive::Capsule, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
    {Primitive::Cone, Vec3(-0.5f), Vec3(0.5f)},
    {Primitive::Plane, {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}},
    {Primitive::Quad, {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}},
};

struct ClosedCase {
  Primitive primitive;
  float volume;  // of the ideal shape
};

// With a radius of 0.5 the sphere has 4/3 · π · 0.125 = π / 6. The capsule is 2 high, of which its
// two round ends take 0.5 each, so it adds a cylinder of height 1 to one whole sphere.
const ClosedCase kClosed[] = {
    {Primitive::Box, 1.0f},
    {Primitive::Sphere, kPi / 6.0f},
    {Primitive::Cylinder, kPi * 0.25f * 2.0f},
    {Primitive::Capsule, kPi * 0.25f + kPi / 6.0f},
    {Primitive::Cone, kPi * 0.25f / 3.0f},
};

class PrimitiveMeshTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveMeshTest, IsWellFormedAndSized) {
  const PrimitiveCase& c = GetParam();
  const Mesh& mesh = *Mesh::Get(c.primitive);
  // An empty mesh would pass the loops below without a single check.
  ASSERT_FALSE(mesh.indices.empty());
  ASSERT_EQ(mesh.indices.size() % 3, 0u);
  // The winding and volume tests read vertices through these indices without a range check of
  // their own.
  for (uint32_t index : mesh.indices)
    ASSERT_LT(index, mesh.vertices.size());
  for (const Vertex& v : mesh.vertices)
    EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
  Vec3 min, max;
  mesh.Bounds(min, max);
  // The tolerance is tight, so the curved shapes need vertices at their extremes; facets that cut
  // the outline short would fail.
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(min[axis], c.min[axis], 1e-4f) << Mesh::PrimitiveName(c.primitive);
    EXPECT_NEAR(max[axis], c.max[axis], 1e-4f) << Mesh::PrimitiveName(c.primitive);
  }
}

// Culling keeps the faces whose winding points outwards; a face wound the other way would vanish
// on screen. Each triangle's winding must agree with the normals of its corners.
TEST_P(PrimitiveMeshTest, FacesWindOutwards) {
  const Mesh& mesh = *Mesh::Get(GetParam().primitive);
  for (size_t i = 0; i < mesh.indices.size(); i += 3) {
    const Vertex& a = mesh.vertices[mesh.indices[i]];
    const Vertex& b = mesh.vertices[mesh.indices[i + 1]];
    const Vertex& c = mesh.vertices[mesh.indices[i + 2]];
    // The cross product points to the side the winding faces, and its dot product with the summed
    // normals is positive when the two agree. A triangle without area gives 0 and fails as well.
    const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    ASSERT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0.0f) << "triangle " << i / 3;
  }
}

// A closed shape wound outwards encloses a positive volume close to the ideal shape's; a hole
// or a flipped patch changes it.
class ClosedMeshTest : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedMeshTest, EnclosesItsVolume) {
  const ClosedCase& c = GetParam();
  const Mesh& mesh = *Mesh::Get(c.primitive);
  float volume = 0.0f;
  for (size_t i = 0; i < mesh.indices.size(); i += 3) {
    const Vec3 a = mesh.vertices[mesh.indices[i]].position;
    const Vec3 b = mesh.vertices[mesh.indices[i + 1]].position;
    const Vec3 d = mesh.vertices[mesh.indices[i + 2]].position;
    // This is the signed volume of the tetrahedron between the origin and the triangle. Each of
    // the unit box's 12 triangles has area 0.5 at distance 0.5, so it adds 0.5 · 0.5 / 3 = 1/12,
    // and the sum is 1. A triangle wound the other way would subtract its share.
    volume += glm::dot(a, glm::cross(b, d)) / 6.0f;
  }
  // Flat facets cut a little off a curved surface. The 3 percent leaves room for that, about 0.016
  // for the sphere's 0.524.
  EXPECT_NEAR(volume, c.volume, c.volume * 0.03f) << Mesh::PrimitiveName(c.primitive);
}

INSTANTIATE_TEST_SUITE_P(ClosedPrimitives, ClosedMeshTest, ::testing::ValuesIn(kClosed),
                         [](const auto& test) {
                           return std::string(Mesh::PrimitiveName(test.param.primitive));
                         });

INSTANTIATE_TEST_SUITE_P(AllPrimitives, PrimitiveMeshTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) {
                           return std::string(Mesh::PrimitiveName(test.param.primitive));
                         });

// The front normal is −z, so it points back at a camera that looks along +z.
TEST(PrimitiveMeshTest, QuadFacesTheCameraLookingAlongPlusZ) {
  for (const Vertex& v : Mesh::Get(Primitive::Quad)->vertices)
    EXPECT_EQ(v.normal, Vec3(0.0f, 0.0f, -1.0f));
}

class MeshFieldTest : public EngineTest {
 protected:
  MeshFieldTest() { RegisterRenderTypes(); }
};

TEST_F(MeshFieldTest, DataNamesPrimitivesAndRefusesOthers) {
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [{"id": 1, "name": "Ball", "components": [
      {"type": "MeshRenderer", "fields": {"mesh": "sphere"}}]}]})"));
  const MeshRenderer* renderer = GetScene().FindComponent<MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  // The field must hold the very mesh that Get returns, not an equal copy.
  EXPECT_EQ(renderer->mesh, Mesh::Get(Primitive::Sphere));

  // Cleared so that the checks below match the second load alone. "cube" is not a primitive's
  // name, and the message must offer names that are, such as "box".
  Log().Clear();
  LoadSceneJson(R"({"objects": [{"id": 1, "name": "Ball", "components": [
      {"type": "MeshRenderer", "fields": {"mesh": "cube"}}]}]})",
                "Broken");
  EXPECT_TRUE(Log().Contains("/objects/0/components/0/fields/mesh"));
  EXPECT_TRUE(Log().Contains("\"box\""));
}

}  // namespace
}  // namespace sr::test
