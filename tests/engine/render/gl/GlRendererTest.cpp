// Screenshot tests: the real GL backend draws into an offscreen pbuffer on Mesa's llvmpipe, and
// each test checks what a person would see at a few pixels rather than comparing golden images.

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "engine/core/Screen.h"
#include "engine/platform/OffscreenContext.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/Renderer.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/Png.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

constexpr int kSize = 64;

struct Pixel {
  int r, g, b;
};

class GlRendererTest : public EngineTest {
 protected:
  GlRendererTest() : context(kSize, kSize) {
    Screen::width = kSize;
    Screen::height = kSize;
    if (!context.Ok()) return;
    renderer = std::make_unique<GlRenderer>(GetScene());
    if (!renderer->Initialise()) return;
    GetScene().AddSystem(*renderer);
    SceneObject& eye = Create("Camera");
    eye.SetTag("MainCamera");
    eye.GetTransform().SetPosition(Vec3(0, 0, -5));
    camera = &Add<Camera>(eye);
    // A light travelling away from the camera lights what the camera sees face on.
    sun = &Add<Light>(Create("Sun"));
    sun->ambient = Color{0.2f, 0.2f, 0.2f, 1.0f};
  }

  ~GlRendererTest() override {
    if (renderer != nullptr) GetScene().RemoveSystem(*renderer);
    renderer.reset();
  }

  void SetUp() override {
    if (!context.Ok()) GTEST_SKIP() << "no offscreen GL: " << context.Error();
    ASSERT_TRUE(renderer->IsInitialised());
  }

  MeshRenderer& Place(Primitive shape, Color color, Vec3 position, Shading shading = Shading::Lit) {
    SceneObject& object = Create(Mesh::PrimitiveName(shape));
    object.GetTransform().SetPosition(position);
    MeshRenderer& r = Add<MeshRenderer>(object);
    r.mesh = Mesh::Get(shape);
    r.SetSharedMaterial(Material::Make(color, shading));
    return r;
  }

  // Draws one frame and returns the pixel at (x, y) counted from the top-left corner.
  void Frame() {
    Step();
    pixels = renderer->ReadPixels(kSize, kSize);
  }
  Pixel At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
    return Pixel{pixels[i], pixels[i + 1], pixels[i + 2]};
  }
  Pixel Centre() const { return At(kSize / 2, kSize / 2); }
  Pixel Sky() const {
    const Color c = renderer->skyColor;
    return Pixel{static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
                 static_cast<int>(c.b * 255 + 0.5f)};
  }
  static bool Near(Pixel a, Pixel b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
  }
  static bool IsRed(Pixel p) { return p.r > 150 && p.g < 40 && p.b < 40; }

  OffscreenContext context;
  std::unique_ptr<GlRenderer> renderer;
  Camera* camera = nullptr;
  Light* sun = nullptr;
  std::vector<uint8_t> pixels;
};

TEST_F(GlRendererTest, RedBoxAtTheCentreComesOutRedOnTheSky) {
  Place(Primitive::Box, Color{1, 0, 0, 1}, Vec3(0));
  Frame();
  EXPECT_TRUE(IsRed(Centre())) << Centre().r << " " << Centre().g << " " << Centre().b;
  EXPECT_TRUE(Near(At(1, 1), Sky()));
  EXPECT_TRUE(Near(At(kSize - 2, kSize - 2), Sky()));
}

TEST_F(GlRendererTest, PlusXIsOnTheRightAndPlusYAtTheTop) {
  Place(Primitive::Box, Color{1, 0, 0, 1}, Vec3(1.5f, 0, 0));
  Place(Primitive::Box, Color{0, 0, 1, 1}, Vec3(0, 1.5f, 0));
  Frame();
  const int right = kSize / 2 + 16, left = kSize / 2 - 16, top = kSize / 2 - 16;
  EXPECT_TRUE(IsRed(At(right, kSize / 2)));
  EXPECT_TRUE(Near(At(left, kSize / 2), Sky()));
  const Pixel up = At(kSize / 2, top);
  EXPECT_TRUE(up.b > 150 && up.r < 40) << up.r << " " << up.g << " " << up.b;
}

