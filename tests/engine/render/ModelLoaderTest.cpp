/*
 * Checks that glTF models load as templates of scene objects, that template files can copy and
 * change them, and that damaged files are refused. The tests take a small valid model, alter it
 * where needed, write it to the assets folder and ask the asset database for it by name. The
 * database remembers a name that failed, so a file has to be in place before its first lookup, and
 * the damage cases use a name each. A refusal shows as a null result with a line in the log, or as
 * an entry in the error list when all assets are checked at once.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "support/EngineTest.h"
#include "support/TestModel.h"

namespace sr::test {
namespace {

class ModelLoaderTest : public EngineTest {
 protected:
  std::filesystem::path Models() const { return AssetsDir() / "models"; }
  // Goes through the current asset database, as a template's reference to a model would; null
  // means that the model could not be loaded.
  const TemplateAsset* Load(const std::string& name) {
    return AssetDatabase::Current().GetModel(name);
  }
  // Looks at direct children and not deeper, so reaching Tip takes two calls, by way of Root.
  // Returns the first match, or null.
  static SceneObject* Child(SceneObject& parent, const std::string& name) {
    for (Transform* child : parent.GetTransform().Children()) {
      if (child->GetObject().Name() == name) return &child->GetObject();
    }
    return nullptr;
  }
  // A valid model, new for each test. Tests that damage one do so on a separate TestModel and
  // leave this one whole.
  TestModel model;
};

TEST_F(ModelLoaderTest, NodesBecomeObjectsWithTheirNamesHierarchyAndSkin) {
  // The same model goes through both file forms, JSON with a separate buffer and a single binary
  // file, and must come out alike. The names differ, so the second lookup cannot return the first
  // result.
  for (bool binary : {false, true}) {
    const std::string name = binary ? "strip_glb" : "strip";
    binary ? model.WriteBinary(Models(), name) : model.Write(Models(), name);
    const TemplateAsset* asset = Load(name);
    ASSERT_NE(asset, nullptr) << name;
    SceneObject& top = *asset->root;
    EXPECT_EQ(top.Name(), name);
    SceneObject* body = Child(top, "Body");
    SceneObject* bone = Child(top, "Root");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(bone, nullptr);
    SceneObject* tip = Child(*bone, "Tip");
    ASSERT_NE(tip, nullptr);
    // glTF's −x is the engine's +x.
    EXPECT_EQ(tip->GetTransform().LocalPosition(), Vec3(1, 0, 0));
    auto* renderer = body->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(renderer->bones.size(), 2u);
    // Bones are compared by address: the skin has to point at the transforms of this template's
    // own objects.
    EXPECT_EQ(renderer->bones[0].Get(), &bone->GetTransform());
    EXPECT_EQ(renderer->bones[1].Get(), &tip->GetTransform());
    const Mesh& mesh = *renderer->sharedMesh;
    ASSERT_EQ(mesh.vertices.size(), 4u);
    EXPECT_EQ(mesh.vertices[3].position, Vec3(1.5f, 0, 0));
    // Mirrored, each triangle winds the other way round: (0, 1, 2) becomes (0, 2, 1).
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 2, 1, 1, 2, 3}));
    ASSERT_EQ(mesh.boneWeights.size(), 4u);
    // Vertex 3 hangs on joint 1, the tip, with its whole weight. The bending test below relies on
    // this.
    EXPECT_EQ(mesh.boneWeights[3].bones[0], 1);
    EXPECT_EQ(mesh.boneWeights[3].weights[0], 1.0f);
    ASSERT_EQ(mesh.bindPoses.size(), 2u);
    // A bind pose takes a point from the mesh's space to the bone's. The tip rests at x = 1, so
    // that point must land on the bone's own origin.
    EXPECT_EQ(mesh.bindPoses[1] * Vec4(1, 0, 0, 1), Vec4(0, 0, 0, 1));
    ASSERT_EQ(mesh.blendShapes.size(), 1u);
    EXPECT_EQ(mesh.BlendShapeIndex("lift"), 0);
    EXPECT_EQ(mesh.blendShapes[0].positionDeltas[3], Vec3(0, 1, 0));
    ASSERT_EQ(renderer->materials.size(), 1u);
    EXPECT_FLOAT_EQ(renderer->materials[0]->color.g, 0.5f);
    // Node 2 (Tip) has the id 3.
    EXPECT_EQ(asset->ids.Resolve({3}), tip);
  }
}

TEST_F(ModelLoaderTest, ATemplateCopiesAModelAndOverridesItsObjects) {
  model.Write(Models(), "strip");
  // An id is the node's index plus one: 1 is Body, 2 is Root and 3 is Tip. The overrides cover
  // three kinds of change: a transform, fields of a component the object already has, and a
  // component it gains.
  WriteAsset("templates/Dancer.json", R"({"root": {"name": "Dancer", "children": [
    {"id": 5, "model": "strip", "overrides": [
      {"target": 3, "position": [2, 0, 0]},
      {"target": 1, "component": "SkinnedMeshRenderer", "fields": {"blendShapeWeights": [40]}},
      {"target": 2, "components": [{"type": "BoxCollider"}]}
    ]}]}})");
  SceneObject* dancer = Instantiate(TemplateRef{"Dancer"}, Vec3(0), Quat(1, 0, 0, 0));
  ASSERT_NE(dancer, nullptr);
  Step();
  SceneObject* body = GetScene().Find("Body");
  SceneObject* tip = GetScene().Find("Tip");
  ASSERT_NE(body, nullptr);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->GetTransform().LocalPosition(), Vec3(2, 0, 0));
  auto& renderer = *body->GetComponent<SkinnedMeshRenderer>();
  EXPECT_FLOAT_EQ(renderer.GetBlendShapeWeight(0), 40.0f);
  EXPECT_NE(GetScene().Find("Root")->GetComponent<BoxCollider>(), nullptr);  // added by the file
  // The copy's bones are the copy's own transforms, so posing them bends this copy.
  EXPECT_EQ(renderer.bones[1].Get(), &tip->GetTransform());
  // Takes back the x = 2 of the override, so that the bone turns about the place where it was
  // bound.
  tip->GetTransform().SetLocalPosition(Vec3(1, 0, 0));
  tip->GetTransform().SetLocalEulerAngles(Vec3(0, 0, 90));
  // The blend shape comes first: a weight of 40 adds 0.4 of the delta (0, 1, 0), so vertex 3 is at
  // (1.5, 0.4, 0), which is (0.5, 0.4, 0) from the tip. A quarter turn about z makes that offset
  // (−0.4, 0.5, 0), and from the tip at x = 1 the vertex ends at (0.6, 0.5, 0).
  const Vec3 bent = renderer.Bake().vertices[3].position;
  EXPECT_NEAR(glm::distance(bent, Vec3(1.0f - 0.4f, 0.5f, 0)), 0.0f, 1e-5f);
}

TEST_F(ModelLoaderTest, DamagedModelsAreRefusedWithOneMessageNamingTheFault) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*damage)(TestModel&);
    const char* expected;
  };
  // Two cases need the layout. Joints take four bytes a vertex from byte 48 on, so byte 48 + 12 is
  // the first joint of vertex 3. Node 2 (Tip) is a child of node 1 (Root), so making node 1 a
  // child of node 2 closes a loop.
  const Case cases[] = {
      {"truncated", [](TestModel& m) { m.bin.resize(100); }, "models/truncated.gltf"},
      {"overread", [](TestModel& m) { m.json["accessors"][0]["count"] = 40; },
       "/accessors/0: reads past the end of its buffer view"},
      {"noaccessor", [](TestModel& m) { m.json["meshes"][0]["primitives"][0]["indices"] = 9; },
       "models/noaccessor.gltf: "},
      {"wrongtype",
       [](TestModel& m) { m.json["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 1; },
       "/accessors/1: has the wrong element type"},
      {"badjoint", [](TestModel& m) { m.bin[48 + 12] = 5; },
       "vertex 3 of its mesh uses joint 5, but its skin has 2"},
      {"cycle", [](TestModel& m) { m.json["nodes"][2]["children"] = Json::array({1}); },
       "is reached twice"},
      {"notjson", [](TestModel& m) { m.json = Json("no"); }, "models/notjson.gltf"},
  };
  for (const Case& c : cases) {
    // A new model for each case keeps the damage of one out of the next.
    TestModel damaged;
    c.damage(damaged);
    // A case that leaves no JSON object has no model to write, so broken text goes into the file
    // instead.
    if (damaged.json.is_object()) {
      damaged.Write(Models(), c.name);
    } else {
      WriteAsset(std::string("models/") + c.name + ".gltf", "{not json");
    }
    // The error count below is per case, so earlier messages have to go first.
    Log().Clear();
    EXPECT_EQ(Load(c.name), nullptr) << c.name;
    EXPECT_TRUE(Log().Contains(c.expected))
        << c.name << ": " << (Log().Lines().empty() ? "" : Log().Lines().back().text);
    // One fault must give one error: the load may not go on and report what follows from it.
    EXPECT_EQ(Log().Count(LogLevel::Error), 1u) << c.name;
  }
  Log().Clear();
  EXPECT_EQ(Load("missing"), nullptr);
  EXPECT_TRUE(Log().Contains("models/missing.gltf: no such file"));
  // A file that failed is reported once and then counts as missing.
  EXPECT_EQ(Load("missing"), nullptr);
  EXPECT_EQ(Log().Count(LogLevel::Error), 1u);
  // Refused models must not leave half-built objects in the scene.
  EXPECT_EQ(GetScene().ObjectCount(), 0u);
}

TEST_F(ModelLoaderTest, FaultsInCopyingAModelNameTheirPlaceInTheFile) {
  model.Write(Models(), "strip");
  struct Case {
    const char* node;
    const char* expected;
  };
  // Each node becomes the root of a template file, so the paths start at /root. In the third case
  // the target is Body, which has a SkinnedMeshRenderer; the plain MeshRenderer named there does
  // not match it.
  const Case cases[] = {
      {R"({"model": "strip", "template": "Other"})", "/root/model: an object copies a template"},
      {R"({"model": "nothing"})", "/root/model: model 'nothing' could not be loaded"},
      {R"({"model": "strip", "overrides": [{"target": 1, "component": "MeshRenderer"}]})",
       "/root/overrides/0/component: expected the type of a component on the target object"},
      {R"({"model": "strip", "overrides": [{"target": 9}]})", "template 'strip' has no id 9"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own file name, so no lookup meets the result of an earlier one.
    const std::string name = "Bad" + std::to_string(n++);
    WriteAsset("templates/" + name + ".json", std::string(R"({"root": )") + c.node + "}");
    Log().Clear();
    EXPECT_EQ(AssetDatabase::Current().GetTemplate(name), nullptr) << c.node;
    EXPECT_TRUE(Log().Contains(c.expected)) << c.node;
  }
}

TEST_F(ModelLoaderTest, BuffersOutsideTheModelsFolderAreNotRead) {
  // Puts a real buffer at the place the path leads to, so the refusal is about where the file lies
  // and not about its absence.
  model.Write(AssetsDir(), "outside");
  TestModel inner;
  inner.json["buffers"][0]["uri"] = "../outside.bin";
  // A file stream does not create folders, so this one has to exist before the model is written
  // into it.
  std::filesystem::create_directories(Models());
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // loaded.
  std::ofstream(Models() / "escape.gltf") << inner.json.dump();
  EXPECT_EQ(Load("escape"), nullptr);
  EXPECT_TRUE(Log().Contains("outside the model's folder"));
}

TEST_F(ModelLoaderTest, CheckAllLoadsEveryModel) {
  model.Write(Models(), "good");
  TestModel broken;
  broken.bin.resize(10);
  broken.Write(Models() / "sub", "broken");
  // The check returns its errors as a list. The good model adds none, and the broken one lies in a
  // subfolder, so the single entry also shows that the search goes below the models folder.
  const std::vector<DataError> errors = AssetDatabase::CheckAll(AssetsDir());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].file, "assets/models/sub/broken.gltf");
}

}  // namespace
}  // namespace sr::test
