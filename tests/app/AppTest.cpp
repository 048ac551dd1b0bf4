/*
 * Runs the whole program through RunApp inside the test process and judges it by its exit status,
 * its two captured streams and the files it leaves in a data directory. Most cases compare the
 * one-line summary, whose hash stands for the end state and so tells whether two runs went the
 * same way. Tests that need special assets write a small fake install and pass its executable
 * path; the replay tests record or build input files and play them back. A few cases at the end
 * spawn the real executable, since a process's exit status cannot be seen from inside.
 */
#include "app/App.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/data/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/platform/Replay.h"
#include "engine/storage/StoredSettings.h"

namespace sr {
namespace {
namespace fs = std::filesystem;

// Each test gets its own folder for data and, when it needs one, a fake install: an executable
// path with an assets folder beside it, which the program prefers to the shipped assets.
class AppTest : public ::testing::Test {
 protected:
  AppTest() {
    std::random_device device;
    // The random suffix keeps test processes that run at the same time out of each other's
    // folders.
    root = fs::temp_directory_path() / ("spellrun-app-test-" + std::to_string(device()));
    fs::create_directories(root);
  }
  ~AppTest() override {
    // The log level is global and a run may change it with --log-level, so it is put back for the
    // tests that follow.
    Log::SetLevel(LogLevel::Info);
    // With an error code remove_all reports failure instead of throwing, which in a destructor
    // would end the process.
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  int Run(std::vector<const char*> args, const fs::path& executable = SPELLRUN_BINARY) {
    // Both streams are emptied first, so a test that runs the program several times sees just the
    // latest run's text. The arguments exclude the program name; the executable's path travels
    // separately because it decides which assets are used.
    out.str("");
    err.str("");
    return RunApp(static_cast<int>(args.size()), args.data(), executable, out, err);
  }

  void WriteInstalled(const std::string& relative, const std::string& text) {
    const fs::path file = root / "bin" / "assets" / relative;
    fs::create_directories(file.parent_path());
    // Binary mode keeps the bytes as given, which the damaged font needs. An existing file is
    // replaced, and the temporary stream is closed at the end of the statement, before a run can
    // read it.
    std::ofstream(file, std::ios::binary) << text;
  }
  // No file is created at this path; what counts is the assets folder that WriteInstalled fills
  // beside it.
  fs::path InstalledExe() const { return root / "bin" / "spellrun"; }
  std::string DataDir() const { return (root / "data").string(); }

  fs::path root;
  std::ostringstream out;
  std::ostringstream err;
};

// The summary line with its hash, which is checked on its own where it matters, and how the run
// ended.
std::regex Summary(const std::string& head, const std::string& outcome) {
  // `head` and `outcome` are inserted as regular expressions, so a caller can write [0-9]+ for a
  // count that may vary but must escape a literal dot. The match covers the whole text including
  // the newline, so a second line of output fails it.
  return std::regex(head + " hash=[0-9a-f]{16} " + outcome + "\n");
}

// Matches the summary line `text` against the counts in `head` and the `outcome`.
::testing::AssertionResult IsSummary(const std::string& text, const std::string& head,
                                     const std::string& outcome) {
  if (std::regex_match(text, Summary(head, outcome))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "'" << text << "' is not '" << head << " hash=… " << outcome << "'";
}

TEST_F(AppTest, HeadlessDemoPrintsOneSummaryLine) {
  const std::string dataDir = DataDir();
  // 120 frames make 2.000 s, hence 60 frames per second. The count is 3 for the turntable with its
  // parts, 3 for ground, camera and sun, and 4 orbs of 2 objects each: 3 + 3 + 8 = 14.
  ASSERT_EQ(
      Run({"--headless", "--frames", "120", "--data-dir", dataDir.c_str(), "--scene", "Demo"}), 0)
      << err.str();
  // The turntable with its fountain and platter, the ground, the camera and the sun, plus the
  // orbs (orb and halo each) spawned at 0, 0.5, 1 and 1.5 s; the first one lives 2 s from its
  // first frame, so it is still there at 2.000.
  EXPECT_TRUE(
      IsSummary(out.str(), "spellrun: frames=120 game_time=2\\.000 objects=14", "no level"));
  // The fixture creates just the root folder, so the run itself must have made this one.
  EXPECT_TRUE(fs::is_directory(dataDir));
}

TEST_F(AppTest, TheSeedIsAcceptedAndZeroFramesRunNothing) {
  const std::string dataDir = DataDir();
  ASSERT_EQ(Run({"--headless", "--frames", "0", "--seed", "7", "--data-dir", dataDir.c_str()}), 0)
      << err.str();
  // Without --scene the program opens its main scene, which starts in the menu. The object count
  // is left open because it depends on the shipped scene.
  EXPECT_TRUE(
      IsSummary(out.str(), "spellrun: frames=0 game_time=0\\.000 objects=[0-9]+", "in menu"));
}

// A benchmark reads where the start-up's time goes from these lines: each phase once, in order,
// its milliseconds counting up, and the first frame with the steady clock's reading.
TEST_F(AppTest, AtDebugLevelTheStartIsLoggedPhaseByPhaseUpToTheFirstFrameOnce) {
  const std::string dataDir = DataDir();
  std::vector<std::string> logged;
  Log::SetSink([&](LogLevel, std::string_view line) {
    // rfind with position 0 can match at the start alone, so this is a prefix test; other debug
    // lines are dropped.
    if (line.rfind("start-up: ", 0) == 0) logged.emplace_back(line);
  });
  const int status =
      Run({"--headless", "--frames", "3", "--log-level", "debug", "--data-dir", dataDir.c_str()});
  // The sink refers to the local `logged`, so it is removed before the first assertion that could
  // leave the test early and destroy the vector.
  Log::SetSink({});
  ASSERT_EQ(status, 0) << err.str();
  // Group 1 is the phase's name, group 2 the running total in milliseconds, and group 3 the
  // optional steady clock reading.
  const std::regex phase(
      "start-up: ([a-z ]+) ([0-9.]+) ms \\(\\+[0-9.]+ ms\\)(; steady clock [0-9.]+ s)?");
  std::vector<std::string> names;
  double last = 0.0;
  for (const std::string& line : logged) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, phase)) << line;
    names.push_back(match[1]);
    EXPECT_GE(std::stod(match[2]), last) << line;
    last = std::stod(match[2]);
    // The clock reading must be there for the first frame and absent for the other phases.
    EXPECT_EQ(match[3].matched, match[1] == "first frame") << line;
  }
  // Comparing the whole list checks the order and also that no phase repeats: three frames ran,
  // yet "first frame" may appear once.
  EXPECT_EQ(names, (std::vector<std::string>{"types registered", "runtime", "scene loaded",
                                             "first frame"}));
}

TEST_F(AppTest, AnUnknownSceneExitsOneNamingIt) {
  const std::string dataDir = DataDir();
  std::vector<std::string> logged;
  Log::SetSink([&](LogLevel, std::string_view line) { logged.emplace_back(line); });
  // Status 1 stands for a well-formed request that failed, in contrast to status 2 for a refused
  // command line.
  EXPECT_EQ(Run({"--headless", "--scene", "Nope", "--data-dir", dataDir.c_str()}), 1);
  Log::SetSink({});
  EXPECT_NE(err.str().find("scene 'Nope' did not load"), std::string::npos) << err.str();
  EXPECT_EQ(out.str(), "");
  // The log says why.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("scenes/Nope.json: no such file"), std::string::npos) << logged[0];
}

TEST_F(AppTest, ALevelBeyondTheScenesLevelsIsRefusedWithOneMessageBeforeTheRunStarts) {
  const std::string dataDir = DataDir();
  std::vector<std::string> logged;
  Log::SetSink([&](LogLevel level, std::string_view line) {
    // Ordinary information lines are let through uncollected; the check below is that no warning
    // or error was logged.
    if (level >= LogLevel::Warning) logged.emplace_back(line);
  });
  EXPECT_EQ(Run({"--headless", "--level", "999", "--data-dir", dataDir.c_str()}), 2);
  Log::SetSink({});
  EXPECT_TRUE(std::regex_match(
      err.str(), std::regex("spellrun: --level 999: scene 'MainScene' has [1-9][0-9]* "
                            "level\\(s\\)\n")))
      << err.str();
  EXPECT_EQ(logged, std::vector<std::string>{}) << "nothing stored a level, so nothing repairs one";
  // If the run wrote no analytics file, the stream reads as empty text and the check still holds.
  std::ifstream events(fs::path(dataDir) / "analytics.jsonl");
  const std::string sent((std::istreambuf_iterator<char>(events)),
                         std::istreambuf_iterator<char>());
  EXPECT_EQ(sent.find("game_start"), std::string::npos) << sent;
  StoredSettings stored(fs::path(dataDir) / "settings.json");
  stored.Load();
  EXPECT_FALSE(stored.HasKey("CurrentLevel"));
}

TEST_F(AppTest, ADataDirThatIsNotAFolderExitsTwoNamingIt) {
  const fs::path file = root / "plain-file";
  std::ofstream(file) << "not a folder";
  const std::string dataDir = file.string();
  const std::string inside = (file / "data").string();
  // The first path is the file itself; the second lies below it, where no directory can be
  // created. Both must be refused with the path named.
  for (const std::string& dir : {dataDir, inside}) {
    EXPECT_EQ(Run({"--headless", "--frames", "2", "--data-dir", dir.c_str()}), 2) << dir;
    EXPECT_NE(err.str().find("--data-dir " + dir), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
  }
  // Reads the file back to show that the refused runs neither replaced nor emptied it.
  std::ifstream kept(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()),
            "not a folder");
}

TEST_F(AppTest, ALevelFromTheCommandLineIsBuiltAndUnlocked) {
  const std::string dataDir = DataDir();
  ASSERT_EQ(Run({"--headless", "--frames", "2", "--level", "2", "--data-dir", dataDir.c_str()}), 0)
      << err.str();
  StoredSettings stored(std::filesystem::path(dataDir) / "settings.json");
  stored.Load();  // the app's quit flushed the choice
  // The default of -1 tells a missing key apart from a stored level 0.
  EXPECT_EQ(stored.GetInt("CurrentLevel", -1), 2);
  EXPECT_EQ(stored.GetInt("MaxAvailableLevel", -1), 2);
}

TEST_F(AppTest, ABadCommandLineExitsTwoWithTheMessageAndTheUsage) {
  // Each entry starts with the option at fault, because the loop expects args[0] in the message.
  // The list mixes bad values, a missing value, an unknown option, and --screenshot and
  // --at-frame, which are each refused when given alone.
  const std::vector<std::vector<const char*>> cases = {
      {"--frames", "-3"}, {"--frames", "abc"},  {"--seed", "x"},           {"--frames"},
      {"--wat"},          {"--window", "0x10"}, {"--screenshot", "x.png"}, {"--at-frame", "3"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    EXPECT_EQ(Run(args), 2);
    // Finding the text at position 0 means that the message begins with the program's name.
    EXPECT_EQ(err.str().rfind(std::string("spellrun: "), 0), 0u) << err.str();
    EXPECT_NE(err.str().find(args[0]), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(UsageText()), std::string::npos);
    EXPECT_EQ(out.str(), "");
  }
}

TEST_F(AppTest, HelpPrintsTheUsage) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(out.str(), UsageText());
  EXPECT_EQ(err.str(), "");
}

// Sets environment variables for the life of the object and puts the old values back.
class ScopedEnvironment {
 public:
  void Unset(const char* name) {
    Remember(name);
    unsetenv(name);
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved) {
      if (value.has_value()) {
        // The last argument lets setenv overwrite a value that was set in the meantime.
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  void Remember(const char* name) {
    const char* value = std::getenv(name);
    // An empty optional means the variable was not set, which differs from being set to empty
    // text. The value is copied because getenv's pointer need not stay valid once the environment
    // changes.
    saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(AppTest, AWindowWithoutADisplayExitsOneWithOneClearMessage) {
  // Restores the variables in its destructor, so they come back however the test ends.
  ScopedEnvironment environment;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
    environment.Unset(name);
  const std::string dataDir = DataDir();
  // Without --headless the program needs a window, and with the three variables unset there is no
  // display to open it on.
  EXPECT_EQ(Run({"--data-dir", dataDir.c_str()}), 1);
  const std::string text = err.str();
  EXPECT_EQ(text.rfind("spellrun: cannot open a window: there is no display", 0), 0u) << text;
  EXPECT_NE(text.find("--headless"), std::string::npos);
  // One newline means one line: the failure is not followed by the usage text or by further
  // errors.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_EQ(out.str(), "");
}

TEST_F(AppTest, CheckAssetsExitsZeroOnTheShippedAssets) {
  EXPECT_EQ(Run({"--check-assets"}), 0) << err.str();
  EXPECT_NE(out.str().find("loads"), std::string::npos);
  EXPECT_EQ(err.str(), "");
}

TEST_F(AppTest, CheckAssetsExitsOneAndPrintsEveryFault) {
  // Two of the three files are damaged in different ways, one valid JSON with an unknown key and
  // one that does not parse. A single run must report both, so the check may not stop at the first
  // fault, and it must not mention the good file.
  WriteInstalled("templates/Orb.json", R"({"root": {"name": "Orb", "size": 3}})");
  WriteInstalled("scenes/Start.json", "{ nope");
  WriteInstalled("scenes/Good.json", R"({"objects": [{"name": "Fine"}]})");
  EXPECT_EQ(Run({"--check-assets"}, InstalledExe()), 1);
  const std::string text = err.str();
  EXPECT_NE(text.find("assets/templates/Orb.json: /root/size: unknown key 'size'"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("assets/scenes/Start.json: parse error at line 1"), std::string::npos)
      << text;
  EXPECT_NE(text.find("2 fault(s)"), std::string::npos) << text;
  EXPECT_EQ(text.find("Good.json"), std::string::npos) << text;
}

TEST_F(AppTest, CheckAssetsReadsTheFontsAndNamesOneThatIsDamaged) {
  // A valid scene, so that the two faults counted below are both from the fonts: one file that
  // exists but is damaged and one that does not exist.
  WriteInstalled("scenes/Good.json", R"({"objects": [{"name": "Fine"}]})");
  WriteInstalled("fonts/fonts.json", R"({"regular": "Broken.ttf", "bold": "Missing.ttf"})");
  // The length is given because the text begins with a zero byte; built from the bare literal, the
  // string would end there and be empty.
  WriteInstalled("fonts/Broken.ttf", std::string("\0\1\0\0", 4));
  EXPECT_EQ(Run({"--check-assets"}, InstalledExe()), 1);
  const std::string text = err.str();
  EXPECT_NE(text.find("assets/fonts/fonts.json: /regular: font '"), std::string::npos) << text;
  EXPECT_NE(text.find("Broken.ttf"), std::string::npos) << text;
  EXPECT_NE(text.find("assets/fonts/fonts.json: /bold: font 'Missing.ttf' not found"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("2 fault(s)"), std::string::npos) << text;
}

TEST_F(AppTest, CheckAssetsRefusesCountsBeyondTheirBoundNamingFileAndPath) {
  WriteInstalled("scenes/Good.json", R"({"objects": [{"name": "Fine"}]})");
  // The value is the largest 32-bit signed integer, so it still fits such a field and has to be
  // refused by the field's bound of 64, not by a failed conversion.
  WriteInstalled("templates/Pool.json", R"({"root": {"name": "Pool", "components": [
    {"type": "GameObjectPool", "fields": {"templates": [], "poolSize": 2147483647}}]}})");
  WriteInstalled("templates/Burst.json", R"({"root": {"name": "Burst", "components": [
    {"type": "ParticleSystem", "fields": {"burstCount": 1000000000}}]}})");
  EXPECT_EQ(Run({"--check-assets"}, InstalledExe()), 1);
  const std::string text = err.str();
  EXPECT_NE(text.find("assets/templates/Pool.json: /root/components/0/fields/poolSize: expected 0 "
                      "to 64, found 2147483647"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("assets/templates/Burst.json: /root/components/0/fields/burstCount: "
                      "expected 0 to 4096"),
            std::string::npos)
      << text;
}

// A game the asset check passes: one controller, one winnable level, a runner and a pointer.
// Each case below damages one thing the game needs and names the fault it must report.
struct MeaningCase {
  const char* name;
  std::string file;     // the file to damage, under assets/
  std::string from;     // text replaced once in it
  std::string to;       // by this
  std::string message;  // "file: /path: what" the check must print
};

// The joystick and pointer fields refer to other objects by id: 2, 3 and 4 are the objects listed
// below the controller. LevelWinGold holds one reward per entry of Levels. The damage cases search
// this text literally, so a change to its spacing, key order or line breaks must be repeated in
// their `from` strings.
const char* kGameScene = R"({"objects": [
  {"id": 1, "name": "GameController", "components": [{"type": "GameController", "fields": {
    "Levels": ["Level"], "LevelWinGold": [10], "Characters": ["Runner"],
    "JoystickMovement": 2, "JoystickCast": 3, "CastPointer": 4}}]},
  {"id": 2, "name": "Move", "components": [{"type": "FloatingJoystick"}]},
  {"id": 3, "name": "Cast", "components": [{"type": "FloatingJoystick"}]},
  {"id": 4, "name": "Pointer", "tag": "EnchantPointer", "components": [
    {"type": "SphereCollider", "fields": {"isTrigger": true, "radius": 0.9}},
    {"type": "CastPointer", "fields": {"speed": 36}}]}]})";

