#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

// A strip of `count` vertices along +x from `x`, white, the first half on bone 0 and the rest on
// bone 1, with a blend shape that lifts the last vertex by one unit; both bones bind at the
// origin.
std::shared_ptr<Mesh> Strip(float x, int count = 4) {
  auto mesh = std::make_shared<Mesh>();
  for (int i = 0; i < count; ++i) {
    mesh->vertices.push_back({Vec3(x + 0.5f * static_cast<float>(i), 0, 0), kUp, Vec2(0.0f)});
    BoneWeights w;
    w.bones = {static_cast<uint16_t>(2 * i < count ? 0 : 1), 0, 0, 0};
    w.weights = {1.0f, 0.0f, 0.0f, 0.0f};
    mesh->boneWeights.push_back(w);
  }
  for (uint32_t i = 0; i + 2 < static_cast<uint32_t>(count); ++i)
    mesh->indices.insert(mesh->indices.end(), {i, i + 1, i + 2});
  mesh->bindPoses = {Mat4(1.0f), Mat4(1.0f)};
  std::vector<Vec3> lift(static_cast<size_t>(count), Vec3(0.0f));
  lift.back() = Vec3(0, 1, 0);
  mesh->blendShapes.push_back({"lift", lift, {}});
  return mesh;
}

class SkinnedMeshMergerTest : public EngineTest {
 protected:
  SkinnedMeshMergerTest() : hips(Create("Hips")), chest(Create("Chest", &hips.GetTransform())) {}

  // A piece worn on the rig (or on `bones` when given), drawn with `material`.
  SkinnedMeshRenderer& Wear(const std::string& name, std::shared_ptr<Mesh> mesh,
                            MaterialRef material, std::vector<Ref<Transform>> bones = {}) {
    SkinnedMeshRenderer& piece = Add<SkinnedMeshRenderer>(Create(name));
    piece.sharedMesh = std::move(mesh);
    piece.SetSharedMaterial(std::move(material));
    piece.bones = bones.empty() ? Rig() : std::move(bones);
    return piece;
  }
  std::vector<Ref<Transform>> Rig() {
    return {Ref<Transform>(hips.GetTransform()), Ref<Transform>(chest.GetTransform())};
  }

  const std::vector<DrawBatch>& Build() {
    queue.Build(GetScene(), RenderView{});
    return queue.Batches();
  }
  // The merged mesh's vertices from `first` on, `count` of them.
  static std::vector<Vertex> Range(const Mesh& mesh, size_t first, size_t count) {
    return std::vector<Vertex>(mesh.vertices.begin() + static_cast<std::ptrdiff_t>(first),
                               mesh.vertices.begin() + static_cast<std::ptrdiff_t>(first + count));
  }

  SceneObject& hips;
  SceneObject& chest;
  RenderQueue queue;
  MaterialRef red = Material::Make(Color{1, 0, 0, 1});
  MaterialRef glowing = Material::Make(Color{0, 0, 1, 1}, Shading::Lit, Color{0, 0.5f, 0, 1});
};

