/*
 * Checks which asset names are accepted, how long templates stay loaded, and what a check of a
 * whole assets folder reports. The tests write small JSON files into the fixture's assets folder,
 * load them through the scene or the database, and compare the result with the logged text.
 * Templates are kept by name for a run, so a test that wants a file read again starts a new run or
 * picks a new name. The component types named in the files are registered in SetUp, before
 * anything is loaded.
 */
#include <set>

#include "engine/data/AssetDatabase.h"
#include "engine/data/DataTestTypes.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

class AssetDatabaseTest : public EngineTest {
 protected:
  void SetUp() override { RegisterDataTestTypes(); }
};

TEST_F(AssetDatabaseTest, NamesCannotLeaveTheAssetsFolder) {
  // Spaces, dashes and underscores pass, slashes separate folders, and a dot is fine inside a part
  // ("a.b").
  const char* valid[] = {"Demo", "DemoOrb", "levels/Level 2", "a.b", "A-b_c", "x/y/z"};
  // Refused are empty parts, "." or ".." as a whole part, a leading slash, and characters such as
  // backslash, colon, newline, tilde, star and percent. "%2e%2e" is refused as it stands, without
  // being decoded.
  const char* invalid[] = {"",      "..",  "../x", "a/../b", "a/..",  "/etc/passwd",
                           "a//b",  "a/",  ".",    "./a",    "a/./b", "a\\b",
                           "..\\x", "C:x", "a\nb", "~/x",    "a*",    "%2e%2e"};
  for (const char* name : valid)
    EXPECT_TRUE(AssetDatabase::IsValidName(name)) << name;
  for (const char* name : invalid)
    EXPECT_FALSE(AssetDatabase::IsValidName(name)) << name;
}

TEST_F(AssetDatabaseTest, InvalidSceneAndTemplateNamesAreRefusedBeforeAnyFileIsRead) {
  // A real file outside scenes/ that a traversing name would reach.
  WriteAsset("Secret.json", R"({"objects": [{"name": "Secret"}]})");
  WriteAsset("templates/Secret.json", R"({"root": {"name": "Secret"}})");
  // Seen from scenes/, this name leads to the Secret.json written above. The file exists, so the
  // refusal has to come from the name check and not from a failed read.
  EXPECT_FALSE(GetScene().LoadSceneNow("../Secret"));
  EXPECT_TRUE(Log().Contains("../Secret: not a valid scene name"));
  EXPECT_FALSE(GetScene().LoadSceneNow("../templates/Secret"));
  EXPECT_EQ(AssetDatabase::Current().GetTemplate("../Secret"), nullptr);
  EXPECT_TRUE(Log().Contains("../Secret: not a valid template name"));
  // From templates/ this path leads back to an existing template, so a plain test for the file
  // would answer true.
  EXPECT_FALSE(AssetDatabase::Current().HasTemplate("../templates/Secret"));
  EXPECT_EQ(GetScene().Find("Secret"), nullptr);
  EXPECT_EQ(GetScene().ObjectCount(), 0u);
}

TEST_F(AssetDatabaseTest, TemplatesLoadOnceAndStayForTheRun) {
  WriteAsset("templates/sub/Rock.json", R"({"root": {"name": "Rock"}})");
  AssetDatabase& assets = AssetDatabase::Current();
  EXPECT_TRUE(assets.HasTemplate("sub/Rock"));
  const TemplateAsset* first = assets.GetTemplate("sub/Rock");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, "sub/Rock");
  EXPECT_EQ(first->root->Name(), "Rock");
  WriteAsset("templates/sub/Rock.json", R"({"root": {"name": "Changed"}})");
  // The same pointer after the file was rewritten shows that the loaded asset is handed out again,
  // not an equal one read anew.
  EXPECT_EQ(assets.GetTemplate("sub/Rock"), first);
  EXPECT_EQ(first->root->Name(), "Rock");
  // A new run reads the file again.
  StartRun();
  // Current() is asked again after StartRun(); the reference and pointer taken earlier belong to
  // the previous run and are not used from here on.
  const TemplateAsset* fresh = AssetDatabase::Current().GetTemplate("sub/Rock");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->root->Name(), "Changed");
}

