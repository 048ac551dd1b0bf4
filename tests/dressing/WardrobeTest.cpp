/*
 * Checks how worn clothing is rebuilt on a body's skeleton. LoadBody() has to run first, because
 * Wear() looks the body up in the scene; Wear() then writes a template, instantiates it and hands
 * the copy to the body's Wardrobe. The new renderers exist as soon as that call returns, but the
 * clothing's old children stay until the frame ends, so the tests call Step() before they judge
 * the final children. Bones are compared by address with the body's own, which are found by path.
 */
#include "dressing/Wardrobe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dressing/DressingScene.h"
#include "engine/core/Scene.h"
#include "engine/data/Instantiate.h"
#include "engine/render/Renderer.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

using sr::SceneObject;
using sr::SkinnedMeshRenderer;
using sr::Transform;
using test::ClothingTemplate;
using test::PieceRenderer;

class WardrobeTest : public sr::test::EngineTest {
 protected:
  WardrobeTest() { WriteAsset("materials/Cloth.json", R"({"color": [0.2, 0.4, 0.9]})"); }

  /// Loads a scene holding only the body (with `extraChildren` under it).
  void LoadBody(const std::string& extraChildren = "") {
    // The extra children are spliced into the JSON as raw text, so a caller passes them with a
    // leading comma.
    ASSERT_TRUE(LoadSceneJson(R"({"objects": [)" + test::BodyObject(extraChildren) + "]}"));
    Step();
  }

  SceneObject& Body() { return *FindAnywhere("Body"); }
  Transform& BodyBone(const std::string& path) { return *Body().GetTransform().Find(path); }

  /// Copies the template `name` (written from `json`) as a root and has the body wear it.
  SceneObject& Wear(const std::string& name, const std::string& json) {
    // The template has to be written before Instantiate() looks it up by name.
    WriteAsset("templates/" + name + ".json", json);
    SceneObject* copy =
        sr::Instantiate(sr::TemplateRef{name}, sr::Vec3(0.0f), glm::identity<sr::Quat>());
    EXPECT_NE(copy, nullptr);
    Body().GetComponent<Wardrobe>()->Wear(*copy, Body());
    return *copy;
  }

  static std::vector<SkinnedMeshRenderer*> Renderers(const SceneObject& clothing) {
    std::vector<SkinnedMeshRenderer*> found;
    clothing.GetComponentsInChildren(found, true);
    return found;
  }

  static std::vector<std::string> ChildNames(const SceneObject& object) {
    std::vector<std::string> names;
    // Lists direct children in sibling order, duplicates included; the bones nested below "Hips"
    // do not appear.
    for (const Transform* child : object.GetTransform().Children()) {
      names.push_back(child->GetObject().Name());
    }
    return names;
  }
};

TEST_F(WardrobeTest, RebuildsTheRenderersOnTheBodysBonesAndDropsTheClothingsOwnSkeleton) {
  LoadBody();
  // "Head" is listed before its ancestor "Hips" on purpose: the rebuilt bones must follow the
  // source renderer's order, not the order of the hierarchy.
  SceneObject& shirt = Wear("Shirt", ClothingTemplate("Shirt", {{"ShirtMesh", {"Head", "Hips"}}}));
  ASSERT_EQ(&shirt.GetTransform().Parent()->GetObject(), &Body());
  // Until the frame ends the clothing still holds its own skeleton beside the rebuilt renderer.
  EXPECT_EQ(ChildNames(shirt), (std::vector<std::string>{"Hips", "ShirtMesh", "ShirtMesh"}));

  Step();
  ASSERT_EQ(ChildNames(shirt), std::vector<std::string>{"ShirtMesh"});
  const std::vector<SkinnedMeshRenderer*> rebuilt = Renderers(shirt);
  ASSERT_EQ(rebuilt.size(), 1u);
  ASSERT_EQ(rebuilt[0]->bones.size(), 2u);
  EXPECT_EQ(rebuilt[0]->bones[0].Get(), &BodyBone("Hips/Spine/Head"));
  EXPECT_EQ(rebuilt[0]->bones[1].Get(), &BodyBone("Hips"));
  ASSERT_NE(rebuilt[0]->sharedMesh, nullptr);
  ASSERT_EQ(rebuilt[0]->SharedMaterials().size(), 1u);
  EXPECT_NE(rebuilt[0]->SharedMaterial(), nullptr);
}

