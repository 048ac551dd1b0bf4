/*
 * Checks how mesh renderers get their materials, from scene data and from code. A string in the
 * materials list is looked up as a file in the materials folder and shared by the renderers that
 * name it, while an object in the list is built in place. The tests load small JSON scenes, gather
 * the renderers from the object tree and inspect what they hold. Faulty references go through the
 * same load, and the log must then give the path of the entry and the reason.
 */
#include <gtest/gtest.h>

#include "engine/render/Material.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Renderer.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

class MaterialTest : public EngineTest {
 protected:
  // Runs before a test body loads a scene, because the JSON names MeshRenderer by its type.
  MaterialTest() { RegisterRenderTypes(); }

  // Hands one vector to each root in turn, so that the renderers of separate trees end up in one
  // list.
  std::vector<MeshRenderer*> Renderers() {
    std::vector<MeshRenderer*> all;
    for (SceneObject* top : GetScene().Roots()) {
      if (top != nullptr) top->GetComponentsInChildren<MeshRenderer>(all);
    }
    return all;
  }
};

TEST_F(MaterialTest, NamedMaterialIsOneSharedAsset) {
  WriteAsset("materials/Lava.json",
             R"({"color": [1, 0.2, 0], "emission": [0.5, 0.1, 0], "shading": "lit"})");
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [
      {"id": 1, "name": "A", "components": [
        {"type": "MeshRenderer", "fields": {"mesh": "box", "materials": ["Lava"]}}]},
      {"id": 2, "name": "B", "components": [
        {"type": "MeshRenderer", "fields": {"mesh": "box", "materials": ["Lava"]}}]}]})"));
  const std::vector<MeshRenderer*> renderers = Renderers();
  ASSERT_EQ(renderers.size(), 2u);
  const MaterialRef lava = renderers[0]->SharedMaterial();
  ASSERT_NE(lava, nullptr);
  EXPECT_EQ(lava, renderers[1]->SharedMaterial());
  EXPECT_EQ(lava->name, "Lava");
  // The file gives three numbers for a colour; the alpha then comes out as 1.
  EXPECT_EQ(lava->color, (Color{1.0f, 0.2f, 0.0f, 1.0f}));
  EXPECT_EQ(lava->emission, (Color{0.5f, 0.1f, 0.0f, 1.0f}));
  // Shared means shared: a change reaches every renderer that names it.
  lava->color.g = 0.9f;
  EXPECT_FLOAT_EQ(renderers[1]->SharedMaterial()->color.g, 0.9f);
}

TEST_F(MaterialTest, InlineMaterialBelongsToItsRenderer) {
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [{"id": 1, "name": "Puff", "components": [
      {"type": "MeshRenderer", "fields": {"mesh": "quad",
       "materials": [{"color": [0.5, 0.5, 0.5, 0.5], "shading": "particle"}]}}]}]})"));
  const MaterialRef m = Renderers().at(0)->SharedMaterial();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->shading, Shading::Particle);
  EXPECT_TRUE(m->IsTransparent());
  EXPECT_TRUE(m->name.empty());
}

struct BadMaterialCase {
  const char* name;
  const char* file;       // contents of materials/Bad.json, or nullptr for no file
  const char* reference;  // the JSON value of the field
  const char* expected;   // part of the one message
};

class BadMaterialTest : public MaterialTest,
                        public ::testing::WithParamInterface<BadMaterialCase> {};

TEST_P(BadMaterialTest, IsRefusedWithOneClearMessage) {
  const BadMaterialCase& c = GetParam();
  if (c.file != nullptr) WriteAsset("materials/Bad.json", c.file);
  // Cleared right before the load, so that a match below can only come from this case.
  Log().Clear();
  // The reference is pasted in as raw JSON: a name has to bring its own quotes, as in "Bad", and
  // an inline object goes in as it stands.
  LoadSceneJson(std::string(R"({"objects": [{"id": 1, "name": "A", "components": [
      {"type": "MeshRenderer", "fields": {"mesh": "box", "materials": [)") +
                    c.reference + "]}}]}]}",
                "Broken");
  // The path leads to the entry itself: first object, first component, first material.
  EXPECT_TRUE(Log().Contains("/objects/0/components/0/fields/materials/0"));
  EXPECT_TRUE(Log().Contains(c.expected)) << c.name;
}

// An unknown field is quoted in the message, and a wrong shading is answered with text that
// includes the accepted value "particle". The case names become test name suffixes, so they must
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadMaterialTest,
    ::testing::Values(
        BadMaterialCase{"missing", nullptr, R"("Nowhere")", "there is no"},
        BadMaterialCase{"unknownField", R"({"colour": [1, 0, 0]})", R"("Bad")", "'colour'"},
        BadMaterialCase{"badShading", R"({"shading": "shiny"})", R"("Bad")", "\"particle\""},
        BadMaterialCase{"notJson", "{", R"("Bad")", "not valid JSON"},
        BadMaterialCase{"badInline", nullptr, R"({"color": "red"})", "expected an array"},
        BadMaterialCase{"escapingName", nullptr, R"("../secret")", "not a valid material name"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(MaterialTest, SharedMaterialReplacesOnlyTheFirst) {
  MeshRenderer& r = Add<MeshRenderer>(Create("A"));
  const MaterialRef a = Material::Make(Color{1, 0, 0, 1});
  const MaterialRef b = Material::Make(Color{0, 1, 0, 1});
  const MaterialRef c = Material::Make(Color{0, 0, 1, 1});
  r.SetSharedMaterial(a);
  ASSERT_EQ(r.SharedMaterials().size(), 1u);
  r.SetSharedMaterials({a, b});
  // With two materials set, entry 0 alone is swapped: {a, b} becomes {c, b}.
  r.SetSharedMaterial(c);
  EXPECT_EQ(r.SharedMaterials(), (std::vector<MaterialRef>{c, b}));
}

}  // namespace
}  // namespace sr::test