TEST_F(SkinnedMeshMergerTest, PiecesOnOneBoneListAreOneDrawCarryingTheirOwnColours) {
  Wear("Body", Strip(0.0f), red);
  Wear("Shirt", Strip(5.0f, 6), glowing);
  ASSERT_EQ(Build().size(), 1u);
  const DrawBatch& draw = queue.Batches()[0];
  ASSERT_NE(draw.bones, nullptr);
  EXPECT_EQ(draw.bones->size(), 2u);
  const Mesh& merged = *draw.mesh;
  ASSERT_EQ(merged.vertices.size(), 10u);
  ASSERT_EQ(merged.emissions.size(), 10u);
  EXPECT_EQ(merged.indices.size(), 6u + 12u);
  EXPECT_EQ(merged.boneWeights[9].bones[0], 1);  // the shirt's bone indices stay its own
  // The colours travel in the vertices, so the instance adds none of its own.
  const InstanceData& instance = queue.Instances()[draw.firstInstance];
  EXPECT_EQ(instance.color, Vec4(1.0f));
  EXPECT_EQ(instance.emission, Vec4(0.0f));
  EXPECT_EQ(instance.model, Mat4(1.0f));  // skinned in world space
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(merged.vertices[i].color, i < 4 ? Vec4(1, 0, 0, 1) : Vec4(0, 0, 1, 1)) << i;
    EXPECT_EQ(merged.emissions[i], i < 4 ? Vec3(0.0f) : Vec3(0, 0.5f, 0)) << i;
  }
  EXPECT_EQ(merged.vertices[4].position, Vec3(5, 0, 0));
  // Every index stays inside its own piece's vertices.
  for (size_t k = 0; k < merged.indices.size(); ++k)
    EXPECT_EQ(merged.indices[k] >= 4, k >= 6) << k;
  // The one palette is this frame's.
  chest.GetTransform().SetLocalPosition(Vec3(0, 3, 0));
  Build();
  EXPECT_NEAR(glm::distance(Vec3((*queue.Batches()[0].bones)[1] * Vec4(0, 0, 0, 1)), Vec3(0, 3, 0)),
              0.0f, 1e-6f);
}

// What keeps a second piece out of the body's draw, and how it is drawn instead.
TEST_F(SkinnedMeshMergerTest, OnlyPiecesThatDrawAlikeOnTheSameBonesMerge) {
  using Change = std::function<void(SkinnedMeshRenderer & body, SkinnedMeshRenderer & piece)>;
  struct Case {
    const char* what;
    Change change;
    size_t draws;
    bool onGpu;  // apart, each draw carries its bones
  };
  const Case cases[] = {
      {"another colour",
       [](auto&, auto& piece) {
         piece.SetSharedMaterial(Material::Make(Color{0, 1, 0, 1}));
       },
       1, true},
      {"unlit", [](auto&, auto& piece) { piece.SharedMaterial()->shading = Shading::Unlit; }, 2,
       true},
      {"see-through", [](auto&, auto& piece) { piece.SharedMaterial()->color.a = 0.5f; }, 2, true},
      {"textured", [](auto&, auto& piece) { piece.SharedMaterial()->texture = "cloth"; }, 2, true},
      {"another rig",
       [this](auto&, auto& piece) {
         SceneObject& otherHips = Create("OtherHips");
         SceneObject& otherChest = Create("OtherChest", &otherHips.GetTransform());
         piece.bones = {Ref<Transform>(otherHips.GetTransform()),
                        Ref<Transform>(otherChest.GetTransform())};
       },
       2, true},
      {"other bind poses",
       [](auto&, auto& piece) {
         auto mesh = std::make_shared<Mesh>(*piece.sharedMesh);
         mesh->bindPoses[1] = glm::translate(Mat4(1.0f), Vec3(0, -1, 0));
         piece.sharedMesh = mesh;
       },
       2, true},
      {"more bones than the GPU holds",
       [](auto& body, auto& piece) {
         for (SkinnedMeshRenderer* r : {&body, &piece}) {
           auto mesh = std::make_shared<Mesh>(*r->sharedMesh);
           mesh->bindPoses.resize(kMaxGpuBones + 1, Mat4(1.0f));
           r->sharedMesh = mesh;
         }
       },
       2, false},
  };
  for (const Case& c : cases) {
    SkinnedMeshRenderer& body = Wear("Body", Strip(0.0f), Material::Make(Color{1, 0, 0, 1}));
    SkinnedMeshRenderer& piece = Wear("Piece", Strip(5.0f), Material::Make(Color{0, 0, 1, 1}));
    c.change(body, piece);
    Build();
    EXPECT_EQ(queue.Batches().size(), c.draws) << c.what;
    for (const DrawBatch& draw : queue.Batches()) {
      if (c.draws == 1) break;
      // Apart, each draws its own mesh with its material's colour, as a lone renderer does.
      EXPECT_EQ(draw.mesh->vertices.size(), 4u) << c.what;
      EXPECT_EQ(draw.bones != nullptr, c.onGpu) << c.what;
    }
    GetScene().DestroyImmediate(body.GetObject());
    GetScene().DestroyImmediate(piece.GetObject());
  }
}

