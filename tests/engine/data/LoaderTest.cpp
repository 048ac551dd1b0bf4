/*
 * Drives scene loading from JSON text to finished objects: a test writes or passes in text, loads
 * it, then checks the scene or the logged faults. SetUp leaves a scene holding only Keeper and an
 * empty log, so a refused load must leave Keeper alone and its message in the log. WithFields
 * builds a scene around a set of fields, LoadFields expects that scene to load and returns the
 * filled component, and ExpectRefused expects a refusal. Tables of cases run through these
 * helpers, and the later tests cover references, template overrides and nesting depth.
 */
#include <functional>

#include "engine/data/DataTestTypes.h"
#include "engine/data/Loader.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

// Every file loads after a scene holding one object, so a refused file must leave exactly that.
class LoaderTest : public EngineTest {
 protected:
  // The types are registered before the first load, since scenes name their component types. The
  // Orb template is written here for the cases that refer to it. The log is cleared last so that
  // no message from this setup can satisfy a later check or upset a count of lines.
  void SetUp() override {
    RegisterDataTestTypes();
    WriteAsset("templates/Orb.json", R"({"root": {"id": 1, "name": "Orb"}})");
    ASSERT_TRUE(LoadSceneJson(R"({"objects": [{"name": "Keeper"}]})", "Keep"));
    Log().Clear();
  }

  // A scene whose first object carries a spy and then an AllFields with `fields`.
  static std::string WithFields(const std::string& fields) {
    // HookSpy takes component index 0 and AllFields index 1, which is why the refused field cases
    // expect paths under /objects/0/components/1/fields/. `fields` is pasted in as it stands, so
    // it must be the text of a whole JSON object, braces included.
    return R"({"objects": [{"id": 1, "name": "Holder", "components": [{"type": "HookSpy"},
              {"type": "AllFields", "fields": )" +
           fields + "}]}]}";
  }

  // The returned reference points into the scene just loaded. The next successful load replaces
  // that scene, so a caller must finish with the reference before it loads again.
  const AllFields& LoadFields(const std::string& fields) {
    EXPECT_TRUE(LoadSceneJson(WithFields(fields), "Good")) << Dump();
    SceneObject* holder = GetScene().Find("Holder");
    if (holder == nullptr || holder->GetComponent<AllFields>() == nullptr) {
      ADD_FAILURE() << "no Holder";
      static AllFields none;
      return none;
    }
    return *holder->GetComponent<AllFields>();
  }

  // Loads a broken file and checks that it is refused whole, with the expected message.
  void ExpectRefused(const std::string& json, const std::string& expected) {
    // A count of 1 would also hold if Holder had replaced Keeper, so both names are looked up as
    // well. This is why the broken files passed in here call their object Holder: under another
    // name, a leftover would escape the second lookup.
    EXPECT_FALSE(LoadSceneJson(json, "Bad"));
    EXPECT_EQ(GetScene().ObjectCount(), 1u);
    EXPECT_NE(GetScene().Find("Keeper"), nullptr);
    EXPECT_EQ(GetScene().Find("Holder"), nullptr);
    EXPECT_TRUE(Log().Contains("scenes/Bad.json: " + expected)) << Dump();
  }

  // Joins the logged lines for use in failure messages. Streamed after an assertion, it runs only
  // when that assertion fails, so passing checks do not pay for it.
  std::string Dump() {
    std::string all;
    for (const auto& line : Log().Lines())
      all += line.text + "\n";
    return all;
  }
};

TEST_F(LoaderTest, FieldsAreRegisteredInDeclaredOrder) {
  const TypeInfo* type = TypeRegistry::Global().Find("AllFields");
  ASSERT_NE(type, nullptr);
  std::vector<std::string> names;
  for (const auto& field : type->Fields())
    names.push_back(field->Name());
  // The whole list is compared, order included, so adding, removing or moving a registered field
  // of AllFields fails here until this list follows.
  EXPECT_EQ(names, (std::vector<std::string>{"flag", "count", "small", "big", "mood", "speed",
                                             "label", "v2", "v3", "v4", "turn", "tint", "prefab",
                                             "numbers", "points"}));
}

// `fields` goes to LoadFields as JSON text and `holds` judges the component that comes back.
// `name` only labels the case in failure output.
struct FieldCase {
  const char* name;
  const char* fields;
  std::function<bool(const AllFields&)> holds;
};

