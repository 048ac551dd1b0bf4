/*
 * Writes small levels to disk as JSON and checks the faults that CheckLevels reports for them.
 * Each level starts from one set of parts that passes; a case swaps, drops or adds parts, and the
 * fixture joins them into the level file, then writes the main scene and the replay that go with
 * it. CheckLevels reads the assets directory, and its faults are compared by number and by text.
 * One test fixes the full wording of a fault, the other walks a table of levels.
 */
#include "app/LevelCheck.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/platform/Replay.h"
#include "support/EngineTest.h"

namespace sr {
namespace {

// The parts of a small level that passes the check, by a short key. A case replaces or removes
// parts (an empty text removes one) and names the faults it expects.
const std::map<std::string, std::string> kGoodLevel = {
    {"1 start", R"({"id": 2, "name": "Start", "tag": "StartTile", "position": [0, -0.5, 0],
        "scale": [12, 1, 10], "components": [{"type": "BoxCollider"}]})"},
    {"2 finish", R"({"id": 3, "name": "Finish", "tag": "FinishTile", "position": [0, -0.5, 10],
        "scale": [12, 1, 10], "components": [{"type": "BoxCollider"}]})"},
    {"3 endpoint", R"({"id": 4, "name": "Endpoint", "tag": "Endpoint", "position": [0, 1.5, 10],
        "scale": [12, 3, 1], "components": [{"type": "BoxCollider",
        "fields": {"isTrigger": true}}]})"},
    {"4 wallL", R"({"id": 5, "name": "WallL", "tag": "WallLeft", "position": [-6.3, 0.6, 5],
        "scale": [0.6, 1.2, 20], "components": [{"type": "BoxCollider"}]})"},
    {"5 wallR", R"({"id": 6, "name": "WallR", "tag": "WallRight", "position": [6.3, 0.6, 5],
        "scale": [0.6, 1.2, 20], "components": [{"type": "BoxCollider"}]})"},
    {"6 coin", R"({"id": 7, "name": "Coin", "tag": "Money", "position": [1, 0, 6]})"},
    {"7 trap", R"({"id": 8, "name": "Grinder", "position": [-2, 0, 8],
        "components": [{"type": "TrapType", "fields": {"type": "Grinder"}}], "children": [
        {"id": 9, "name": "Hitbox", "tag": "Trap", "components": [{"type": "BoxCollider",
        "fields": {"isTrigger": true}}]}]})"},
    {"8 door", R"({"id": 10, "name": "Door", "tag": "Door", "position": [0, 0, 3], "components": [
        {"type": "BoxCollider", "fields": {"isTrigger": true}},
        {"type": "EnchantHighlight", "fields": {"highlightPS": 11, "enchantType": "Door"}},
        {"type": "Door"}], "children": [{"id": 11, "name": "Glow",
        "components": [{"type": "ParticleSystem"}]}]})"},
};

// A door whose marker or tag differs from the good one.
std::string Door(const std::string& tag, const std::string& marker) {
  // The marker is pasted straight in front of the Door component, so it must be empty or end with
  // a comma to keep the JSON valid. The ids stay those of the good door, so a highlightPS of 11
  // points at the Glow child built here.
  return R"({"id": 10, "name": "Door", "tag": ")" + tag +
         R"(", "position": [0, 0, 3], "components": [
        {"type": "BoxCollider", "fields": {"isTrigger": true}}, )" +
         marker + R"({"type": "Door"}], "children": [{"id": 11, "name": "Glow",
        "components": [{"type": "ParticleSystem"}]}]})";
}

// The last three fields have defaults, so a row gives them only when it changes something outside
// the level file. They are filled by position: a row ending in true, false keeps the listing and
// drops the replay.
struct Case {
  const char* what;
  std::map<std::string, std::string> changes;  // key → new text ("" removes the part)
  std::vector<std::string> faults;             // one part of each expected fault's line
  bool listed = true;                          // MainScene's GameController lists the level
  bool replay = true;                          // assets/replays/Level1.replay exists
  int64_t replayLevel = 0;                     // the level it states
};

