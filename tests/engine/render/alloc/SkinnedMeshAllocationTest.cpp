// Heap allocations of a skinned renderer's first blend-shape change (the runner's first blink),
// counted through a replaced global operator new.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "AllocationCount.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

class SkinnedMeshAllocationTest : public EngineTest {};

// A renderer whose mesh has blend shapes makes its own copy of the mesh as it enters the scene,
// so the first non-zero weight only mixes the shape into that copy.
TEST_F(SkinnedMeshAllocationTest, TheFirstBlendShapeChangeInPlayMixesWithoutAllocating) {
  auto mesh = std::make_shared<Mesh>(Mesh::Build(Primitive::Quad));
  BlendShape lift{"lift", {}, {}};
  lift.positionDeltas.assign(mesh->vertices.size(), Vec3(0.0f, 1.0f, 0.0f));
  mesh->blendShapes.push_back(lift);
  SceneObject& face = GetScene().CreateDetached("face");
  auto* renderer = face.AddComponent<SkinnedMeshRenderer>();
  renderer->sharedMesh = mesh;
  renderer->blendShapeWeights = {0.0f};
  GetScene().Attach(face);
  Step();

  const uint64_t before = bench::allocationCount.load();
  renderer->SetBlendShapeWeight(0, 50.0f);
  const Mesh& shaped = renderer->ShapedMesh();
  EXPECT_EQ(bench::allocationCount.load() - before, 0u);
  ASSERT_EQ(shaped.vertices.size(), mesh->vertices.size());
  EXPECT_EQ(shaped.vertices[0].position, mesh->vertices[0].position + Vec3(0.0f, 0.5f, 0.0f));
}

}  // namespace
}  // namespace sr::test