TEST_F(GlRendererTest, AMeshMadeWhereAFreedOneLayDrawsItsOwnVertices) {
  // Two quads alike in everything a GPU copy is checked by (version, vertex count) but where
  // they lie, made one after the other in the same storage, as the heap may place them.
  // Outlives the test: the scene, torn down after it, frees the last quad.
  alignas(Mesh) static unsigned char storage[sizeof(Mesh)];
  auto quadAt = [&](float x) {
    Mesh* mesh = new (storage) Mesh(Mesh::Build(Primitive::Quad));
    for (Vertex& vertex : mesh->vertices)
      vertex.position.x += x;
    return std::shared_ptr<const Mesh>(mesh, [](const Mesh* gone) { gone->~Mesh(); });
  };
  MeshRenderer& quad = Place(Primitive::Quad, Color{1, 0, 0, 1}, Vec3(0), Shading::Unlit);
  const int right = kSize / 2 + 16, left = kSize / 2 - 16;
  quad.mesh = quadAt(-1.5f);
  Frame();
  ASSERT_TRUE(IsRed(At(left, kSize / 2)));
  ASSERT_TRUE(Near(At(right, kSize / 2), Sky()));
  quad.mesh.reset();
  quad.mesh = quadAt(1.5f);
  Frame();
  EXPECT_TRUE(IsRed(At(right, kSize / 2)));
  EXPECT_TRUE(Near(At(left, kSize / 2), Sky())) << "the freed quad's vertices were drawn";
}

TEST_F(GlRendererTest, DisabledRendererAndInactiveObjectAreNotSeen) {
  Place(Primitive::Box, Color{1, 0, 0, 1}, Vec3(0)).SetEnabled(false);
  Place(Primitive::Sphere, Color{1, 0, 0, 1}, Vec3(0)).GetObject().SetActive(false);
  Frame();
  EXPECT_TRUE(Near(Centre(), Sky()));
}

TEST_F(GlRendererTest, WithoutACameraOnlyTheSkyIsDrawnAndOneWarningLogged) {
  Place(Primitive::Box, Color{1, 0, 0, 1}, Vec3(0)).GetTransform().SetLocalScale(Vec3(100));
  camera->GetObject().SetActive(false);
  Frame();
  Frame();
  EXPECT_TRUE(Near(Centre(), Sky()));
  EXPECT_TRUE(Near(At(1, 1), Sky()));
  EXPECT_EQ(Log().Count(LogLevel::Warning), 1u);
  EXPECT_TRUE(Log().Contains("MainCamera"));
}

TEST_F(GlRendererTest, NearerObjectHidesTheFartherOne) {
  Place(Primitive::Box, Color{0, 0, 1, 1}, Vec3(0, 0, 3));
  Place(Primitive::Box, Color{1, 0, 0, 1}, Vec3(0, 0, 0));
  Frame();
  EXPECT_TRUE(IsRed(Centre()));
}

TEST_F(GlRendererTest, LightColourTintsLitSurfacesButNotUnlitOnes) {
  sun->color = Color{0, 1, 0, 1};
  sun->ambient = Color{0, 0, 0, 1};
  Place(Primitive::Box, Color{1, 1, 1, 1}, Vec3(-1, 0, 0));
  Place(Primitive::Box, Color{1, 1, 1, 1}, Vec3(1, 0, 0), Shading::Unlit);
  Frame();
  const Pixel lit = At(kSize / 2 - 10, kSize / 2), unlit = At(kSize / 2 + 10, kSize / 2);
  EXPECT_TRUE(lit.g > 200 && lit.r < 20 && lit.b < 20) << lit.r << " " << lit.g << " " << lit.b;
  EXPECT_TRUE(Near(unlit, Pixel{255, 255, 255}));
}

TEST_F(GlRendererTest, EmissionGlowsWithoutLight) {
  sun->SetEnabled(false);
  MeshRenderer& r = Place(Primitive::Sphere, Color{0, 0, 0, 1}, Vec3(0));
  r.SharedMaterial()->emission = Color{1, 0, 0, 1};
  Frame();
  EXPECT_TRUE(IsRed(Centre()));
}

TEST_F(GlRendererTest, FogSwallowsFarObjectsAndFillsTheSky) {
  Fog& fog = Add<Fog>(Create("Fog"));
  fog.color = Color{0.5f, 0.5f, 0.5f, 1};
  fog.start = 10.0f;
  fog.end = 40.0f;
  Place(Primitive::Box, Color{1, 0, 0, 1}, Vec3(0, 0, 60)).GetTransform().SetLocalScale(Vec3(20));
  Place(Primitive::Box, Color{1, 0, 0, 1}, Vec3(1.2f, 0, 0));
  Frame();
  EXPECT_TRUE(Near(Centre(), Pixel{128, 128, 128})) << Centre().r;  // far box: only fog
  EXPECT_TRUE(Near(At(1, 1), Pixel{128, 128, 128}));                // sky: fog colour
  EXPECT_TRUE(IsRed(At(kSize / 2 + 14, kSize / 2)));                // near box: clear
}