TEST_F(LoaderTest, EverySupportedFieldTypeReads) {
  // The integer limits here pair with values one step beyond them in the refused cases: 2147483647
  // reads and 2147483648 does not, 255 reads and 256 does not. The floats are compared with ==
  // because values such as 3, -0.25 and 2.5 have an exact binary form; a value like 0.1 would need
  // more care.
  const FieldCase cases[] = {
      {"bool", R"({"flag": true})", [](const AllFields& f) { return f.flag; }},
      {"int negative", R"({"count": -42})", [](const AllFields& f) { return f.count == -42; }},
      {"int max", R"({"count": 2147483647})",
       [](const AllFields& f) { return f.count == 2147483647; }},
      {"uint8 max", R"({"small": 255})", [](const AllFields& f) { return f.small == 255; }},
      {"int64 min", R"({"big": -9223372036854775808})",
       [](const AllFields& f) { return f.big == std::numeric_limits<int64_t>::min(); }},
      {"enum", R"({"mood": 2})", [](const AllFields& f) { return f.mood == Mood::Sleepy; }},
      {"float from integer", R"({"speed": 3})", [](const AllFields& f) { return f.speed == 3.0f; }},
      {"float", R"({"speed": -0.25})", [](const AllFields& f) { return f.speed == -0.25f; }},
      {"string", R"({"label": "héllo"})", [](const AllFields& f) { return f.label == "héllo"; }},
      {"vec2", R"({"v2": [1, 2]})", [](const AllFields& f) { return f.v2 == Vec2(1, 2); }},
      {"vec3", R"({"v3": [1, 2.5, -3]})",
       [](const AllFields& f) { return f.v3 == Vec3(1, 2.5f, -3); }},
      {"vec4", R"({"v4": [1, 2, 3, 4]})",
       [](const AllFields& f) { return f.v4 == Vec4(1, 2, 3, 4); }},
      {"quat as euler degrees", R"({"turn": [0, 90, 0]})",
       [](const AllFields& f) {
         // A turn of 90 degrees about y carries +z to +x. Had the file's 90 been taken as radians,
         // the result would be about (0.89, 0, -0.45). The tolerance is there because the sine and
         // cosine of a right angle are not exact in float.
         const Vec3 forward = f.turn * Vec3(0, 0, 1);
         return glm::length(forward - Vec3(1, 0, 0)) < 1e-5f;
       }},
      {"colour rgb keeps alpha 1", R"({"tint": [0.5, 0.25, 0]})",
       [](const AllFields& f) {
         return f.tint == Color{0.5f, 0.25f, 0.0f, 1.0f};
       }},
      {"colour rgba", R"({"tint": [0, 0, 1, 0.5]})",
       [](const AllFields& f) {
         return f.tint == Color{0.0f, 0.0f, 1.0f, 0.5f};
       }},
      {"template", R"({"prefab": "Orb"})",
       [](const AllFields& f) { return f.prefab.name == "Orb"; }},
      {"template null", R"({"prefab": null})",
       [](const AllFields& f) { return f.prefab.IsEmpty(); }},
      {"vector of int", R"({"numbers": [3, 1, 2]})",
       [](const AllFields& f) {
         // The numbers are deliberately out of order, so a reader that sorted or reversed them
         // would fail.
         return f.numbers == std::vector<int>{3, 1, 2};
       }},
      {"vector of vec2", R"({"points": [[1, 2], [3, 4]]})",
       [](const AllFields& f) {
         return f.points == std::vector<Vec2>{{1, 2}, {3, 4}};
       }},
      {"empty vector", R"({"numbers": []})", [](const AllFields& f) { return f.numbers.empty(); }},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.holds(LoadFields(c.fields)));
  }
}

// Shared by two tables that fill it differently. For bad field values, `fields` is only the field
// object, which WithFields wraps, and `expected` starts after the component's path. For bad file
// structure, `fields` is the text of the whole file and `expected` carries the full path.
struct RefusedCase {
  const char* fields;
  const char* expected;  // after "scenes/Bad.json: "
};