const char* kGameLevel = R"({"root": {"id": 1, "name": "Level",
  "components": [{"type": "LevelSettings"}], "children": [
  {"id": 2, "name": "Start", "tag": "StartTile", "position": [0, -0.5, 0], "scale": [12, 1, 10],
   "components": [{"type": "BoxCollider"}]},
  {"id": 3, "name": "Floor", "tag": "Floor", "position": [0, -0.5, 10], "scale": [12, 1, 10],
   "components": [{"type": "BoxCollider"}]},
  {"id": 4, "name": "Finish", "tag": "FinishTile", "position": [0, -0.5, 20], "scale": [12, 1, 10],
   "components": [{"type": "BoxCollider"}]},
  {"id": 5, "name": "End", "tag": "Endpoint", "position": [0, 1.5, 20], "scale": [12, 3, 1],
   "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}}]}]}})";

// Lists the single-edit damages with the fault each must cause. An edit hits the first occurrence
// of its text, and the expected path depends on that: "[12, 1, 10]" occurs in three slabs, but the
// first is the start tile, so NegativeScale is reported at /root/children/0. Where a message ends
// after "scale: ", the place of the fault is checked and its wording is left open.
std::vector<MeaningCase> MeaningCases() {
  const std::string scene = "scenes/MainScene.json";
  const std::string level = "templates/Level.json";
  // The game controller is the first component of the first object, so faults in its fields begin
  // with this path.
  const std::string fields = "assets/scenes/MainScene.json: /objects/0/components/0/fields/";
  const std::string root = "assets/templates/Level.json: /root: ";
  // The three floor cases break the path in different ways: moved to z = 40, the slab leaves 5 to
  // 15 open; sunk to y = -3, its top is at -2.5 instead of 0; as a trigger it carries nobody.
  // SecondController inserts its object before "Move", which makes it index 1 in the reported
  // path, with id 9 because 1 to 4 are taken.
  return {
      {"NullLevel", scene, R"(["Level"])", "[null]",
       fields + "Levels/0: a level template is required here, found none"},
      {"NoLevels", scene, R"(["Level"])", "[]", fields + "Levels: lists no level"},
      {"CharacterAsLevel", scene, R"(["Level"])", R"(["Runner"])",
       fields + "Levels/0: 'Runner' is not a level (it has no LevelSettings)"},
      {"LevelAsCharacter", scene, R"(["Runner"])", R"(["Level"])",
       fields + "Characters/0: 'Level' is not a character (it has no PlayerController)"},
      {"NullJoystick", scene, R"("JoystickCast": 3)", R"("JoystickCast": null)",
       fields + "JoystickCast: required, found none"},
      {"MissingReward", scene, "[10]", "[]",
       fields + "LevelWinGold: has 0 reward(s) for 1 level(s)"},
      {"SecondController", scene, R"({"id": 2, "name": "Move")",
       R"({"id": 9, "components": [{"type": "GameController"}]}, {"id": 2, "name": "Move")",
       "assets/scenes/MainScene.json: /objects/1/components/0: a second GameController"},
      {"ZeroScale", level, "[12, 3, 1]", "[12, 0, 1]",
       "assets/templates/Level.json: /root/children/3/scale: "},
      {"NegativeScale", level, "[12, 1, 10]", "[12, 1, -10]",
       "assets/templates/Level.json: /root/children/0/scale: "},
      {"NoStartTile", level, R"("StartTile")", R"("Floor")",
       root + "no object tagged \"StartTile\""},
      {"NoFinishTile", level, R"("FinishTile")", R"("Floor")",
       root + "no object tagged \"FinishTile\""},
      {"EndpointNotATrigger", level, R"({"isTrigger": true})", R"({"isTrigger": false})",
       root + "no enabled trigger tagged \"Endpoint\", so the level cannot be won"},
      {"FloorMissing", level, R"("position": [0, -0.5, 10])", R"("position": [0, -0.5, 40])",
       root + "no floor under the runner's path"},
      {"FloorSunk", level, R"("position": [0, -0.5, 10])", R"("position": [0, -3, 10])",
       root + "no floor under the runner's path"},
      {"FloorATrigger", level, R"("Floor", "position": [0, -0.5, 10], "scale": [12, 1, 10],
   "components": [{"type": "BoxCollider"}])",
       R"("Floor", "position": [0, -0.5, 10], "scale": [12, 1, 10],
   "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}}])",
       root + "no floor under the runner's path"},
      {"PointerNotATrigger", scene, R"("isTrigger": true)", R"("isTrigger": false)",
       fields + "CastPointer: the enchant pointer has no enabled trigger collider"},
      {"PointerUntagged", scene, R"("tag": "EnchantPointer", )", "",
       fields + "CastPointer: the enchant pointer's object is not tagged \"EnchantPointer\""},
      {"PointerStill", scene, R"("speed": 36)", R"("speed": 0)",
       fields + "CastPointer: the enchant pointer's speed is not above 0"},
  };
}

class AppMeaningTest : public AppTest, public ::testing::WithParamInterface<MeaningCase> {
 protected:
  // Writes the three files of the game, with one of them edited when `damage` is given; null
  // leaves them all intact.
  void WriteGame(const MeaningCase* damage) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"scenes/MainScene.json", kGameScene},
        {"templates/Level.json", kGameLevel},
        {"templates/Runner.json",
         R"({"root": {"name": "Runner", "components": [{"type": "PlayerController"}]}})"}};
    // Each pair is copied, so the edit changes the copy and not the constant list.
    for (auto [file, text] : files) {
      if (damage != nullptr && damage->file == file) {
        const size_t at = text.find(damage->from);
        // If the text to replace is no longer in the file, the case fails here with that text,
        // which is easier to trace than an undamaged game passing the check later.
        ASSERT_NE(at, std::string::npos) << damage->from;
        text.replace(at, damage->from.size(), damage->to);
      }
      WriteInstalled(file, text);
    }
  }
};

