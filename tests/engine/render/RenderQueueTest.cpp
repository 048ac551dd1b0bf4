/*
 * Checks how RenderQueue turns a scene into sorted batches of instances. Each test fills the scene
 * with mesh renderers, particle systems or blob shadows, builds the queue, and then reads batches,
 * instances and statistics together: a batch names its mesh and material and points at a
 * contiguous run in the shared instance list. The queue is a snapshot, so a change to the scene
 * shows only after another build. Between them the tests cover which materials may share a draw,
 * the order of draws, what is hidden, and how billboards and shadows are placed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/render/BlobShadow.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleAtlas.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

class RenderQueueTest : public EngineTest {
 protected:
  // The returned renderer lets a test hide, reparent or recolour the object afterwards. A null
  // material is accepted, which gives a renderer that has a mesh but nothing to draw it with.
  MeshRenderer& Place(const std::string& name, Primitive shape, const MaterialRef& material,
                      Vec3 position = Vec3(0.0f)) {
    SceneObject& object = Create(name);
    object.GetTransform().SetPosition(position);
    MeshRenderer& r = Add<MeshRenderer>(object);
    r.mesh = Mesh::Get(shape);
    r.SetSharedMaterial(material);
    return r;
  }

  // Returns the fixture's single queue, so a reference kept from an earlier call shows the latest
  // build, not the one it was taken from.
  const RenderQueue& Build() {
    queue.Build(GetScene(), RenderView{});
    return queue;
  }

  // Instances per (mesh, red channel of their colour), from the batches.
  std::map<std::pair<const Mesh*, float>, uint32_t> Counts() const {
    // The red channel is enough to tell red (1) from blue (0). The flat material is white, so its
    // instances would be counted together with the red ones.
    std::map<std::pair<const Mesh*, float>, uint32_t> counts;
    for (const DrawBatch& b : queue.Batches()) {
      for (uint32_t i = 0; i < b.instanceCount; ++i)
        ++counts[{b.mesh, queue.Instances()[b.firstInstance + i].color.x}];
    }
    return counts;
  }

  RenderQueue queue;
  MaterialRef red = Material::Make(Color{1, 0, 0, 1});
  MaterialRef blue = Material::Make(Color{0, 0, 1, 1});
  MaterialRef flat = Material::Make(Color{1, 1, 1, 1}, Shading::Unlit);
};

TEST_F(RenderQueueTest, OneDrawPerMeshAndMaterialKindWhateverTheObjectCount) {
  // Interleaved on purpose: the batcher, not the scene order, brings instances together.
  for (int i = 0; i < 60; ++i) {
    // The shape follows i % 2 and the colour i % 3, so the pattern repeats every 6 objects: one
    // red box, two blue boxes, one red sphere and two blue spheres. Ten repeats give the counts
    // checked below.
    Place("o" + std::to_string(i), i % 2 == 0 ? Primitive::Box : Primitive::Sphere,
          i % 3 == 0 ? red : blue, Vec3(static_cast<float>(i), 0, 0));
  }
  const RenderQueue& q = Build();
  // Red and blue differ only in colour: one draw per mesh, each instance in its own colour.
  ASSERT_EQ(q.Batches().size(), 2u);
  EXPECT_EQ(q.Stats().drawCalls, 2);
  EXPECT_EQ(q.Stats().instances, 60);
  const Mesh* box = Mesh::Get(Primitive::Box).get();
  const Mesh* sphere = Mesh::Get(Primitive::Sphere).get();
  const auto counts = Counts();
  EXPECT_EQ(counts.at({box, 1.0f}), 10u);     // red: i % 6 == 0
  EXPECT_EQ(counts.at({box, 0.0f}), 20u);     // blue: even, not a multiple of 3
  EXPECT_EQ(counts.at({sphere, 1.0f}), 10u);  // red: i % 6 == 3
  EXPECT_EQ(counts.at({sphere, 0.0f}), 20u);
  // Each batch's instances are the placements of its own objects, contiguous.
  uint32_t next = 0;
  for (const DrawBatch& b : q.Batches()) {
    // Every batch must start where the one before it ended. With the total compared after the
    // loop, this shows that no instance is skipped or drawn by two batches.
    EXPECT_EQ(b.firstInstance, next);
    next += b.instanceCount;
  }
  EXPECT_EQ(next, q.Instances().size());
}

// What a material may change and still share its draw: colour and emission only.
TEST_F(RenderQueueTest, MaterialsThatDrawDifferentlyKeepTheirOwnDraws) {
  const MaterialRef glowing = Material::Make(Color{0, 1, 0, 1}, Shading::Lit, {1, 1, 0, 1});
  const MaterialRef textured = Material::Make(Color{1, 1, 1, 1});
  textured->texture = "stripes";
  const MaterialRef glass = Material::Make(Color{1, 1, 1, 0.5f});
  const MaterialRef glow = Material::Make(Color{1, 1, 1, 0.5f});
  // Glass and glow have the same colour and alpha, so the blend mode alone must keep them apart.
  glow->blend = Blend::Additive;
  Place("red", Primitive::Box, red);
  Place("glowing", Primitive::Box, glowing);
  Place("flat", Primitive::Box, flat);
  Place("textured", Primitive::Box, textured);
  Place("glass", Primitive::Box, glass);
  Place("glow", Primitive::Box, glow);
  const RenderQueue& q = Build();
  // Red and glowing together; unlit, textured, glass and additive glow apart.
  ASSERT_EQ(q.Batches().size(), 5u);
  EXPECT_EQ(q.Batches()[0].instanceCount, 2u);
  // The glowing box was placed after the red one and is expected second in their common batch,
  // with its own colour and emission.
  const InstanceData& second = q.Instances()[q.Batches()[0].firstInstance + 1];
  EXPECT_EQ(second.color, Vec4(0, 1, 0, 1));
  EXPECT_EQ(Vec3(second.emission), Vec3(1, 1, 0));
  EXPECT_TRUE(q.Batches()[3].material->IsTransparent());  // transparent last
  EXPECT_TRUE(q.Batches()[4].material->IsTransparent());
}

TEST_F(RenderQueueTest, SortsSoEachMaterialKindIsBoundOnce) {
  // Three shapes and two materials repeat every 6 objects, so 12 objects cover each combination
  // twice and should collapse to 6 batches.
  for (int i = 0; i < 12; ++i)
    Place("o" + std::to_string(i), static_cast<Primitive>(i % 3), i % 2 == 0 ? red : flat);
  const RenderQueue& q = Build();
  ASSERT_EQ(q.Batches().size(), 6u);
  int materialSwitches = 0;
  // One switch over six batches means all draws of one material come before those of the other.
  // Sorting by mesh first would switch at least three times, once within each mesh.
  for (size_t i = 1; i < q.Batches().size(); ++i)
    materialSwitches += q.Batches()[i].material != q.Batches()[i - 1].material ? 1 : 0;
  EXPECT_EQ(materialSwitches, 1);
  // Two shading modes, two kinds of material, a mesh per draw: 2 + 2 + 6.
  EXPECT_EQ(q.Stats().stateChanges, 10);
}

TEST_F(RenderQueueTest, HiddenRenderersAreNotDrawn) {
  Place("shown", Primitive::Box, red);
  Place("disabled", Primitive::Box, red).SetEnabled(false);
  Place("inactive", Primitive::Box, red).GetObject().SetActive(false);
  Place("noMaterial", Primitive::Box, nullptr);
  // The child's own renderer and object stay switched on; only its inactive parent should hide it.
  MeshRenderer& parentOff = Place("child", Primitive::Box, red);
  SceneObject& parent = Create("parent");
  parentOff.GetTransform().SetParent(&parent.GetTransform());
  parent.SetActive(false);
  Add<MeshRenderer>(Create("noMesh")).SetSharedMaterial(red);
  // Of the six renderers only the first is drawn. Each of the others fails for a single reason, so
  // a broken check raises the count.
  EXPECT_EQ(Build().Stats().instances, 1);
}

TEST_F(RenderQueueTest, SwappingASharedMaterialRecoloursTheObjectOrMovesItToAnotherDraw) {
  Place("a", Primitive::Box, red);
  MeshRenderer& b = Place("b", Primitive::Box, red);
  EXPECT_EQ(Build().Batches().size(), 1u);
  b.SetSharedMaterial(blue);
  EXPECT_EQ(Build().Batches().size(), 1u);
  const Mesh* box = Mesh::Get(Primitive::Box).get();
  // Counts reads the last build, so it has to follow the rebuild that picked up the new material.
  EXPECT_EQ(Counts().at({box, 1.0f}), 1u);
  EXPECT_EQ(Counts().at({box, 0.0f}), 1u);
  b.SetSharedMaterial(flat);
  EXPECT_EQ(Build().Batches().size(), 2u);
}

TEST_F(RenderQueueTest, EachMaterialOfAListDrawsTheMeshAgain) {
  MeshRenderer& r = Place("a", Primitive::Box, red);
  // One mesh with a lit and an unlit material: two draws of one instance each, since the shading
  // modes cannot share a batch.
  r.SetSharedMaterials({red, flat});
  const RenderQueue& q = Build();
  EXPECT_EQ(q.Stats().drawCalls, 2);
  EXPECT_EQ(q.Stats().instances, 2);
}

TEST_F(RenderQueueTest, InstancesCarryWorldPlacement) {
  SceneObject& parent = Create("parent");
  parent.GetTransform().SetPosition(Vec3(10, 0, 0));
  MeshRenderer& r = Place("child", Primitive::Box, red);
  r.GetTransform().SetParent(&parent.GetTransform(), false);
  // Set after attaching, so the position is relative to the parent: (10, 0, 0) plus (0, 2, 0)
  // gives the world position expected below.
  r.GetTransform().SetLocalPosition(Vec3(0, 2, 0));
  const RenderQueue& q = Build();
  ASSERT_EQ(q.Instances().size(), 1u);
  // Matrices are stored by column, and column 3 holds the translation.
  EXPECT_EQ(Vec3(q.Instances()[0].model[3]), Vec3(10, 2, 0));
}

TEST_F(RenderQueueTest, TransparentDrawsComeAfterOpaqueOnes) {
  const MaterialRef glass = Material::Make(Color{1, 1, 1, 0.5f});
  // The glass is placed first on purpose, so scene order alone would give the wrong result.
  Place("glass", Primitive::Sphere, glass);
  Place("wall", Primitive::Box, red);
  const RenderQueue& q = Build();
  ASSERT_EQ(q.Batches().size(), 2u);
  EXPECT_EQ(q.Batches()[0].material, red.get());
  EXPECT_EQ(q.Batches()[1].material, glass.get());
}

TEST_F(RenderQueueTest, FindsTheSceneLightFogAndActiveProfile) {
  // The disabled light is created before the sun, so a search that ignored the enabled state could
  // pick it.
  Light& off = Add<Light>(Create("off"));
  off.SetEnabled(false);
  Light& sun = Add<Light>(Create("sun"));
  Fog& fog = Add<Fog>(Create("fog"));
  PostProcessVolume& volume = Add<PostProcessVolume>(Create("volume"));
  // Both profiles are set to show that the queue follows the volume's own choice of profile over
  // the shared one.
  volume.sharedProfile = std::make_shared<PostProcessProfile>();
  volume.profile = std::make_shared<PostProcessProfile>();
  const RenderQueue& q = Build();
  EXPECT_EQ(q.MainLight(), &sun);
  EXPECT_EQ(q.SceneFog(), &fog);
  EXPECT_EQ(q.Profile(), volume.profile.get());
}

TEST_F(RenderQueueTest, ParticlesAreBillboardsFacingTheView) {
  SceneObject& object = Create("fx");
  ParticleSystem& ps = Add<ParticleSystem>(object);
  ps.burstCount = 5;
  ps.startSize = 2.0f;
  ps.Play();
  RenderView view;
  view.rotation = AngleAxisDegrees(90.0f, kUp);  // looking along +x
  queue.Build(GetScene(), view);
  ASSERT_EQ(queue.Batches().size(), 1u);
  EXPECT_EQ(queue.Batches()[0].mesh, ParticleAtlas::SpriteMesh().get());
  EXPECT_EQ(queue.Batches()[0].instanceCount, 5u);
  // The quad faces −z; turned with the view it must face back along −x, at the particle's size.
  const Mat4& model = queue.Instances()[0].model;
  // The zero w leaves the particle's position out of the direction, and normalising removes its
  // size.
  const Vec3 normal = glm::normalize(Vec3(model * Vec4(0, 0, -1, 0)));
  EXPECT_NEAR(normal.x, -1.0f, 1e-5f);
  // The length of the first column is the scale along the quad's own x axis, here the start size
  // of 2.
  EXPECT_NEAR(glm::length(Vec3(model[0])), 2.0f, 1e-5f);
}

// Particles of every system share a draw while their materials draw alike, whatever their
// sprites (another colour or picture alone does not part them; another blend does).
TEST_F(RenderQueueTest, ParticlesShareOneDrawPerMaterialKind) {
  struct Case {
    ParticleSprite first, second;
    bool sameMaterial;
    Blend secondBlend;
    size_t draws;
  };
  // The second and third rows swap the sprites to show that the order of the systems does not
  // matter. The last two use separate materials, first differing in colour only, then in blend
  // mode as well.
  const Case cases[] = {
      {ParticleSprite::Star, ParticleSprite::Star, true, Blend::Alpha, 1},
      {ParticleSprite::Star, ParticleSprite::Shard, true, Blend::Alpha, 1},
      {ParticleSprite::Shard, ParticleSprite::Star, true, Blend::Alpha, 1},
      {ParticleSprite::Puff, ParticleSprite::Puff, false, Blend::Alpha, 1},
      {ParticleSprite::Puff, ParticleSprite::Puff, false, Blend::Additive, 2},
  };
  for (const Case& c : cases) {
    const MaterialRef shared = Material::Make(Color{}, Shading::Particle);
    SceneObject& a = Create("a");
    SceneObject& b = Create("b");
    ParticleSystem& one = Add<ParticleSystem>(a);
    ParticleSystem& two = Add<ParticleSystem>(b);
    one.sprite = c.first;
    two.sprite = c.second;
    one.material = shared;
    two.material = c.sameMaterial ? shared : Material::Make(Color{0, 1, 0, 1}, Shading::Particle);
    if (!c.sameMaterial) two.material->blend = c.secondBlend;
    one.Play();
    two.Play();
    Build();
    EXPECT_EQ(queue.Batches().size(), c.draws);
    // No step runs between Play and the build, so both full bursts must already be present.
    EXPECT_EQ(queue.Stats().instances, one.burstCount + two.burstCount);
    // Within a draw the sprites blend one picture after another, as in draws of their own: each
    // instance names its sprite's cell.
    for (const DrawBatch& draw : queue.Batches()) {
      for (uint32_t i = 1; i < draw.instanceCount; ++i) {
        EXPECT_LE(queue.Instances()[draw.firstInstance + i - 1].emission.w,
                  queue.Instances()[draw.firstInstance + i].emission.w);
      }
    }
    // The lower-numbered sprite comes first whichever system was created first, so the Star and
    // Shard rows must start with the same cell.
    EXPECT_EQ(queue.Instances().front().emission.w,
              static_cast<float>(std::min(static_cast<int>(c.first), static_cast<int>(c.second))));
    // Both systems go before the next row, or their particles would be counted in its draws too.
    GetScene().DestroyImmediate(a);
    GetScene().DestroyImmediate(b);
  }
}

TEST_F(RenderQueueTest, ShadowsLieUnderTheirObjectsFadingWithHeightInOneDraw) {
  struct Case {
    float height;
    float opacity, size;  // of the drawn shadow; 0: none
  };
  // Opacity falls linearly over the 4 units: at height 2 it is 0.4 * (1 - 2 / 4) = 0.2. The size
  // shrinks more slowly, to three quarters of 1.2, which is 0.9. From 4 units up nothing is drawn.
  const Case cases[] = {
      {0.0f, 0.4f, 1.2f}, {2.0f, 0.2f, 0.9f}, {4.0f, 0.0f, 0.0f}, {7.0f, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    SceneObject& object = Create("jumper");
    object.GetTransform().SetPosition(Vec3(3.0f, c.height, 5.0f));
    Add<BlobShadow>(object);  // size 1.2, opacity 0.4, fades out 4 units up
  }
  Build();
  ASSERT_EQ(queue.Batches().size(), 1u);
  // Four objects but two instances: fully faded shadows are left out, not drawn with zero opacity.
  // The remaining two are expected in creation order, which lets the loop match them to the first
  // two rows.
  ASSERT_EQ(queue.Instances().size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const InstanceData& shadow = queue.Instances()[i];
    EXPECT_NEAR(shadow.color.w, cases[i].opacity, 1e-5f);
    EXPECT_NEAR(glm::length(Vec3(shadow.model[0])), cases[i].size, 1e-5f);
    EXPECT_NEAR(shadow.model[3].x, 3.0f, 1e-5f);
    EXPECT_NEAR(shadow.model[3].z, 5.0f, 1e-5f);
    EXPECT_LT(shadow.model[3].y, 0.05f);  // on the ground, whatever the height
    // The quad's -z side is its face, so it must point straight up for a shadow lying flat.
    const Vec3 facing = glm::normalize(Vec3(shadow.model * Vec4(0, 0, -1, 0)));
    EXPECT_NEAR(facing.y, 1.0f, 1e-5f);
  }
}

TEST_F(RenderQueueTest, AShadowIsHiddenWithItsObjectsRenderer) {
  MeshRenderer& shown = Place("shown", Primitive::Sphere, red);
  MeshRenderer& collected = Place("collected", Primitive::Sphere, red, Vec3(2, 0, 0));
  Add<BlobShadow>(shown.GetObject());
  Add<BlobShadow>(collected.GetObject());
  Step(1);  // the shadows find their renderers at start
  collected.SetEnabled(false);
  Build();
  std::vector<float> shadowsAt;
  for (const DrawBatch& b : queue.Batches()) {
    // The visible spheres are batched too; shadows are told apart by the address of their one
    // common material.
    if (b.material != &BlobShadow::DrawMaterial()) continue;
    for (uint32_t i = 0; i < b.instanceCount; ++i)
      shadowsAt.push_back(queue.Instances()[b.firstInstance + i].model[3].x);
  }
  // The shown sphere stands at x = 0 and the collected one at x = 2, so a single 0 means only the
  // shown sphere kept its shadow.
  EXPECT_EQ(shadowsAt, std::vector<float>{0.0f});
  // No further step is run, so the shadow must follow its renderer's state at build time.
  collected.SetEnabled(true);
  Build();
  EXPECT_EQ(queue.Stats().instances, 4) << "both spheres and both shadows";
}

}  // namespace
}  // namespace sr::test
