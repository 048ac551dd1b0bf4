/*
 * Checks skinned meshes at three levels: posed vertices read back from the renderer, the skin
 * matrix for one vertex, and the batches a render queue builds. The fixture sets up a two-bone rig
 * in its bind pose, and each test then disturbs bones, weights or mesh before asking for the
 * result again. Expected positions are worked out by hand from the strip's geometry, so changing
 * the strip or the rig's start pose changes the numbers throughout.
 */
#include <gtest/gtest.h>

#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

// A strip of four vertices along +x: the first two bound to bone 0 at the origin, the last two
// to bone 1 at x = 1, and a blend shape that lifts vertex 3 by one unit.
std::shared_ptr<Mesh> TwoBoneStrip() {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "strip";
  for (float x : {0.0f, 0.5f, 1.0f, 1.5f})
    mesh->vertices.push_back({Vec3(x, 0, 0), kUp, Vec2(0.0f)});
  // All four vertices lie on one line, so both triangles have no area; the tests read positions
  // and never pixels.
  mesh->indices = {0, 1, 2, 1, 3, 2};
  for (int bone : {0, 0, 1, 1}) {
    BoneWeights w;
    // The three spare slots name bone 0 but carry zero weight, so they add nothing.
    w.bones = {static_cast<uint16_t>(bone), 0, 0, 0};
    w.weights = {1.0f, 0.0f, 0.0f, 0.0f};
    mesh->boneWeights.push_back(w);
  }
  // Each bind pose takes a mesh position into its bone's space: vertex 3 at x = 1.5 becomes 0.5
  // relative to bone 1. The fixture must put the tip at x = 1 to cancel this at rest.
  mesh->bindPoses = {Mat4(1.0f), glm::translate(Mat4(1.0f), Vec3(-1, 0, 0))};
  mesh->blendShapes.push_back({"lift", {Vec3(0), Vec3(0), Vec3(0), Vec3(0, 1, 0)}, {}});
  return mesh;
}

// The renderer sits on an object outside the rig, so moving the root can reach the mesh only
// through the bones.
class SkinnedMeshRendererTest : public EngineTest {
 protected:
  SkinnedMeshRendererTest()
      : root(Create("root")),
        tip(Create("tip", &root.GetTransform())),
        renderer(Add<SkinnedMeshRenderer>(Create("body"))) {
    tip.GetTransform().SetLocalPosition(Vec3(1, 0, 0));
    renderer.sharedMesh = TwoBoneStrip();
    renderer.bones = {Ref<Transform>(root.GetTransform()), Ref<Transform>(tip.GetTransform())};
    renderer.SetSharedMaterial(Material::Make(Color{}));
  }

  // Bakes afresh on each call, so a test can move a bone between two calls and compare.
  Vec3 Baked(size_t vertex) { return renderer.Bake().vertices.at(vertex).position; }

  // Members initialise in this order, and the tip needs the root as its parent, so root must stay
  // declared first.
  SceneObject& root;
  SceneObject& tip;
  SkinnedMeshRenderer& renderer;
};

TEST_F(SkinnedMeshRendererTest, AtBindPoseTheMeshIsUnchanged) {
  for (size_t i = 0; i < 4; ++i) {
    const Vec3 p = Baked(i);
    EXPECT_NEAR(glm::distance(p, renderer.sharedMesh->vertices[i].position), 0.0f, 1e-5f);
  }
  EXPECT_TRUE(renderer.BakedInWorldSpace());
}