TEST_F(LoaderTest, BadFieldValuesAreRefusedWithFileJsonPathAndFault) {
  const std::string at = "/objects/0/components/1/fields/";
  // A fault inside an array adds the element's index to the path: the string in [1, 2, "3"] is
  // reported at v3/2, and the short pair in [[1, 2], [3]] at points/1. A wrong length belongs to
  // the array itself and adds no index. 1e39 fits a double but exceeds the largest float, about
  // 3.4e38, so the range is checked against the field's own type.
  const RefusedCase cases[] = {
      {R"({"flag": "yes"})", "flag: expected true or false, found a string"},
      {R"({"count": 1.5})", "count: expected an integer, found a number"},
      {R"({"count": "3"})", "count: expected an integer, found a string"},
      {R"({"count": 2147483648})", "count: integer out of range"},
      {R"({"count": -2147483649})", "count: integer out of range"},
      {R"({"small": 256})", "small: integer out of range"},
      {R"({"small": -1})", "small: integer out of range"},
      {R"({"big": 9223372036854775808})", "big: integer out of range"},
      {R"({"mood": "Angry"})", "mood: expected an integer, found a string"},
      {R"({"mood": 300})", "mood: integer out of range"},
      {R"({"speed": "fast"})", "speed: expected a number, found a string"},
      {R"({"speed": null})", "speed: expected a number, found null"},
      {R"({"speed": 1e39})", "speed: number out of range"},
      {R"({"speed": -1e300})", "speed: number out of range"},
      {R"({"label": 5})", "label: expected a string, found an integer"},
      {R"({"v3": [1, 2]})", "v3: expected an array of 3 numbers, found 2 values"},
      {R"({"v3": [1, 2, 3, 4]})", "v3: expected an array of 3 numbers, found 4 values"},
      {R"({"v3": {"x": 1}})", "v3: expected an array of 3 numbers, found an object"},
      {R"({"v3": [1, 2, "3"]})", "v3/2: expected a number, found a string"},
      {R"({"v2": [1]})", "v2: expected an array of 2 numbers, found 1 values"},
      {R"({"turn": [0, 90]})", "turn: expected an array of 3 numbers, found 2 values"},
      {R"({"tint": [1, 1]})", "tint: expected an array of 3 to 4 numbers, found 2 values"},
      {R"({"tint": [1, 1, 1, 1, 1]})", "tint: expected an array of 3 to 4 numbers, found 5 values"},
      {R"({"prefab": "Missing"})", "prefab: there is no template 'Missing'"},
      {R"({"prefab": "../Orb"})", "prefab: '../Orb' is not a valid asset name"},
      {R"({"prefab": 3})", "prefab: expected a template name, found an integer"},
      {R"({"numbers": 3})", "numbers: expected an array, found an integer"},
      {R"({"numbers": [1, true]})", "numbers/1: expected an integer, found a boolean"},
      {R"({"points": [[1, 2], [3]]})", "points/1: expected an array of 2 numbers, found 1 values"},
      {R"({"nope": 1})", "nope: 'AllFields' has no field 'nope'"},
      {R"({"Speed": 1})", "Speed: 'AllFields' has no field 'Speed'"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.fields);
    ExpectRefused(WithFields(c.fields), at + c.expected);
  }
}

TEST_F(LoaderTest, ANumberTooLargeForADoubleIsRefused) {
  // The parser turns 1e400 into infinity or refuses it; either way the file must not load.
  EXPECT_FALSE(LoadSceneJson(WithFields(R"({"speed": 1e400})"), "Bad"));
  EXPECT_EQ(GetScene().ObjectCount(), 1u);
  // Only the file name is matched, because the wording depends on which of the two ways the parser
  // takes.
  EXPECT_TRUE(Log().Contains("scenes/Bad.json")) << Dump();
}