TEST_F(AssetDatabaseTest, CachedTemplatesSurviveSceneLoads) {
  WriteAsset(
      "templates/Rock.json",
      R"({"root": {"name": "Rock", "components": [{"type": "AllFields", "fields": {"count": 4}}]}})");
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [{"template": "Rock"}, {"template": "Rock"}]})", "One"));
  const TemplateAsset* rock = AssetDatabase::Current().GetTemplate("Rock");
  ASSERT_NE(rock, nullptr);
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [{"name": "Other"}]})", "Two"));
  Step();
  // Only Other is left: both rocks went with scene One, while their template stayed.
  EXPECT_EQ(GetScene().ObjectCount(), 1u);
  EXPECT_EQ(AssetDatabase::Current().GetTemplate("Rock"), rock);
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [{"template": "Rock"}]})", "Three"));
  SceneObject* copy = GetScene().Find("Rock");
  ASSERT_NE(copy, nullptr);
  // The count of 4 comes from the template file, so the kept template still has its field values
  // after the scenes built from it were replaced.
  EXPECT_EQ(copy->GetComponent<AllFields>()->count, 4);
}

TEST_F(AssetDatabaseTest, TemplateFilesHaveExactlyOneRoot) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // One case each for an unknown key, a value of the wrong kind and a missing root.
  const Case cases[] = {
      {R"({"objects": [{"name": "A"}]})", "/objects: unknown key 'objects'"},
      {R"({"root": [{"name": "A"}]})", "/root: expected an object, found an array"},
      {R"({})", "missing \"root\""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case gets its own name (T0, T1, T2), because a template refused once counts as missing
    // for the rest of the run and would not be reported again.
    const std::string name = "T" + std::to_string(n++);
    WriteAsset("templates/" + name + ".json", c.text);
    EXPECT_EQ(AssetDatabase::Current().GetTemplate(name), nullptr);
    EXPECT_TRUE(Log().Contains("templates/" + name + ".json: " + c.expected));
  }
}

TEST_F(AssetDatabaseTest, CheckAllReportsEveryFaultOfEveryFileAndNamesEachFile) {
  WriteAsset("templates/Good.json", R"({"root": {"id": 1, "name": "Good",
      "components": [{"type": "AllFields", "fields": {"count": 2}}]}})");
  WriteAsset("templates/Broken.json", R"({"root": {"name": "Broken", "colour": 1,
      "components": [{"type": "AllFields", "fields": {"speed": "fast"}}]}})");
  // The object on the second line is not closed before the bracket, which makes this a syntax
  // error and not a fault in a field.
  WriteAsset("scenes/Level.json", "{\"objects\": [\n  {\"name\": \"x\"\n]}");
  WriteAsset("scenes/Fine.json", R"({"objects": [{"template": "Good"}]})");

  const std::vector<DataError> errors = AssetDatabase::CheckAll(AssetsDir());
  // Sets make the comparison independent of the order of the errors; the separate size check
  // catches duplicates that a set would swallow.
  std::set<std::string> files;
  std::set<std::string> paths;
  for (const DataError& error : errors) {
    files.insert(error.file);
    paths.insert(error.path);
    EXPECT_FALSE(error.message.empty());
  }
  // Two faults from Broken.json, which shows that checking goes on after the first, and one from
  // Level.json.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(files,
            (std::set<std::string>{"assets/templates/Broken.json", "assets/scenes/Level.json"}));
  // The empty path belongs to the syntax error: a text that does not parse has no JSON element to
  // point at.
  EXPECT_EQ(paths, (std::set<std::string>{"/root/colour", "/root/components/0/fields/speed", ""}));
  // CheckAll works on its own scene: the app's scene is untouched.
  EXPECT_EQ(GetScene().ObjectCount(), 0u);
  EXPECT_EQ(AssetDatabase::Current().GetTemplate("Broken"), nullptr);
}

TEST_F(AssetDatabaseTest, CheckAllFindsNoFaultInTheShippedAssets) {
  const std::vector<DataError> errors = AssetDatabase::CheckAll(SPELLRUN_TEST_ASSETS_DIR);
  // ADD_FAILURE does not end the test, so one run lists all the faults.
  for (const DataError& error : errors)
    ADD_FAILURE() << error.ToString();
}

TEST_F(AssetDatabaseTest, CheckAllOfAMissingFolderFindsNothingToLoad) {
  // An empty list therefore means that no fault was found, not that the folder exists.
  EXPECT_TRUE(AssetDatabase::CheckAll(AssetsDir() / "nowhere").empty());
}

}  // namespace
}  // namespace sr::test