TEST_F(SkinnedMeshMergerTest, APieceChangedAtRunTimeShowsInTheNextFrame) {
  SkinnedMeshRenderer& body = Wear("Body", Strip(0.0f), red);
  SkinnedMeshRenderer& shirt = Wear("Shirt", Strip(5.0f), glowing);
  Build();
  const Mesh* merged = queue.Batches()[0].mesh;
  uint64_t version = merged->version;
  Build();
  EXPECT_EQ(merged->version, version) << "nothing changed, nothing rewritten";
  // Another garment: its own vertex count.
  shirt.sharedMesh = Strip(5.0f, 7);
  ASSERT_EQ(Build().size(), 1u);
  EXPECT_EQ(queue.Batches()[0].mesh, merged);
  EXPECT_EQ(merged->vertices.size(), 11u);
  EXPECT_NE(merged->version, version);
  // A recoloured material.
  version = merged->version;
  glowing->color = Color{1, 1, 0, 1};
  Build();
  EXPECT_EQ(merged->vertices[10].color, Vec4(1, 1, 0, 1));
  EXPECT_EQ(merged->vertices[0].color, Vec4(1, 0, 0, 1));
  EXPECT_NE(merged->version, version);
  // Taken off: the body alone is its own mesh again.
  shirt.SetEnabled(false);
  ASSERT_EQ(Build().size(), 1u);
  EXPECT_EQ(queue.Batches()[0].mesh, body.sharedMesh.get());
  EXPECT_EQ(queue.Instances()[0].color, Vec4(1, 0, 0, 1));
  // Put back on.
  shirt.SetEnabled(true);
  ASSERT_EQ(Build().size(), 1u);
  EXPECT_EQ(queue.Batches()[0].mesh, merged);
  EXPECT_EQ(merged->vertices.size(), 11u);
}

TEST_F(SkinnedMeshMergerTest, ABlinkRewritesTheMergedVerticesWhileTheWeightsChange) {
  Wear("Body", Strip(0.0f), red);
  SkinnedMeshRenderer& face = Wear("Face", Strip(5.0f), red);
  Build();
  const Mesh& merged = *queue.Batches()[0].mesh;
  const std::vector<Vertex> body = Range(merged, 0, 4);
  for (float weight : {50.0f, 100.0f, 0.0f}) {
    face.SetBlendShapeWeight(0, weight);
    Build();
    EXPECT_FLOAT_EQ(merged.vertices[7].position.y, weight / 100.0f);
    const uint64_t version = merged.version;
    Build();
    EXPECT_EQ(merged.version, version) << "a held weight rewrites nothing";
  }
  const std::vector<Vertex> bodyAfter = Range(merged, 0, 4);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(bodyAfter[i].position, body[i].position);
}

// The shipped dressed characters: every piece on the body's bones, in one draw each.
TEST_F(SkinnedMeshMergerTest, EachShippedPresetIsOneDraw) {
  UseShippedAssets();
  const char* const presets[] = {"characters/Cap", "characters/Hood", "characters/Crown",
                                 "characters/Backpack", "characters/Helmet"};
  size_t pieces = 0;
  for (size_t i = 0; i < std::size(presets); ++i) {
    SceneObject* copy = Instantiate(TemplateRef{presets[i]},
                                    Vec3(2.0f * static_cast<float>(i), 0, 0), Quat(1, 0, 0, 0));
    ASSERT_NE(copy, nullptr) << presets[i];
    std::vector<SkinnedMeshRenderer*> renderers;
    copy->GetComponentsInChildren(renderers);
    pieces += renderers.size();
  }
  EXPECT_GE(pieces, 6u * std::size(presets));
  queue.Build(GetScene(), RenderView{});
  size_t skinned = 0;
  for (const DrawBatch& draw : queue.Batches())
    skinned += draw.bones != nullptr ? 1 : 0;
  EXPECT_EQ(skinned, std::size(presets));
}

}  // namespace
}  // namespace sr::test