TEST_F(LoaderTest, BadFileStructureIsRefusedWithFileJsonPathAndFault) {
  // Objects and components share one set of ids, so a component with id 4 inside an object with id
  // 4 counts as a duplicate, reported at the second use. A fault of the file as a whole, such as a
  // missing "objects" or an array at the top, has no path before its message. These files hold no
  // leading spy, so the faulty component has index 0.
  const RefusedCase cases[] = {
      {R"({"objects": [{"name": "Holder", "colour": 1}]})",
       "/objects/0/colour: unknown key 'colour'"},
      {R"({"objects": [{"name": "Holder", "components": [{"type": "AllFields", "feilds": {}}]}]})",
       "/objects/0/components/0/feilds: unknown key 'feilds'"},
      {R"({"objects": [{"name": "Holder", "components": [{"type": "Ghost"}]}]})",
       "/objects/0/components/0/type: unknown component type 'Ghost'"},
      {R"({"objects": [{"name": "Holder", "components": [{"fields": {}}]}]})",
       "/objects/0/components/0/type: expected the name of a component type"},
      {R"({"objects": [{"name": "Holder", "components": {"type": "HookSpy"}}]})",
       "/objects/0/components: expected an array, found an object"},
      {R"({"objects": [{"name": "Holder", "components": [{"type": "AllFields", "fields": []}]}]})",
       "/objects/0/components/0/fields: expected an object, found an array"},
      {R"({"objects": [{"name": "Holder", "components": [{"type": "AllFields", "enabled": false}]}]})",
       "/objects/0/components/0/enabled: 'AllFields' cannot be disabled"},
      {R"({"objects": [{"id": 1, "name": "Holder"}, {"id": 1}]})",
       "/objects/1/id: id 1 is used twice"},
      {R"({"objects": [{"id": 4, "name": "Holder", "components": [{"type": "HookSpy", "id": 4}]}]})",
       "/objects/0/components/0/id: id 4 is used twice"},
      {R"({"objects": [{"id": 0, "name": "Holder"}]})", "/objects/0/id: ids are positive integers"},
      {R"({"objects": [{"id": "7", "name": "Holder"}]})",
       "/objects/0/id: expected a positive integer id, found a string"},
      {R"({"objects": [{"name": "Holder", "components": [{"type": "Linker",
           "fields": {"object": 99}}]}]})",
       "/objects/0/components/0/fields/object: no object or component has id 99"},
      {R"({"objects": [{"name": "Holder", "components": [{"type": "Linker",
           "fields": {"object": "1/x"}}]}]})",
       "/objects/0/components/0/fields/object: expected a reference"},
      {R"({"objects": [{"id": 1, "name": "Holder", "components": [{"type": "Linker",
           "fields": {"receiver": 1}}]}]})",
       "/objects/0/components/0/fields/receiver: the referenced object has no component of the "
       "field's type"},
      {R"({"objects": [{"name": "Holder", "overrides": []}]})",
       "/objects/0/overrides: overrides need a template"},
      {R"({"objects": [{"name": "Holder", "children": [{"name": "Kid", "position": [1]}]}]})",
       "/objects/0/children/0/position: expected an array of 3 numbers, found 1 values"},
      {R"({"objects": [{"name": "Holder", "children": {}}]})",
       "/objects/0/children: expected an array, found an object"},
      {R"({"objects": [{"name": "Holder", "active": 1}]})",
       "/objects/0/active: expected true or false, found an integer"},
      {R"({"objects": [{"name": "Holder"}, 5]})",
       "/objects/1: expected an object, found an integer"},
      {R"({"objects": [{"name": "Holder"}], "extra": 1})", "/extra: unknown key 'extra'"},
      {R"({"objects": {"name": "Holder"}})", "/objects: expected an array, found an object"},
      {R"({"root": {"name": "Holder"}})", "missing \"objects\""},
      {R"([{"name": "Holder"}])", "expected an object at the top, found an array"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.fields);
    ExpectRefused(c.fields, c.expected);
  }
}

TEST_F(LoaderTest, TextThatIsNotJsonNamesTheLineAndColumn) {
  // The four texts are a trailing comma, an empty file, plain words and an object whose last brace
  // is missing. Each must give a position, even the empty one.
  const char* cases[] = {"{\n  \"objects\": [\n    {\"name\": \"Holder\",}\n  ]\n}", "", "not json",
                         "{\"objects\": [{\"name\": \"Holder\"}]"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(LoadSceneJson(text, "Bad"));
    EXPECT_EQ(GetScene().ObjectCount(), 1u);
    EXPECT_TRUE(Log().Contains("scenes/Bad.json: parse error at line")) << Dump();
    EXPECT_TRUE(Log().Contains("column")) << Dump();
    // Without this, the message from one text would satisfy the checks for the next.
    Log().Clear();
  }
}

TEST_F(LoaderTest, ParseErrorNamesTheLineWhereTheFaultIs) {
  // The brace that follows the trailing comma stands on the third line of the text, after the
  // lines with the opening brace and "objects".
  EXPECT_FALSE(LoadSceneJson("{\n  \"objects\": [\n    {\"name\": \"Holder\",}\n  ]\n}", "Bad"));
  EXPECT_TRUE(Log().Contains("line 3")) << Dump();
}