// Declared with TEST_F, so it runs once without a parameter and must not call GetParam. It is the
// baseline for the damage cases: a fault they find comes from their edit.
TEST_F(AppMeaningTest, TheUndamagedGamePassesTheCheck) {
  WriteGame(nullptr);
  EXPECT_EQ(Run({"--check-assets"}, InstalledExe()), 0) << err.str();
}

TEST_P(AppMeaningTest, CheckAssetsNamesWhatMakesTheGameUnplayable) {
  WriteGame(&GetParam());
  EXPECT_EQ(Run({"--check-assets"}, InstalledExe()), 1);
  EXPECT_NE(err.str().find(GetParam().message), std::string::npos) << err.str();
}

INSTANTIATE_TEST_SUITE_P(Damages, AppMeaningTest, ::testing::ValuesIn(MeaningCases()),
                         [](const ::testing::TestParamInfo<MeaningCase>& param) {
                           // GoogleTest builds the test's name from this, so the case names must
                           // be unique and made of letters, digits or underscores.
                           return std::string(param.param.name);
                         });

TEST_F(AppTest, ExportSoundsWritesEveryRecipeAsAWavAndNamesTheFaulty) {
  WriteInstalled("scenes/Tiny.json", R"({"objects": [{"name": "A"}]})");  // marks the install
  WriteInstalled("sounds/beep.json", R"({"layers": [{"duration": 0.1}]})");
  WriteInstalled("sounds/hum.json", R"({"loop": true, "layers": [{"duration": 0.5}]})");
  const fs::path dir = root / "wav";
  ASSERT_EQ(Run({"--export-sounds", dir.c_str()}, InstalledExe()), 0) << err.str();
  EXPECT_NE(out.str().find("wrote 2 sounds"), std::string::npos) << out.str();
  auto read = [](const fs::path& file) {
    // Read as binary, because the size and the chunk names are checked byte for byte.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string beep = read(dir / "beep.wav");
  const std::string hum = read(dir / "hum.wav");
  EXPECT_EQ(beep.substr(0, 4), "RIFF");
  // 0.1 s times 44100 is 4410 samples of 2 bytes, so the file has 44 + 8820 = 8864 bytes. The
  // exact size also shows a single channel and no chunk after the samples.
  EXPECT_EQ(beep.size(), 44u + 2u * 4410u);  // 0.1 s of 16-bit samples at 44.1 kHz
  EXPECT_EQ(beep.find("smpl"), std::string::npos);
  EXPECT_NE(hum.find("smpl"), std::string::npos) << "a loop carries its loop points";

  WriteInstalled("sounds/broken.json", R"({"layers": [{"wave": "kazoo"}]})");
  EXPECT_EQ(Run({"--export-sounds", dir.c_str()}, InstalledExe()), 1);
  EXPECT_NE(err.str().find("faults in"), std::string::npos) << err.str();
  // Here the target is an existing file, so no directory can be made there. The message must
  // appear although the broken recipe is still installed.
  EXPECT_EQ(Run({"--export-sounds", (dir / "beep.wav").c_str()}, InstalledExe()), 1);
  EXPECT_NE(err.str().find("cannot make the directory"), std::string::npos) << err.str();
}

TEST_F(AppTest, TheStartSceneComesFromTheAssetsBesideTheExecutable) {
  WriteInstalled("scenes/Tiny.json",
                 R"({"objects": [{"name": "A"}, {"name": "B"}, {"name": "C"}]})");
  const std::string dataDir = DataDir();
  // The shipped assets are not given a Tiny scene by this test, so loading it shows that the
  // install's folder was used. Three frames at 60 per second give 0.050 s.
  ASSERT_EQ(Run({"--headless", "--frames", "3", "--scene", "Tiny", "--data-dir", dataDir.c_str()},
                InstalledExe()),
            0)
      << err.str();
  EXPECT_TRUE(IsSummary(out.str(), "spellrun: frames=3 game_time=0\\.050 objects=3", "no level"));
}

// Follows the primary touch while it is held: a scene whose end state depends on its input.
class AppTestFollower final : public Behaviour {
 public:
  void OnFrame() override {
    // After the touch is released the object stays where it was last put, so the end state depends
    // on the drag: a last reported position of (900, 100) leaves it at (9, 1, 0).
    if (Input::GetTouch()) GetTransform().SetPosition(Vec3(Input::TouchPosition() / 100.0f, 0.0f));
  }
};

class AppReplayTest : public AppTest {
 protected:
  AppReplayTest() {
    // The follower belongs to the tests, so the program does not register it; this must happen
    // before a run loads the Follow scene, which names it.
    TypeRegistry::Global().Register<AppTestFollower>("AppTestFollower");
    WriteInstalled("scenes/Follow.json",
                   R"({"objects": [{"name": "F", "components": [{"type": "AppTestFollower"}]}]})");
  }
  // A replay of the Follow scene that drags the touch from (100, 100) to `end`.
  std::string WriteDrag(const std::string& name, Vec2 end) {
    Replay replay;
    replay.seed = 9;
    replay.scene = "Follow";
    replay.frames = 20;
    // Touch goes down at frame 2, moves at 5 and lifts at 8 of 20 frames, so the drag ends well
    // before the run does and the end state is settled.
    replay.events = {{2, InputEvent::Touch(TouchPhase::Down, {100, 100}, 0)},
                     {5, InputEvent::Touch(TouchPhase::Move, end, 0)},
                     {8, InputEvent::Touch(TouchPhase::Up, end, 0)}};
    const fs::path file = root / name;
    std::string error;
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value and
    // cannot be used in a function that returns a string.
    EXPECT_TRUE(replay.Save(file, error)) << error;
    return file.string();
  }
  std::string PlayInstalled(const std::string& replay) {
    // Repeated plays in one test share this data directory, so equal summaries also show that what
    // an earlier play stored does not alter the result.
    const std::string dataDir = DataDir();
    EXPECT_EQ(Run({"--headless", "--replay", replay.c_str(), "--data-dir", dataDir.c_str()},
                  InstalledExe()),
              0)
        << err.str();
    return out.str();
  }
};

TEST_F(AppReplayTest, ARecordedRunPlaysBackToTheSameSummary) {
  const std::string dataDir = DataDir();
  const std::string file = (root / "demo.replay").string();
  ASSERT_EQ(Run({"--headless", "--frames", "30", "--seed", "3", "--data-dir", dataDir.c_str(),
                 "--record", file.c_str()}),
            0)
      << err.str();
  const std::string recorded = out.str();
  ASSERT_TRUE(
      IsSummary(recorded, "spellrun: frames=30 game_time=0\\.500 objects=[0-9]+", "in menu"));
  Replay replay;
  std::string error;
  ASSERT_TRUE(Replay::Load(file, replay, error)) << error;
  EXPECT_EQ(replay.seed, 3u);
  // No scene was named on the command line; the recording states the default one by name, so
  // playback does not depend on the default.
  EXPECT_EQ(replay.scene, "MainScene");
  EXPECT_EQ(replay.frames, 30);
  // The replay's own length, seed and scene are used when none is given. The playback starts
  // from the same stored settings as the recording did: a fresh data directory (the recording
  // stored its app-run count in its own).
  const std::string playbackDir = (root / "playback").string();
  ASSERT_EQ(Run({"--headless", "--replay", file.c_str(), "--data-dir", playbackDir.c_str()}), 0)
      << err.str();
  EXPECT_EQ(out.str(), recorded);
  // An explicit --frames wins over the recorded 30: 12 / 60 = 0.200 s. The directory has been used
  // by the playback before, so the hash is left unchecked here.
  ASSERT_EQ(Run({"--headless", "--replay", file.c_str(), "--frames", "12", "--data-dir",
                 playbackDir.c_str()}),
            0);
  EXPECT_TRUE(
      IsSummary(out.str(), "spellrun: frames=12 game_time=0\\.200 objects=[0-9]+", "in menu"));
}

TEST_F(AppReplayTest, TheHashTellsReplaysApartAndRepeatsForOne) {
  const std::string right = WriteDrag("right.replay", {900, 100});
  const std::string up = WriteDrag("up.replay", {100, 900});
  const std::string first = PlayInstalled(right);
  ASSERT_TRUE(IsSummary(first, "spellrun: frames=20 game_time=0\\.333 objects=1", "no level"));
  // The same replay must repeat its hash, while the drag to another point must change it; without
  // the second check a constant hash would pass. 20 frames at 60 per second give the 0.333 s
  // above.
  EXPECT_EQ(PlayInstalled(right), first);
  EXPECT_NE(PlayInstalled(up), first);
  // Replaying the recording of a playback gives the same run again.
  const std::string again = (root / "again.replay").string();
  const std::string dataDir = DataDir();
  ASSERT_EQ(Run({"--headless", "--replay", right.c_str(), "--record", again.c_str(), "--data-dir",
                 dataDir.c_str()},
                InstalledExe()),
            0);
  EXPECT_EQ(PlayInstalled(again), first);
}

TEST_F(AppReplayTest, ABrokenReplayIsRefusedBeforeTheRunStarts) {
  const std::string file = WriteDrag("broken.replay", {900, 100});
  std::string text;
  {
    // The inner block closes the reading stream before the same file is opened for writing.
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Swaps two letters in the phase of the move event. The replacement has the same 12 characters
  // in length, so the rest of the file keeps its place and the fault stays on the line that the
  // message names.
  text.replace(text.find("5 touch move"), 12, "5 touch mvoe");
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  const std::string dataDir = DataDir();
  EXPECT_EQ(
      Run({"--headless", "--replay", file.c_str(), "--data-dir", dataDir.c_str()}, InstalledExe()),
      1);
  EXPECT_EQ(err.str(), "spellrun: cannot play the replay: " + file +
                           ": line 10: a touch phase is down, move or up\n");
  EXPECT_EQ(out.str(), "");
  const std::string missing = (root / "none.replay").string();
  EXPECT_EQ(Run({"--headless", "--replay", missing.c_str(), "--data-dir", dataDir.c_str()}), 1);
  EXPECT_NE(err.str().find(missing + ": cannot be read"), std::string::npos) << err.str();
}

TEST_F(AppReplayTest, ARecordingThatCannotBeWrittenFailsTheRun) {
  const std::string dataDir = DataDir();
  // The parent folder is not created, so the file cannot be opened for writing.
  const std::string file = (root / "no-such-folder" / "x.replay").string();
  EXPECT_EQ(
      Run({"--headless", "--frames", "2", "--record", file.c_str(), "--data-dir", dataDir.c_str()}),
      1);
  EXPECT_NE(err.str().find("cannot record: " + file), std::string::npos) << err.str();
}

// A replay of MainScene that presses START at frame 2 on `level` and runs `frames` frames.
std::string WriteStart(const fs::path& file, int64_t level, int64_t frames,
                       const std::string& scene = "MainScene") {
  Replay replay;
  replay.scene = scene;
  // The level is stored in the replay itself, so a test can start on a chosen level without
  // passing --level.
  replay.level = level;
  replay.frames = frames;
  replay.events = {{2, InputEvent::Touch(TouchPhase::Down, {540, 499}, 0)},
                   {3, InputEvent::Touch(TouchPhase::Up, {540, 499}, 0)}};
  std::string error;
  EXPECT_TRUE(replay.Save(file, error)) << error;
  return file.string();
}

// Covers replays that are well formed but do not fit the game or the other arguments. These exit
// with 2, whereas a replay that cannot be read or parsed exits with 1.
TEST_F(AppReplayTest, AReplayOfAnotherSceneOrOfALevelThatIsNotThereIsRefused) {
  struct Case {
    const char* what;
    std::string scene;
    int64_t level;
    std::vector<const char*> more;  // further arguments
    std::string message;            // after "spellrun: cannot play the replay <file>: "
  };
  const Case cases[] = {
      {"a scene the game lacks",
       "Nowhere",
       kNoLevel,
       {},
       "it was recorded in scene 'Nowhere', which this game does not have\n"},
      {"a scene outside the assets",
       "../scenes/MainScene",
       kNoLevel,
       {},
       "it was recorded in scene '../scenes/MainScene', which this game does not have\n"},
      {"another scene than asked for",
       "MainScene",
       1,
       {"--scene", "Demo"},
       "it was recorded in scene 'MainScene', not in 'Demo'\n"},
      {"another level than asked for",
       "MainScene",
       1,
       {"--level", "2"},
       "it was recorded on level 1, not on --level 2\n"},
      {"a level the scene lacks",
       "MainScene",
       999,
       {},
       "it was recorded on level 999, but scene 'MainScene' has "},
  };
  const std::string dataDir = DataDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is rewritten in each round, so its name, which the message repeats, stays the same.
    const std::string file = WriteStart(root / "other.replay", c.level, 30, c.scene);
    std::vector<const char*> args = {"--headless", "--replay", file.c_str(), "--data-dir",
                                     dataDir.c_str()};
    args.insert(args.end(), c.more.begin(), c.more.end());
    EXPECT_EQ(Run(args), 2);
    const std::string said = err.str();
    // A prefix comparison, because the last case ends in the number of levels the shipped scene
    // has, which the test leaves open.
    EXPECT_EQ(said.rfind("spellrun: cannot play the replay " + file + ": " + c.message, 0), 0u)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(out.str(), "");
  }
  EXPECT_FALSE(fs::exists(fs::path(dataDir) / "settings.json")) << "nothing may be stored";
}

TEST_F(AppReplayTest, ARecordingStatesItsLevelAndViewAndPlaysBackFromThemAlone) {
  const std::string file = (root / "level2.replay").string();
  const std::string recordDir = (root / "record").string();
  ASSERT_EQ(Run({"--headless", "--level", "2", "--window", "540x960", "--frames", "5", "--data-dir",
                 recordDir.c_str(), "--record", file.c_str()}),
            0)
      << err.str();
  const std::string recorded = out.str();
  Replay replay;
  std::string error;
  ASSERT_TRUE(Replay::Load(file, replay, error)) << error;
  EXPECT_EQ(replay.level, 2);
  EXPECT_EQ(replay.viewWidth, 540);
  EXPECT_EQ(replay.viewHeight, 960);
  // A fresh install would build level 0; the replay's own level is selected instead.
  const std::string playbackDir = (root / "playback").string();
  // The window is given again because the comparison should cover the same view; the level is left
  // out, so it can come from the replay alone.
  ASSERT_EQ(Run({"--headless", "--replay", file.c_str(), "--window", "540x960", "--data-dir",
                 playbackDir.c_str()}),
            0)
      << err.str();
  EXPECT_EQ(out.str(), recorded);
}

TEST_F(AppReplayTest, AShippedReplayWinsAloneInAWindowOfAnyShape) {
  const std::string file = (fs::path(SPELLRUN_TEST_ASSETS_DIR) / "replays/Level2.replay").string();
  for (const char* window : {"540x960", "960x540"}) {
    SCOPED_TRACE(window);
    // A folder per window shape keeps the second run from starting with the progress the first one
    // stored.
    const std::string dataDir = (root / window).string();
    ASSERT_EQ(Run({"--headless", "--replay", file.c_str(), "--window", window, "--data-dir",
                   dataDir.c_str()}),
              0)
        << err.str();
    // Levels are counted from 0 in the summary, so this is the second level. The frame and object
    // counts are open, since a new recording may change them.
    EXPECT_TRUE(IsSummary(out.str(), "spellrun: frames=[0-9]+ game_time=[0-9.]+ objects=[0-9]+",
                          "won level 1"));
  }
}

TEST_F(AppReplayTest, TheSummarySaysHowTheRunEnded) {
  // Pressing START on the second level and steering nothing: the runner meets its first trap.
  const std::pair<int64_t, const char*> cases[] = {{60, "playing level 1"}, {600, "lost level 1"}};
  for (const auto& [frames, outcome] : cases) {
    SCOPED_TRACE(outcome);
    const std::string file = WriteStart(root / "start.replay", 1, frames);
    const std::string dataDir = (root / std::to_string(frames)).string();
    ASSERT_EQ(Run({"--headless", "--replay", file.c_str(), "--data-dir", dataDir.c_str()}), 0)
        << err.str();
    EXPECT_TRUE(IsSummary(
        out.str(),
        "spellrun: frames=" + std::to_string(frames) + " game_time=[0-9.]+ objects=[0-9]+",
        outcome));
  }
}

// The real executable, for what only a process shows: its exit status and its two streams.
struct Process {
  // Stays -1 if the process could not be started, a value that no expected status equals.
  int status = -1;
  std::string out;
};

Process Spawn(const std::string& arguments) {
  Process result;
  // The command passes through a shell, so callers must quote paths, as the tests do with the data
  // directory. The error stream is discarded, leaving just the standard output to compare.
  const std::string command = std::string(SPELLRUN_BINARY) + " " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[256];
  // Reads until the end of the stream, joining pieces of at most 255 characters, before pclose
  // waits for the process.
  while (fgets(buffer, sizeof buffer, pipe) != nullptr)
    result.out += buffer;
  const int raw = pclose(pipe);
  // pclose returns a wait status, not the exit code; a process ended by a signal has no exit code
  // and is reported as -1.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

TEST_F(AppTest, TheExecutableReportsThroughItsExitStatus) {
  const std::string dataDir = DataDir();
  const Process run = Spawn("--headless --frames 120 --seed 3 --data-dir '" + dataDir + "'");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(
      IsSummary(run.out, "spellrun: frames=120 game_time=2\\.000 objects=[0-9]+", "in menu"));
  // The three statuses in turn: 2 for a command line that is refused, 0 for success, and 1 for a
  // run that could not load its scene.
  EXPECT_EQ(Spawn("--frames abc").status, 2);
  EXPECT_EQ(Spawn("--check-assets").status, 0);
  EXPECT_EQ(Spawn("--headless --frames 1 --scene Nope --data-dir '" + dataDir + "'").status, 1);
}

}  // namespace
}  // namespace sr