TEST_F(GlRendererTest, SkyClimbsFromItsHorizonToItsZenith) {
  sr::Sky& sky = Add<sr::Sky>(Create("Sky"));
  sky.horizon = Color{1.0f, 0.5f, 0.0f, 1};
  sky.zenith = Color{0.0f, 0.0f, 1.0f, 1};
  sky.falloff = 1.0f;
  camera->GetTransform().SetEulerAngles(Vec3(-40.0f, 0.0f, 0.0f));  // looking up at 40°
  Frame();
  const Pixel top = At(kSize / 2, 1), bottom = At(kSize / 2, kSize - 2);
  EXPECT_GT(top.b, bottom.b + 40);  // higher up is bluer
  EXPECT_LT(top.r + 40, bottom.r);
  EXPECT_GT(bottom.r, 120);  // the lower edge sits some 10° above the horizon: still orange
  camera->GetTransform().SetEulerAngles(Vec3(60.0f, 0.0f, 0.0f));  // looking down: all horizon
  Frame();
  EXPECT_TRUE(Near(Centre(), Pixel{255, 128, 0}));
}

TEST_F(GlRendererTest, PostProcessProfileGradesTheWholeImage) {
  Place(Primitive::Box, Color{1, 0, 0, 1}, Vec3(0));
  PostProcessVolume& volume = Add<PostProcessVolume>(Create("Volume"));
  auto grey = std::make_shared<PostProcessProfile>();
  grey->saturation = 0.0f;
  auto dark = std::make_shared<PostProcessProfile>();
  dark->exposure = -12.0f;
  volume.profiles = {grey, dark};

  volume.SelectProfile(0);
  Frame();
  const Pixel c = Centre();
  EXPECT_TRUE(c.r == c.g && c.g == c.b && c.r > 0) << c.r << " " << c.g << " " << c.b;

  volume.SelectProfile(1);
  Frame();
  EXPECT_TRUE(Near(Centre(), Pixel{0, 0, 0}, 1));
  EXPECT_TRUE(Near(At(1, 1), Pixel{0, 0, 0}, 1));
}

TEST_F(GlRendererTest, VignetteDarkensTheCornersOnly) {
  Place(Primitive::Plane, Color{1, 1, 1, 1}, Vec3(0, 0, 2), Shading::Unlit)
      .GetTransform()
      .SetEulerAngles(Vec3(-90, 0, 0));  // stood up to face the camera
  Add<PostProcessVolume>(Create("Volume")).sharedProfile = [] {
    auto p = std::make_shared<PostProcessProfile>();
    p->vignette = 1.0f;
    return p;
  }();
  Frame();
  EXPECT_TRUE(Near(Centre(), Pixel{255, 255, 255}));
  EXPECT_LT(At(0, 0).r, 80);
}

TEST_F(GlRendererTest, ParticleBurstShowsUntilItEnds) {
  SceneObject& fx = Create("fx");
  ParticleSystem& ps = Add<ParticleSystem>(fx);
  ps.material = Material::Make(Color{1, 0, 0, 1}, Shading::Particle);
  ps.startSpeed = 0.0f;
  ps.gravity = Vec3(0.0f);
  ps.startSize = ps.endSize = 1.5f;
  ps.startColor = ps.endColor = Color{1, 1, 1, 1};
  ps.lifetime = 0.2f;
  ps.lifetimeVariation = 0.0f;
  ps.Play();
  Frame();
  EXPECT_TRUE(IsRed(Centre()));
  for (int i = 0; i < 15; ++i)
    Frame();
  EXPECT_FALSE(fx.ActiveSelf());
  EXPECT_TRUE(Near(Centre(), Sky()));
}