TEST_F(LoaderTest, EveryFaultOfAFileIsReportedNotOnlyTheFirst) {
  // The two faults are independent and sit in one object, so the loader has to go on past the
  // unknown key and still look at the components.
  EXPECT_FALSE(LoadSceneJson(
      R"({"objects": [{"name": "Holder", "colour": 1, "components": [{"type": "Ghost"}]}]})",
      "Bad"));
  EXPECT_TRUE(Log().Contains("/objects/0/colour")) << Dump();
  EXPECT_TRUE(Log().Contains("/objects/0/components/0/type")) << Dump();
}

TEST_F(LoaderTest, AFaultDeepInTheTreeDropsEveryObjectOfTheFile) {
  // The only fault is the string given for "count" in the last object. By then the first object,
  // its spy, its child and the template instance below that have all been read, and every one of
  // them must be taken back.
  EXPECT_FALSE(LoadSceneJson(R"({"objects": [
      {"name": "Holder", "components": [{"type": "HookSpy"}],
       "children": [{"name": "Kid", "children": [{"name": "Grandkid", "template": "Orb"}]}]},
      {"name": "Second", "components": [{"type": "AllFields", "fields": {"count": "x"}}]}]})",
                             "Bad"));
  EXPECT_EQ(GetScene().ObjectCount(), 1u);
  // The spy was built and destroyed before it ever woke.
  EXPECT_TRUE(HookSpy::calls->empty());
  // Stepping the scene shows that no hook of the dropped spy was left waiting to run.
  Step(2);
  EXPECT_TRUE(HookSpy::calls->empty());
  EXPECT_EQ(GetScene().Find("Orb"), nullptr);
}

// The root objects of a scene are read while the file is still being parsed; none of that may
// show in what the loader reports or keeps.
TEST_F(LoaderTest, FileLevelFaultsAreReportedBeforeTheObjectsFaults) {
  // "extra" and "more" come after the objects in the text, yet their faults must come first in the
  // log. The faults of the objects therefore have to be held back until the top level has been
  // read to its end.
  EXPECT_FALSE(LoadSceneJson(
      R"({"objects": [{"name": "Holder", "colour": 1}, {"name": "Second", "active": 1}],
          "extra": 1, "more": 2})",
      "Bad"));
  std::vector<std::string> lines;
  for (const auto& line : Log().Lines())
    lines.push_back(line.text);
  const std::vector<std::string> expected{
      "scenes/Bad.json: /extra: unknown key 'extra'", "scenes/Bad.json: /more: unknown key 'more'",
      "scenes/Bad.json: /objects/0/colour: unknown key 'colour'",
      "scenes/Bad.json: /objects/1/active: expected true or false, found an integer"};
  // This must stop the test on a mismatch, because the loop below indexes `lines` by the length of
  // `expected`. The exact count also rules out additional messages.
  ASSERT_EQ(lines.size(), expected.size()) << Dump();
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
}

TEST_F(LoaderTest, AParseErrorAfterSomeObjectsKeepsNothingAndReportsOnlyItself) {
  // The first object has an unknown key, which would be reported if the file parsed. The parse
  // fails on the second line, after the embedded line break, so that earlier fault must be dropped
  // and the parse error be the only line logged.
  EXPECT_FALSE(
      LoadSceneJson("{\"objects\": [{\"name\": \"Holder\", \"colour\": 1, \"components\": "
                    "[{\"type\": \"HookSpy\"}], \"children\": [{\"template\": \"Orb\"}]},\n"
                    "{\"name\": \"Second\",}]}",
                    "Bad"));
  EXPECT_EQ(GetScene().ObjectCount(), 1u);
  EXPECT_EQ(GetScene().Find("Orb"), nullptr);
  ASSERT_EQ(Log().Lines().size(), 1u) << Dump();
  EXPECT_TRUE(Log().Contains("scenes/Bad.json: parse error at line 2")) << Dump();
  Step(2);
  EXPECT_TRUE(HookSpy::calls->empty());
}

