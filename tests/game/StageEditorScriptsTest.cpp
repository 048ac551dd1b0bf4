/*
 * Checks the data that the stage editing tools share with the game: the list of tags, two flags,
 * and the fields of LevelBuilder. The tag test walks the shipped templates and compares their tags
 * with the list, so renaming a tag on either side makes it fail. The LevelBuilder tests load small
 * scenes written inline, one without fields to see the defaults and one with every checked field
 * set.
 */
#include "game/StageEditorScripts.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/AssetDatabase.h"
#include "game/LevelBuilder.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

using sr::SceneObject;

class StageEditorScriptsTest : public sr::test::EngineTest {};

// Every tag carried by an object of any shipped template.
std::set<std::string> TagsOfShippedTemplates(const std::filesystem::path& assetsDir) {
  namespace fs = std::filesystem;
  std::set<std::string> found;
  // A std::function rather than a plain lambda, because it calls itself for the children and so
  // needs a name it can capture.
  const std::function<void(const SceneObject&)> collect = [&](const SceneObject& object) {
    found.insert(object.Tag());
    for (const sr::Transform* child : object.GetTransform().Children())
      collect(child->GetObject());
  };
  const fs::path folder = assetsDir / "templates";
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".json") continue;
    // Templates are named by their path below the folder, without extension and with forward
    // slashes: "props/Cow.json" becomes "props/Cow".
    const std::string name =
        fs::relative(entry.path(), folder).replace_extension().generic_string();
    const sr::TemplateAsset* asset = sr::AssetDatabase::Current().GetTemplate(name);
    // A template that cannot be had or has no root adds no tags; if a listed tag occurs only
    // there, the test reports it as missing.
    if (asset != nullptr && asset->root != nullptr) collect(*asset->root);
  }
  return found;
}

TEST_F(StageEditorScriptsTest, TheToolsParentTheEightKindsOfPlacedObjectsTheGameTags) {
  const std::array<std::string_view, 8> expected = {"Enemy",  "Cow",  "Car",    "Atm",
                                                    "Banana", "Door", "Toilet", "Money"};
  // Compares the order as well as the names, so reordering the list fails too.
  EXPECT_EQ(StageEditorScripts::PARENTING_TAGS, expected);

  // Must come before AssetsDir is read, so that the folder walked and the asset database both
  // belong to the shipped assets.
  UseShippedAssets();
  const std::set<std::string> shipped = TagsOfShippedTemplates(AssetsDir());
  for (const std::string_view tag : StageEditorScripts::PARENTING_TAGS)
    EXPECT_EQ(shipped.count(std::string(tag)), 1u) << "no shipped object is tagged " << tag;
}

TEST_F(StageEditorScriptsTest, TheToolsFlagsStartFalseInEveryRun) {
  *StageEditorScripts::foundationNew = true;
  *StageEditorScripts::lastInstantiatedDuo = true;
  // Both flags were set to true just above, so reading false afterwards shows that a new run
  // resets them.
  StartRun();
  EXPECT_FALSE(*StageEditorScripts::foundationNew);
  EXPECT_FALSE(*StageEditorScripts::lastInstantiatedDuo);
}

TEST_F(StageEditorScriptsTest, ANewLevelBuilderSnapsAndHoldsNothingElse) {
  // No fields are given, so the checks below see the component's own defaults.
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [{"id": 1, "name": "LevelBuilder", "components": [
      {"type": "LevelBuilder"}, {"type": "StageEditorScripts"}]}]})"));
  const auto* builder = GetScene().Find("LevelBuilder")->GetComponent<LevelBuilder>();
  ASSERT_NE(builder, nullptr);
  EXPECT_TRUE(builder->UseSnapMesh);
  EXPECT_EQ(builder->foundation, nullptr);
  EXPECT_EQ(builder->baseTile, nullptr);
  EXPECT_TRUE(builder->levelSettings.empty());
  EXPECT_EQ(builder->currentLevelIndex, 0);
  EXPECT_TRUE(builder->levelSettingsWeights.empty());
  EXPECT_EQ(builder->snapMesh, nullptr);
  EXPECT_EQ(builder->SnapMeshHeight, 0.0f);
}

TEST_F(StageEditorScriptsTest, ALevelBuilderKeepsWhatTheToolsSetInTheScene) {
  // The builder refers to objects 2 to 6, which come after it in the list, so references must be
  // resolved once those objects exist.
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [
      {"id": 1, "name": "LevelBuilder", "components": [{"type": "LevelBuilder", "fields": {
          "foundation": 2, "baseTile": 3, "levelSettings": [4, 5], "currentLevelIndex": 3,
          "levelSettingsWeights": [1, 7], "snapMesh": 6, "UseSnapMesh": false,
          "SnapMeshHeight": 0.5}}]},
      {"id": 2, "name": "Foundation"}, {"id": 3, "name": "BaseTile"},
      {"id": 4, "name": "Meadow"}, {"id": 5, "name": "Desert"}, {"id": 6, "name": "Snap"}]})"));
  const auto* builder = GetScene().Find("LevelBuilder")->GetComponent<LevelBuilder>();
  ASSERT_NE(builder, nullptr);
  EXPECT_EQ(builder->foundation.Get(), GetScene().Find("Foundation"));
  EXPECT_EQ(builder->baseTile.Get(), GetScene().Find("BaseTile"));
  ASSERT_EQ(builder->levelSettings.size(), 2u);
  // The second entry, id 5, is "Desert"; checking it shows that the list keeps its order.
  EXPECT_EQ(builder->levelSettings[1].Get(), GetScene().Find("Desert"));
  // 3 lies beyond the two level settings listed, and it is still kept as written, not clamped.
  EXPECT_EQ(builder->currentLevelIndex, 3);
  EXPECT_EQ(builder->levelSettingsWeights, (std::vector<int>{1, 7}));
  EXPECT_EQ(builder->snapMesh.Get(), GetScene().Find("Snap"));
  EXPECT_FALSE(builder->UseSnapMesh);
  // 0.5 has an exact float value, so comparing for equality is sound here.
  EXPECT_EQ(builder->SnapMeshHeight, 0.5f);
}

}  // namespace
}  // namespace spellrun