// Particles of different sprites share a draw, yet each shows its own picture: a confetti paper
// is solid out towards its corner, where a star has only its faint glow.
TEST_F(GlRendererTest, SpritesSharingADrawShowTheirOwnPictures) {
  const MaterialRef shared = Material::Make(Color{1, 0, 0, 1}, Shading::Particle);
  for (const auto& [sprite, x] :
       {std::pair{ParticleSprite::Confetti, -1.4f}, std::pair{ParticleSprite::Star, 1.4f}}) {
    SceneObject& fx = Create("fx");
    fx.GetTransform().SetPosition(Vec3(x, 0, 0));
    ParticleSystem& ps = Add<ParticleSystem>(fx);
    ps.material = shared;
    ps.sprite = sprite;
    ps.burstCount = 1;
    ps.startSpeed = 0.0f;
    ps.gravity = Vec3(0.0f);
    ps.startSize = ps.endSize = 2.4f;
    ps.startColor = ps.endColor = Color{1, 1, 1, 1};
    ps.lifetime = 10.0f;
    ps.Play();
  }
  Frame();
  EXPECT_EQ(renderer->LastStats().drawCalls, 2);            // the particles and the post pass
  const int left = kSize / 2 - 15, right = kSize / 2 + 15;  // about 1.4 units each way
  const int corner = 7, above = 4;  // about a quarter and a sixth of the sprite's size
  EXPECT_TRUE(IsRed(At(left, kSize / 2)));
  EXPECT_TRUE(IsRed(At(right, kSize / 2)));
  EXPECT_TRUE(IsRed(At(left + corner, kSize / 2 - above)));
  EXPECT_TRUE(Near(At(right + corner, kSize / 2 - above), Sky(), 16));
}

// Materials that differ only in colour share a draw; each object still shows its own colour.
TEST_F(GlRendererTest, ManyObjectsTakeOneDrawPerMeshPlusThePostPass) {
  const MaterialRef a = Material::Make(Color{1, 0, 0, 1}), b = Material::Make(Color{0, 1, 0, 1});
  for (int i = 0; i < 2000; ++i) {
    SceneObject& object = Create("o");
    object.GetTransform().SetPosition(
        Vec3(static_cast<float>(i % 100) - 50.0f, 0.0f, static_cast<float>(i / 100) + 5.0f));
    MeshRenderer& r = Add<MeshRenderer>(object);
    r.mesh = Mesh::Get(i % 2 == 0 ? Primitive::Box : Primitive::Sphere);
    r.SetSharedMaterial(i % 3 == 0 ? a : b);
  }
  Frame();
  EXPECT_EQ(renderer->LastStats().drawCalls, 3);
  EXPECT_EQ(renderer->LastStats().instances, 2000);
  bool red = false, green = false;
  for (size_t p = 0; p + 3 < pixels.size(); p += 4) {
    red = red || (pixels[p] > 2 * pixels[p + 1] + 20 && pixels[p] > 2 * pixels[p + 2] + 20);
    green = green || (pixels[p + 1] > 2 * pixels[p] + 20 && pixels[p + 1] > 2 * pixels[p + 2] + 20);
  }
  EXPECT_TRUE(red);
  EXPECT_TRUE(green);
}

TEST_F(GlRendererTest, ScreenshotRoundTripsThroughPng) {
  Place(Primitive::Box, Color{1, 0, 0, 1}, Vec3(0));
  Frame();
  const std::filesystem::path file = DataDir() / "shot.png";
  std::filesystem::create_directories(DataDir());
  ASSERT_TRUE(gl::WritePng(file, kSize, kSize, pixels));
  int w = 0, h = 0, n = 0;
  stbi_uc* back = stbi_load(file.string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(w, kSize);
  EXPECT_EQ(h, kSize);
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), back));
  stbi_image_free(back);
  EXPECT_FALSE(gl::WritePng(file, kSize + 1, kSize, pixels));
  EXPECT_TRUE(Log().Contains("do not make a"));
}

TEST_F(GlRendererTest, TexturedMaterialShowsItsImage) {
  // A 2 × 2 image: top row green, bottom row blue.
  const std::vector<uint8_t> image = {0, 255, 0,   255, 0, 255, 0,   255,
                                      0, 0,   255, 255, 0, 0,   255, 255};
  std::filesystem::create_directories(AssetsDir() / "textures");
  ASSERT_TRUE(gl::WritePng(AssetsDir() / "textures" / "stripes.png", 2, 2, image));
  MeshRenderer& quad = Place(Primitive::Quad, Color{1, 1, 1, 1}, Vec3(0), Shading::Unlit);
  quad.GetTransform().SetLocalScale(Vec3(8));
  quad.SharedMaterial()->texture = "stripes";
  Frame();
  const Pixel top = At(kSize / 2, 8), bottom = At(kSize / 2, kSize - 8);
  EXPECT_TRUE(top.g > 200 && top.b < 60) << top.g << " " << top.b;
  EXPECT_TRUE(bottom.b > 200 && bottom.g < 60) << bottom.g << " " << bottom.b;
}