// As in any JSON object, a key written twice means its last value.
TEST_F(LoaderTest, ARepeatedObjectsKeyMeansItsLastList) {
  // The first list is valid on its own, so the refusal can only come from the later value 5.
  ExpectRefused(R"({"objects": [{"name": "Holder"}], "objects": 5})",
                "/objects: expected an array, found an integer");
  // The discarded list is built to do harm if any of it lingers. Its unknown key would refuse the
  // file, its id 1 would clash with Holder's, and Holder's link to id 1 could land on First.
  // Loading cleanly, with the link leading back to Holder and no call from the spy, shows that
  // nothing was carried over.
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [{"id": 1, "name": "First", "colour": 1,
                                             "components": [{"type": "HookSpy"}]}],
                               "objects": [{"id": 1, "name": "Holder", "components": [
                                 {"type": "Linker", "fields": {"object": 1}}]}]})",
                            "Twice"))
      << Dump();
  EXPECT_EQ(GetScene().Find("First"), nullptr);
  SceneObject* holder = GetScene().Find("Holder");
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(holder->GetComponent<Linker>(), nullptr);
  EXPECT_EQ(holder->GetComponent<Linker>()->object.Get(), holder);
  EXPECT_EQ(GetScene().ObjectCount(), 1u);
  Step(2);
  EXPECT_TRUE(HookSpy::calls->empty());
}

// Strings longer than std::string keeps inline live on the heap, outside the parse's memory.
TEST_F(LoaderTest, LongNamesAndKeysReadWhole) {
  const std::string name(200, 'n');
  // The key holds both characters that a JSON Pointer escapes: "/" becomes "~1" and "~" becomes
  // "~0". The path in a message therefore shows `escaped`, while the quoted key after it stays as
  // written.
  const std::string key = "a/b~" + std::string(60, 'k');
  const std::string escaped = "a~1b~0" + std::string(60, 'k');
  ExpectRefused(R"({"objects": [{"name": "Holder", "children": [{")" + key + R"(": ")" + name +
                    R"("}]}], ")" + key + R"(": 1})",
                "/objects/0/children/0/" + escaped + ": unknown key '" + key + "'");
  // The same load also reports the key at the top of the file, where the path is the escaped key
  // alone.
  EXPECT_TRUE(Log().Contains("scenes/Bad.json: /" + escaped + ": unknown key '" + key + "'"));
  WriteAsset("templates/Long.json",
             R"({"root": {"name": ")" + name + R"(t", ")" + key + R"(": 1}})");
  EXPECT_FALSE(LoadSceneJson(R"({"objects": [{"template": "Long"}]})", "Bad"));
  // A fault in a template is reported under the template's own file and a path from its root, not
  // under the scene that uses it.
  EXPECT_TRUE(Log().Contains("templates/Long.json: /root/" + escaped + ": unknown key")) << Dump();
  // The two names differ only in a final character after 200 equal ones, so a name cut short could
  // not be told from the other.
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [{"name": ")" + name + R"(", "children": [
                                 {"name": ")" +
                                name + R"(2"}]}]})",
                            "Long"));
  EXPECT_NE(GetScene().Find(name), nullptr);
  EXPECT_NE(GetScene().Find(name + "2"), nullptr);
}

TEST_F(LoaderTest, ObjectPropertiesAndNestingRead) {
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [
      {"name": "Parent", "tag": "Boss", "position": [1, 2, 3], "rotation": [0, 90, 0],
       "scale": [2, 2, 2], "children": [{"name": "Child", "position": [0, 0, 1]},
                                        {"name": "Off", "active": false}]}]})",
                            "Good"));
  SceneObject* parent = GetScene().Find("Parent");
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->Tag(), "Boss");
  EXPECT_EQ(parent->GetTransform().LocalScale(), Vec3(2, 2, 2));
  SceneObject* child = GetScene().Find("Child");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetTransform().Parent(), &parent->GetTransform());
  // Local (0,0,1) under a parent turned 90° about y and scaled 2: world (1+2, 2, 3).
  EXPECT_LT(glm::length(child->GetTransform().Position() - Vec3(3, 2, 3)), 1e-5f);
  // Find does not return the inactive object, though it was loaded: the count of 3 is Parent,
  // Child and Off.
  EXPECT_EQ(GetScene().Find("Off"), nullptr);
  EXPECT_EQ(GetScene().ObjectCount(), 3u);
}

// --- two-phase references ---------------------------------------------------------------------