TEST_F(SkinnedMeshRendererTest, VerticesFollowTheBonesTheyAreBoundTo) {
  // Vertex 3 is (0.5, 0, 0) in the tip's space; the quarter turn makes it (0, 0.5, 0), and the
  // tip's position at x = 1 brings it to (1, 0.5, 0).
  tip.GetTransform().SetLocalEulerAngles(Vec3(0, 0, 90));  // bend the tip up
  EXPECT_NEAR(glm::distance(Baked(1), Vec3(0.5f, 0, 0)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(Baked(3), Vec3(1.0f, 0.5f, 0)), 0.0f, 1e-5f);
  root.GetTransform().SetPosition(Vec3(0, 0, 2));  // the whole rig moves
  EXPECT_NEAR(glm::distance(Baked(0), Vec3(0, 0, 2)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(Baked(3), Vec3(1.0f, 0.5f, 2)), 0.0f, 1e-5f);
}

TEST_F(SkinnedMeshRendererTest, BlendShapeWeightsMixInProportion) {
  renderer.bones.clear();  // blend shapes alone, in the object's own space
  renderer.SetBlendShapeWeight(0, 50.0f);
  EXPECT_FLOAT_EQ(renderer.GetBlendShapeWeight(0), 50.0f);
  EXPECT_NEAR(Baked(3).y, 0.5f, 1e-6f);
  renderer.SetBlendShapeWeight(0, 100.0f);
  EXPECT_NEAR(Baked(3).y, 1.0f, 1e-6f);
  EXPECT_EQ(Baked(2).y, 0.0f);
  EXPECT_FALSE(renderer.BakedInWorldSpace());
  renderer.SetBlendShapeWeight(5, 100.0f);  // no such shape: ignored
  EXPECT_EQ(renderer.GetBlendShapeWeight(5), 0.0f);
}

TEST_F(SkinnedMeshRendererTest, ADestroyedBoneLeavesItsVerticesInPlace) {
  // Moved before it is destroyed, so a leftover bone matrix would show: vertex 3 would land at x =
  // 5.5 instead of its bind position, 1.5.
  tip.GetTransform().SetLocalPosition(Vec3(5, 0, 0));
  GetScene().DestroyImmediate(tip);
  EXPECT_NEAR(glm::distance(Baked(3), Vec3(1.5f, 0, 0)), 0.0f, 1e-5f);
}

TEST(SkinMatrixTest, OneVertexAgainstHandComputedMatrices) {
  // Bone 0 moves one unit along +x; bone 1 turns a quarter about +z (x onto y).
  const Mat4 shift(Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 1, 0), Vec4(1, 0, 0, 1));
  // The arguments are columns, so the first one is where +x ends up.
  const Mat4 turn(Vec4(0, 1, 0, 0), Vec4(-1, 0, 0, 0), Vec4(0, 0, 1, 0), Vec4(0, 0, 0, 1));
  const std::vector<Mat4> palette = {shift, turn};
  struct Case {
    std::array<uint16_t, 4> bones;
    std::array<float, 4> weights;
    Vec3 expected;  // where (1, 0, 0) goes
  };
  // In the third case the surviving 0.5 counts as a full weight: unscaled, half of (2, 0, 0) would
  // give x = 1, not 2.
  const Case cases[] = {
      {{0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}, Vec3(1.0f, 0.5f, 0)},     // (2, 0, 0) and (0, 1, 0) mixed
      {{0, 1, 0, 0}, {0.25f, 0.75f, 0, 0}, Vec3(0.5f, 0.75f, 0)},  // by a quarter and three
      {{0, 7, 0, 0}, {0.5f, 0.5f, 0, 0}, Vec3(2, 0, 0)},  // a bone beyond the palette is left out
      {{1, 0, 0, 0}, {0, 0, 0, 0}, Vec3(1, 0, 0)},        // no weight: where the bind put it
  };
  for (const Case& c : cases) {
    BoneWeights w;
    w.bones = c.bones;
    w.weights = c.weights;
    const Vec3 p = Vec3(SkinMatrix(palette, w) * Vec4(1, 0, 0, 1));
    EXPECT_NEAR(glm::distance(p, c.expected), 0.0f, 1e-6f) << c.weights[0] << " " << c.bones[1];
  }
}

TEST_F(SkinnedMeshRendererTest, RenderersOnTheirOwnBonesAreDrawsOfTheSharedMeshWithThoseBones) {
  SkinnedMeshRenderer& other = Add<SkinnedMeshRenderer>(Create("twin"));
  // Both renderers hold the same mesh and materials, leaving the bones as the only reason for two
  // batches.
  other.sharedMesh = renderer.sharedMesh;
  other.materials = renderer.materials;
  SceneObject& twinRoot = Create("twin root");
  other.bones = {Ref<Transform>(twinRoot.GetTransform()),
                 Ref<Transform>(Create("twin tip", &twinRoot.GetTransform()).GetTransform())};
  RenderQueue queue;
  queue.Build(GetScene(), RenderView{});
  ASSERT_EQ(queue.Batches().size(), 2u);
  for (const DrawBatch& batch : queue.Batches()) {
    EXPECT_EQ(batch.mesh, renderer.sharedMesh.get());
    ASSERT_NE(batch.bones, nullptr);
    EXPECT_EQ(batch.bones->size(), 2u);
    EXPECT_EQ(queue.Instances()[batch.firstInstance].model, Mat4(1.0f));  // skinned in world space
  }
  EXPECT_NE(queue.Batches()[0].bones, queue.Batches()[1].bones);
  // The bones the draw carries are this frame's.
  tip.GetTransform().SetLocalPosition(Vec3(3, 0, 0));
  queue.Build(GetScene(), RenderView{});
  // Relies on the first batch being the fixture's renderer. The bind pose takes (1, 0, 0) to the
  // tip's origin, which now lies at x = 3.
  const Mat4& moved = (*queue.Batches()[0].bones)[1];
  EXPECT_NEAR(glm::distance(Vec3(moved * Vec4(1, 0, 0, 1)), Vec3(3, 0, 0)), 0.0f, 1e-6f);
}

TEST_F(SkinnedMeshRendererTest, BlendShapesMakeTheRenderersOwnMeshOnlyWhenTheWeightsChange) {
  // With no weight set there is nothing to mix, so the shared mesh itself is handed out.
  EXPECT_EQ(&renderer.ShapedMesh(), renderer.sharedMesh.get());
  renderer.SetBlendShapeWeight(0, 50.0f);
  const Mesh& shaped = renderer.ShapedMesh();
  EXPECT_NE(&shaped, renderer.sharedMesh.get());
  EXPECT_FLOAT_EQ(shaped.vertices[3].position.y, 0.5f);
  EXPECT_EQ(shaped.boneWeights.size(), 4u);  // still skinned on the GPU
  // Copied by value, since the reference may show a later mix. An equal version on the next call
  // means the mesh was not mixed again.
  const uint64_t version = shaped.version;
  EXPECT_EQ(renderer.ShapedMesh().version, version);
  renderer.SetBlendShapeWeight(0, 100.0f);
  EXPECT_FLOAT_EQ(renderer.ShapedMesh().vertices[3].position.y, 1.0f);
  EXPECT_NE(renderer.ShapedMesh().version, version);
  EXPECT_EQ(renderer.BlendShapeCount(), 1);
  renderer.SetBlendShapeWeight(0, 0.0f);
  EXPECT_EQ(&renderer.ShapedMesh(), renderer.sharedMesh.get());
}

TEST_F(SkinnedMeshRendererTest, MoreBonesThanTheShaderHoldsAreSkinnedOnTheCpu) {
  // Works on a copy, keeping the first two bind poses; the added ones are identity and no vertex
  // uses them.
  auto mesh = std::make_shared<Mesh>(*renderer.sharedMesh);
  mesh->bindPoses.resize(kMaxGpuBones + 1, Mat4(1.0f));
  renderer.sharedMesh = mesh;
  tip.GetTransform().SetLocalEulerAngles(Vec3(0, 0, 90));
  RenderQueue queue;
  queue.Build(GetScene(), RenderView{});
  ASSERT_EQ(queue.Batches().size(), 1u);
  // No bone matrices on the batch means its vertices are already posed, hence a mesh other than
  // the source.
  EXPECT_EQ(queue.Batches()[0].bones, nullptr);
  const Mesh& drawn = *queue.Batches()[0].mesh;
  EXPECT_NE(&drawn, mesh.get());
  EXPECT_NEAR(glm::distance(drawn.vertices[3].position, Vec3(1.0f, 0.5f, 0)), 0.0f, 1e-5f);
}

}  // namespace
}  // namespace sr::test