// A bar 0.4 wide and 3 tall about the origin, red by its vertex colours: the lower two rows of
// vertices on bone 0, the top row on bone 1; both bones bind at the origin.
std::shared_ptr<Mesh> SkinnedBar() {
  auto mesh = std::make_shared<Mesh>();
  for (float y : {-1.5f, 0.0f, 1.5f}) {
    for (float x : {-0.2f, 0.2f}) {
      Vertex v{Vec3(x, y, 0), Vec3(0, 0, -1), Vec2(0)};
      v.color = Vec4(1, 0, 0, 1);
      mesh->vertices.push_back(v);
      BoneWeights w;
      w.bones = {static_cast<uint16_t>(y > 1.0f ? 1 : 0), 0, 0, 0};
      w.weights = {1, 0, 0, 0};
      mesh->boneWeights.push_back(w);
    }
  }
  // Both windings, so the bar shows whichever way it turns.
  mesh->indices = {0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3, 0, 3, 2, 0, 1, 3, 2, 5, 4, 2, 3, 5};
  mesh->bindPoses = {Mat4(1.0f), Mat4(1.0f)};
  return mesh;
}

TEST_F(GlRendererTest, ABentBoneBendsTheDrawnMesh) {
  SceneObject& hips = Create("Hips");
  SceneObject& chest = Create("Chest", &hips.GetTransform());
  SkinnedMeshRenderer& bar = Add<SkinnedMeshRenderer>(Create("Bar"));
  bar.sharedMesh = SkinnedBar();
  bar.bones = {Ref<Transform>(hips.GetTransform()), Ref<Transform>(chest.GetTransform())};
  bar.SetSharedMaterial(Material::Make(Color{}, Shading::Unlit));
  const int near = 12;  // about 1.1 units from the centre
  Frame();
  EXPECT_TRUE(IsRed(At(kSize / 2, kSize / 2 - near)));  // the top half stands up
  EXPECT_TRUE(Near(At(kSize / 2 - near, kSize / 2), Sky()));
  chest.GetTransform().SetLocalEulerAngles(Vec3(0, 0, 90));  // turns +y onto −x: to the left
  Frame();
  EXPECT_TRUE(Near(At(kSize / 2, kSize / 2 - near), Sky()));
  EXPECT_TRUE(IsRed(At(kSize / 2 - near, kSize / 2)));
  EXPECT_TRUE(IsRed(At(kSize / 2, kSize / 2 + near)));  // the lower half stays
  EXPECT_EQ(renderer->LastStats().drawCalls, 2);        // the bar and the post pass
}

// Pieces worn on one rig are one draw, yet each shows its own material's colour and glow, and
// a material recoloured at run time shows in the next frame.
TEST_F(GlRendererTest, PiecesOnOneRigAreOneDrawInTheirOwnColours) {
  SceneObject& hips = Create("Hips");
  SceneObject& chest = Create("Chest", &hips.GetTransform());
  auto wear = [&](float x, MaterialRef material) {
    auto mesh = SkinnedBar();
    for (Vertex& v : mesh->vertices) {
      v.position.x += x;
      v.color = Vec4(1.0f);
    }
    SkinnedMeshRenderer& piece = Add<SkinnedMeshRenderer>(Create("Piece"));
    piece.sharedMesh = mesh;
    piece.bones = {Ref<Transform>(hips.GetTransform()), Ref<Transform>(chest.GetTransform())};
    piece.SetSharedMaterial(std::move(material));
  };
  const MaterialRef left = Material::Make(Color{1, 0, 0, 1}, Shading::Unlit);
  wear(-1.0f, left);
  wear(1.0f, Material::Make(Color{0, 0, 0, 1}, Shading::Unlit, Color{0, 1, 0, 1}));
  const int side = 11;  // about a unit
  Frame();
  EXPECT_EQ(renderer->LastStats().drawCalls, 2);  // the pieces and the post pass
  EXPECT_TRUE(IsRed(At(kSize / 2 - side, kSize / 2)));
  const Pixel glow = At(kSize / 2 + side, kSize / 2);
  EXPECT_TRUE(glow.g > 200 && glow.r < 40 && glow.b < 40) << glow.r << " " << glow.g;
  left->color = Color{0, 0, 1, 1};
  Frame();
  const Pixel recoloured = At(kSize / 2 - side, kSize / 2);
  EXPECT_TRUE(recoloured.b > 200 && recoloured.r < 40) << recoloured.r << " " << recoloured.b;
}

}  // namespace
}  // namespace sr::test