TEST_F(LoaderTest, ReferencesResolveToObjectsDefinedLaterInTheFile) {
  // Holder comes first, so the ids it refers to in the later objects are still unread when its
  // fields are. A reference may also be written as a string of digits, as "20" is here, whereas an
  // object's own "id" must be a number.
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [
      {"id": 1, "name": "Holder", "components": [{"type": "Linker", "id": 2, "fields": {
          "object": 10, "transform": 21, "receiver": 10, "many": [10, "20", 2, 0]}}]},
      {"id": 10, "name": "Target", "components": [{"type": "Receiver", "id": 11}],
       "children": [{"id": 20, "name": "Kid", "components": [{"type": "HookSpy", "id": 21}]}]}]})",
                            "Good"))
      << Dump();
  SceneObject* holder = GetScene().Find("Holder");
  SceneObject* target = GetScene().Find("Target");
  SceneObject* kid = GetScene().Find("Kid");
  // The pointers are dereferenced from here on, so a missing object has to end the test at this
  // point.
  ASSERT_TRUE(holder && target && kid);
  const Linker& linker = *holder->GetComponent<Linker>();
  EXPECT_EQ(linker.object.Get(), target);
  EXPECT_EQ(linker.transform.Get(), &kid->GetTransform());
  EXPECT_EQ(linker.receiver.Get(), target->GetComponent<Receiver>());
  ASSERT_EQ(linker.many.size(), 4u);
  EXPECT_EQ(linker.many[0].Get(), target);
  EXPECT_EQ(linker.many[1].Get(), kid);
  EXPECT_EQ(linker.many[2].Get(), holder);   // a component id names its object
  EXPECT_EQ(linker.many[3].Get(), nullptr);  // 0 is "no reference"
}

// `expected` is a label, not a pointer, because each case loads a new scene and its objects do not
// exist until then.
struct RefCase {
  const char* field;
  int id;
  const char* expected;  // "Target", "Target.transform", "Target.receiver"
};

TEST_F(LoaderTest, ReferenceFieldsResolveFromObjectOrComponentIds) {
  // 10: object Target, 11: its Receiver, 12: its HookSpy.
  const RefCase cases[] = {
      {"object", 10, "Target"},
      {"object", 11, "Target"},
      {"object", 12, "Target"},
      {"transform", 10, "Target.transform"},
      {"transform", 11, "Target.transform"},
      {"receiver", 10, "Target.receiver"},
      {"receiver", 11, "Target.receiver"},
      {"receiver", 12, "Target.receiver"},
  };
  for (const RefCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + std::to_string(c.id));
    // An id leads first to its object and from there to what the field needs. Id 12 names the spy,
    // yet a "receiver" field given 12 gets the Receiver beside it on Target.
    ASSERT_TRUE(LoadSceneJson(R"({"objects": [
        {"name": "Holder", "components": [{"type": "Linker", "fields": {")" +
                                  std::string(c.field) + "\": " + std::to_string(c.id) + R"(}}]},
        {"id": 10, "name": "Target", "components": [{"type": "HookSpy", "id": 12},
                                                   {"type": "Receiver", "id": 11}]}]})",
                              "Good"))
        << Dump();
    const Linker& linker = *GetScene().Find("Holder")->GetComponent<Linker>();
    SceneObject* target = GetScene().Find("Target");
    const std::string expected = c.expected;
    // The label picks which field is compared. The last branch takes everything that is not one of
    // the first two labels, so a new kind of label needs a branch of its own.
    if (expected == "Target") {
      EXPECT_EQ(linker.object.Get(), target);
    } else if (expected == "Target.transform") {
      EXPECT_EQ(linker.transform.Get(), &target->GetTransform());
    } else {
      EXPECT_EQ(linker.receiver.Get(), target->GetComponent<Receiver>());
    }
  }
}