TEST_F(WardrobeTest, SharesTheSourcesMeshAndMaterials) {
  LoadBody();
  WriteAsset("templates/Shirt.json", test::SimplePiece("Shirt"));
  SceneObject* copy =
      sr::Instantiate(sr::TemplateRef{"Shirt"}, sr::Vec3(0.0f), glm::identity<sr::Quat>());
  ASSERT_NE(copy, nullptr);
  const SkinnedMeshRenderer& source = *Renderers(*copy).at(0);
  // Mesh and materials are copied out before Wear(), because the source renderer is gone after the
  // Step(). From then on only its address is used.
  const sr::MeshRef mesh = source.sharedMesh;
  const std::vector<sr::MaterialRef> materials = source.SharedMaterials();
  Body().GetComponent<Wardrobe>()->Wear(*copy, Body());
  Step();
  const SkinnedMeshRenderer& rebuilt = *Renderers(*copy).at(0);
  EXPECT_NE(&rebuilt, &source);
  EXPECT_EQ(rebuilt.sharedMesh, mesh);
  EXPECT_EQ(rebuilt.SharedMaterials(), materials);
}

TEST_F(WardrobeTest, OfTwoBonesWithOneNameTheLaterInDepthFirstOrderWins) {
  // Depth first: Hips, Spine, Head, then Extra and its own "Spine", which is visited last.
  LoadBody(R"(, {"id": 5, "name": "Extra", "children": [{"id": 6, "name": "Spine"}]})");
  SceneObject& shirt = Wear("Shirt", ClothingTemplate("Shirt", {{"ShirtMesh", {"Spine"}}}));
  Step();
  const std::vector<SkinnedMeshRenderer*> rebuilt = Renderers(shirt);
  ASSERT_EQ(rebuilt.size(), 1u);
  ASSERT_EQ(rebuilt[0]->bones.size(), 1u);
  // The path tells the two apart: "Extra/Spine" is the later one, "Hips/Spine" the earlier.
  EXPECT_EQ(rebuilt[0]->bones[0].Get(), &BodyBone("Extra/Spine"));
}

TEST_F(WardrobeTest, AnInactiveRendererIsNotRebuiltAndGoesWithTheClothingsChildren) {
  LoadBody();
  SceneObject& shirt =
      Wear("Shirt",
           ClothingTemplate("Shirt", {{"Sleeves", {"Spine"}, false}, {"Front", {"Spine"}, true}}));
  Step();
  EXPECT_EQ(ChildNames(shirt), std::vector<std::string>{"Front"});
  EXPECT_EQ(Renderers(shirt).size(), 1u);
  // The name must be gone altogether: neither a rebuilt copy nor the inactive original may remain.
  EXPECT_EQ(FindAnywhere("Sleeves"), nullptr);
}

TEST_F(WardrobeTest, AMissingBoneStopsTheRebuildAtThatRendererWithOneError) {
  LoadBody();
  // "Hips" exists on the body and "TailBone" does not, so Tail has one good bone and one missing
  // one, and still ends up with none.
  SceneObject& shirt = Wear("Shirt", ClothingTemplate("Shirt", {{"Front", {"Spine"}},
                                                                {"Tail", {"Hips", "TailBone"}},
                                                                {"Back", {"Spine"}}}));
  // Counted before Step(), so the error has to come from the Wear() call itself.
  EXPECT_EQ(Log().Count(sr::LogLevel::Error), 1u);
  EXPECT_TRUE(Log().Contains("TailBone"));
  Step();
  // Front is rebuilt on the body, Tail is built without bones, Back is never built; the
  // clothing's own children (skeleton and all three originals) are gone all the same.
  ASSERT_EQ(ChildNames(shirt), (std::vector<std::string>{"Front", "Tail"}));
  const std::vector<SkinnedMeshRenderer*> rebuilt = Renderers(shirt);
  ASSERT_EQ(rebuilt.size(), 2u);
  ASSERT_EQ(rebuilt[0]->bones.size(), 1u);
  EXPECT_EQ(rebuilt[0]->bones[0].Get(), &BodyBone("Hips/Spine"));
  EXPECT_TRUE(rebuilt[1]->bones.empty());
  EXPECT_EQ(FindAnywhere("TailBone"), nullptr);
}

TEST_F(WardrobeTest, PiecesWornInOneFrameBindToTheBodyNotToAnEarlierPiecesDoomedSkeleton) {
  LoadBody();
  // No Step() between the two pieces: the shirt's own "Hips" still hangs under the body when the
  // pants are bound. As the later of two equal names wins, a search that took in worn clothing
  // could pick the shirt's bones, which vanish at the end of the frame.
  Wear("Shirt", test::SimplePiece("Shirt"));
  SceneObject& pants = Wear("Pants", test::SimplePiece("Pants"));
  Step();
  const std::vector<SkinnedMeshRenderer*> rebuilt = Renderers(pants);
  ASSERT_EQ(rebuilt.size(), 1u);
  ASSERT_EQ(rebuilt[0]->bones.size(), 3u);
  EXPECT_EQ(rebuilt[0]->bones[0].Get(), &BodyBone("Hips"));
  EXPECT_EQ(rebuilt[0]->bones[2].Get(), &BodyBone("Hips/Spine/Head"));
}

}  // namespace
}  // namespace spellrun