class LevelCheckTest : public test::EngineTest {
 protected:
  // Parts are joined in the order of their keys, which fixes the indices in the reported paths: "6
  // coin" is the sixth part and becomes /root/children/5. Dropping a part moves the later ones
  // down by one.
  void WriteLevel(const Case& c) {
    std::map<std::string, std::string> parts = kGoodLevel;
    // Assignment replaces a known key and adds a new one, which is how "9 cow" gets in. A mistyped
    // key would therefore add a second object instead of changing the first.
    for (const auto& [key, text] : c.changes)
      parts[key] = text;
    std::string children;
    for (const auto& [key, text] : parts) {
      if (text.empty()) continue;
      // The comma depends on the text joined so far and not on the position, so the list stays
      // valid JSON when the first part is dropped.
      children += (children.empty() ? "" : ", ") + text;
    }
    WriteAsset("templates/levels/Level.json",
               R"({"root": {"id": 1, "name": "Level", "children": [)" + children + "]}}");
    WriteAsset("scenes/MainScene.json",
               std::string(R"({"objects": [{"id": 1, "name": "GameController", "components": [
                   {"type": "GameController", "fields": {"Levels": [)") +
                   (c.listed ? R"("levels/Level")" : "") + "]}}]}]}");
    // The rows of one test share an assets directory, so the previous row's replay must go before
    // a row that wants none. Removing a file that doesn't exist is no error.
    std::filesystem::remove(AssetsDir() / "replays" / "Level1.replay");
    Replay replay;
    replay.scene = "MainScene";
    // Levels counts from 0 while the replay's file name counts from 1, so Level1.replay has to
    // state level 0. The row that states 3 expects a fault.
    replay.level = c.replayLevel;
    if (c.replay) WriteAsset("replays/Level1.replay", replay.ToText());
  }

  // Faults name the file from the assets directory's own name onwards, not by its full path. The
  // generic form gives forward slashes on every platform, so the texts can be compared directly.
  std::string File() const {
    return (AssetsDir().filename() / "templates/levels/Level.json").generic_string();
  }
};

TEST_F(LevelCheckTest, EachFaultIsOneLineNamingTheLevelFileAndTheObject) {
  // The start tile is 10 deep around z 0 and the finish tile 10 deep around z 10, so together they
  // span z -5 to 15. Both are 12 wide around x 0, giving x -6 to 6. A coin at z 30 lies beyond
  // that.
  WriteLevel({"a coin beyond the finish",
              {{"6 coin", R"({"id": 7, "name": "Coin",
      "tag": "Money", "position": [0, 0, 30]})"}},
              {}});
  const std::vector<DataError> faults = CheckLevels(AssetsDir());
  // Stops the test on a wrong count, so faults[0] is not read from an empty list.
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].ToString(), File() +
                                      ": /root/children/5: 'Coin' at (0, 0, 30): outside the "
                                      "level's bounds (x -6 to 6, z -5 to 15)");
}

TEST_F(LevelCheckTest, FindsEveryKindOfFault) {
  const std::string marker = R"({"type": "EnchantHighlight", "fields": {"highlightPS": 11,
      "enchantType": "Door"}}, )";
  // The good level comes first and must give no faults, so those of later rows come from their
  // change. One change can bring several: without the start tile the bounds shrink to z 5 to 15,
  // and the door at z 3 falls outside. The floor's top is at -0.5 + 0.5 = 0, so a coin at y 0
  // rests on it and one at y 2 doesn't. The short left wall, 10 long around z 0, covers z -5 to 5
  // and leaves the finish tile open.
  const Case cases[] = {
      {"a good level", {}, {}},
      {"no start tile",
       {{"1 start", ""}},
       {"no start tile", "'Door' at (0, 0, 3): outside the level's bounds (x -6 to 6, z 5 to 15)"}},
      {"no finish tile",
       {{"2 finish", ""}},
       {"no finish tile", "'Endpoint' at (0, 1.5, 10): the \"Endpoint\" trigger is not on a finish",
        "'Coin' at (1, 0, 6): outside the level's bounds"}},
      {"an end point that is no trigger",
       {{"3 endpoint", R"({"id": 4, "name": "Endpoint", "tag": "Endpoint", "position": [0, 1, 10],
           "components": [{"type": "BoxCollider"}]})"}},
       {"no enabled trigger tagged \"Endpoint\""}},
      {"an end point on the start tile",
       {{"3 endpoint", R"({"id": 4, "name": "Endpoint", "tag": "Endpoint", "position": [0, 1, 2],
           "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}}]})"}},
       {"/root/children/2: 'Endpoint' at (0, 1, 2): the \"Endpoint\" trigger is not on a finish "
        "tile"}},
      {"no right wall",
       {{"5 wallR", ""}},
       {"'Start' at (0, -0.5, 0): no wall tagged \"WallRight\" along its right side from z -5 to "
        "z 5",
        "'Finish' at (0, -0.5, 10): no wall tagged \"WallRight\" along its right side"}},
      {"a short left wall",
       {{"4 wallL", R"({"id": 5, "name": "WallL", "tag": "WallLeft", "position": [-6.3, 0.6, 0],
           "scale": [0.6, 1.2, 10], "components": [{"type": "BoxCollider"}]})"}},
       {"'Finish' at (0, -0.5, 10): no wall tagged \"WallLeft\" along its left side from z 5 to "
        "z 15"}},
      {"a left wall on the right",
       {{"4 wallL", R"({"id": 5, "name": "WallL", "tag": "WallLeft", "position": [6.9, 0.6, 5],
           "scale": [0.6, 1.2, 20], "components": [{"type": "BoxCollider"}]})"}},
       {"'WallL' at (6.9, 0.6, 5): tagged \"WallLeft\" but stands on the right",
        "'Start' at (0, -0.5, 0): no wall tagged \"WallLeft\"",
        "'Finish' at (0, -0.5, 10): no wall tagged \"WallLeft\""}},
      {"a coin in the air",
       {{"6 coin", R"({"id": 7, "name": "Coin", "tag": "Money", "position": [1, 2, 6]})"}},
       {"'Coin' at (1, 2, 6): not on the floor"}},
      {"a coin beside the level",
       {{"6 coin", R"({"id": 7, "name": "Coin", "tag": "Money", "position": [8, 0, 6]})"}},
       {"'Coin' at (8, 0, 6): outside the level's bounds"}},
      {"a trap collider without a kind",
       {{"7 trap", R"({"id": 8, "name": "Spikes", "position": [-2, 0, 8], "children": [
           {"id": 9, "name": "Hitbox", "tag": "Trap", "components": [{"type": "BoxCollider"}]}]})"}},
       {"/root/children/6/children/0: 'Spikes/Hitbox' at (-2, 0, 8): tagged \"Trap\" but "
        "neither it nor a parent has a TrapType"}},
      {"a trap of an unknown kind",
       {{"7 trap", R"({"id": 8, "name": "Grinder", "position": [-2, 0, 8],
           "components": [{"type": "TrapType", "fields": {"type": 7}}], "children": [
           {"id": 9, "name": "Hitbox", "tag": "Trap", "components": [{"type": "BoxCollider"}]}]})"}},
       {"its TrapType is 7, none of Grinder, RotatingSpikes, BigSpikeyWalls"}},
      {"a door without its marker",
       {{"8 door", Door("Door", "")}},
       {"'Door' at (0, 0, 3): a Door without its highlight marker (an EnchantHighlight)"}},
      {"a door whose marker enchants a car",
       {{"8 door", Door("Door", R"({"type": "EnchantHighlight", "fields": {"highlightPS": 11,
           "enchantType": "Car"}}, )")}},
       {"a Door whose EnchantHighlight enchants a Car"}},
      {"a door whose marker has no glow",
       {{"8 door", Door("Door", R"({"type": "EnchantHighlight"}, )")}},
       {"a Door whose EnchantHighlight has no glow (highlightPS)"}},
      {"a door tagged as money",
       {{"8 door", Door("Money", marker)}},
       {"a Door tagged \"Money\" instead of \"Door\""}},
      {"a cow without its behaviour",
       {{"9 cow", R"({"id": 12, "name": "Cow", "tag": "Cow", "position": [2, 0, 4],
           "components": [{"type": "BoxCollider"}]})"}},
       {"'Cow' at (2, 0, 4): tagged \"Cow\" but has no Cow behaviour",
        "'Cow' at (2, 0, 4): a Cow without its highlight marker"}},
      {"a level the game does not list", {}, {"not listed in the Levels of MainScene"}, false},
      {"a level without its replay", {}, {"no replay that wins it: "}, true, false},
      {"a level whose replay plays another",
       {},
       {"/root: its replay assets/replays/Level1.replay plays level 3 of scene 'MainScene', not "
        "level 0 of MainScene"},
       true,
       true,
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteLevel(c);
    const std::vector<DataError> faults = CheckLevels(AssetsDir());
    std::string lines;
    for (const DataError& fault : faults)
      lines += "\n  " + fault.ToString();
    // The count catches faults that the row doesn't expect, which the search below would miss. It
    // doesn't stop the test, so missing parts are still named.
    EXPECT_EQ(faults.size(), c.faults.size()) << lines;
    for (const std::string& part : c.faults) {
      // The faults may come in any order, but a match must also carry the level's file. That holds
      // for the scene listing and the replay too: their faults are reported against the level
      // file.
      bool found = false;
      for (const DataError& fault : faults)
        found |= fault.file == File() && fault.ToString().find(part) != std::string::npos;
      EXPECT_TRUE(found) << "no fault with \"" << part << "\" in:" << lines;
    }
  }
}

}  // namespace
}  // namespace sr