// Reading a reference list twice used to leave the first read's references pointing into the
// freed list (a crash under ASan); a target now takes one override entry.
TEST_F(LoaderTest, TwoOverridesOfOneTargetAreRefusedNotReadTwice) {
  WriteAsset("templates/Links.json", R"({"root": {"id": 1, "name": "Links",
      "components": [{"type": "Linker", "id": 2}]}})");
  // The target 2 is an id inside the template, while 7 and 8 are ids in the scene. The fault is
  // placed at the second entry, the one that repeats the target. Its list is much longer than the
  // first so that reading both would make the vector move its elements.
  ExpectRefused(R"({"objects": [
      {"id": 5, "template": "Links", "overrides": [
          {"target": 2, "fields": {"many": [7]}},
          {"target": 2, "fields": {"many": [7, 8, 7, 8, 7, 8, 7, 8, 7, 8, 7, 8, 7, 8, 7, 8]}}]},
      {"id": 7, "name": "A"}, {"id": 8, "name": "B"}]})",
                "/objects/0/overrides/1/target: id 2 is overridden twice");
}

TEST_F(LoaderTest, OverridesOfAReferenceListResolveInTheScene) {
  WriteAsset("templates/Links.json", R"({"root": {"id": 1, "name": "Links",
      "components": [{"type": "Linker", "id": 2}]}})");
  // The list names 8 before 7, the reverse of their order in the file, so B must come first. The
  // instance is looked up as Renamed because the override on the template's root replaces the name
  // Links.
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [
      {"id": 5, "template": "Links", "overrides": [
          {"target": 1, "name": "Renamed"}, {"target": 2, "fields": {"many": [8, 7]}}]},
      {"id": 7, "name": "A"}, {"id": 8, "name": "B"}]})",
                            "Good"))
      << Dump();
  ASSERT_NE(GetScene().Find("Renamed"), nullptr);
  const Linker& linker = *GetScene().Find("Renamed")->GetComponent<Linker>();
  ASSERT_EQ(linker.many.size(), 2u);
  EXPECT_EQ(linker.many[0].Get(), GetScene().Find("B"));
  EXPECT_EQ(linker.many[1].Get(), GetScene().Find("A"));
}

// Loading walks the tree recursively: a file nested far deeper than any level needs used to
// overflow the stack.
TEST_F(LoaderTest, NestingDeeperThanTheLimitIsRefusedNotACrash) {
  // `depth` counts the innermost object too, so depth - 1 wrappers are written around it. A depth
  // of 1 gives `innermost` alone, and 3 gives two wrappers with it inside.
  auto nested = [](size_t depth, const std::string& innermost) {
    std::string text;
    for (size_t i = 1; i < depth; ++i)
      text += R"({"children": [)";
    text += innermost;
    for (size_t i = 1; i < depth; ++i)
      text += "]}";
    return text;
  };
  ASSERT_TRUE(LoadSceneJson(
      R"({"objects": [)" + nested(kMaxObjectDepth, R"({"name": "Deepest"})") + "]}", "Good"));
  EXPECT_NE(GetScene().Find("Deepest"), nullptr);

  // One level past the limit shows that the bound is exact, since the limit itself has just
  // loaded. 20000 levels show that the refusal comes before the recursion can run out of stack.
  for (size_t depth : {kMaxObjectDepth + 1, size_t{20000}}) {
    SCOPED_TRACE(depth);
    Log().Clear();
    EXPECT_FALSE(
        LoadSceneJson(R"({"objects": [)" + nested(depth, R"({"name": "Holder"})") + "]}", "Bad"));
    EXPECT_NE(GetScene().Find("Deepest"), nullptr);  // the scene loaded before stays
    EXPECT_TRUE(Log().Contains("objects nest deeper than 128 levels")) << Dump();
  }

  // A template's own depth counts where it is instanced.
  WriteAsset("templates/Tall.json",
             R"({"root": )" + nested(kMaxObjectDepth / 2 + 2, R"({"name": "Top"})") + "}");
  // With a limit of 128 the template is 66 levels deep and `fits` is 63. The template's root takes
  // the place of the object that names it, so 62 wrappers plus 66 levels make exactly 128. One
  // more wrapper makes 129, which must be refused although neither file is too deep by itself.
  const size_t fits = kMaxObjectDepth / 2 - 1;
  EXPECT_TRUE(LoadSceneJson(
      R"({"objects": [)" + nested(fits, R"({"template": "Tall", "name": "T"})") + "]}", "Good"))
      << Dump();
  Log().Clear();
  EXPECT_FALSE(LoadSceneJson(
      R"({"objects": [)" + nested(fits + 1, R"({"template": "Tall"})") + "]}", "Bad"));
  EXPECT_TRUE(Log().Contains("with this template objects nest deeper than 128 levels")) << Dump();
}

}  // namespace
}  // namespace sr::test
