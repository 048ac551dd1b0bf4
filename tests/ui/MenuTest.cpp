/*
 * Drives the main menu and the level menu through their handlers and checks level names, arrows,
 * hold-to-repeat timing, the choice of a level and the sounds. The fixture writes small sound and
 * level templates, then loads a scene wired by ids. A test stores the current and highest unlocked
 * level first, loads, opens the level menu and presses its buttons. Time moves by whole frames, so
 * the repeat tests can name the exact frame of a step. Level indices count from 0, the names shown
 * from 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Text.h"
#include "game/GameController.h"
#include "support/EngineTest.h"
#include "ui/LevelMenuController.h"
#include "ui/MainMenuController.h"

namespace spellrun {
namespace {

using sr::SceneObject;
using sr::StoredSettings;

constexpr const char* kBlip = R"({"layers": [{"wave": "square", "duration": 0.05}]})";

/// A controller with `levels` one-tile levels, a main menu and a level menu wired as in
/// MainScene, and a sound service whose clicks the audio device records.
class MenuTest : public sr::test::EngineTest {
 protected:
  // Two differently named levels let a test see which one was built. The music lasts four seconds
  // and loops, so it does not run out by itself before the fade is tested.
  MenuTest() {
    WriteAsset("sounds/click.json", kBlip);
    WriteAsset("sounds/music.json", R"({"layers": [{"wave": "sine", "duration": 4}]})");
    for (const char* level : {"Meadow", "Desert"}) {
      WriteAsset(std::string("templates/") + level + ".json",
                 std::string(R"({"root": {"name": ")") + level +
                     R"(", "components": [{"type": "LevelSettings"}]}})");
    }
    WriteAsset("templates/Runner.json", R"({"root": {"name": "Runner"}})");
  }

  /// Loads the menus over `levels` levels and runs the first frame.
  void Load(int levels) {
    std::string list;
    std::string gold;
    for (int i = 0; i < levels; ++i) {
      // Even indices are Meadow and odd ones Desert, so level index 1 builds Desert.
      list += std::string(i > 0 ? ", " : "") + (i % 2 == 0 ? "\"Meadow\"" : "\"Desert\"");
      gold += std::string(i > 0 ? ", " : "") + "10";
    }
    // The level menu starts inactive, as a player would find it, and its mainMenuController field
    // names component 11, through which a choice refreshes the main menu's level name.
    const std::string scene = R"({"objects": [
      {"id": 1, "name": "GameController", "components": [{"type": "GameController", "fields": {
        "Levels": [)" + list + R"(], "LevelWinGold": [)" +
                              gold + R"(], "Characters": ["Runner"]}}]},
      {"id": 2, "name": "AudioPlayer", "components": [{"type": "AudioSource"},
        {"type": "AudioPlayer", "fields": {"buttonClicks": ["click"], "musicSource": 3}}],
       "children": [{"id": 3, "name": "Music", "components": [
         {"type": "AudioSource", "fields": {"clip": "music", "loop": true}}]}]},
      {"id": 10, "name": "MainMenu", "components": [{"type": "Canvas"},
        {"id": 11, "type": "MainMenuController", "fields": {
          "menuCanvas": 10, "audioPlayer": 2, "levelName": 12}}],
       "children": [{"id": 12, "name": "LevelName", "components": [{"type": "Text"}]}]},
      {"id": 20, "name": "LevelMenu", "active": false, "components": [{"type": "Canvas"},
        {"id": 21, "type": "LevelMenuController", "fields": {
          "levelNumberText": 22, "rightArrowButton": 23, "leftArrowButton": 24,
          "levelHighlight": 25, "questPanel": 26, "chooseButton": 27, "mainMenuController": 11}}],
       "children": [
        {"id": 22, "name": "LevelLabel", "components": [{"type": "Text"}]},
        {"id": 23, "name": "Right", "components": [{"type": "Image"}, {"type": "Button"}]},
        {"id": 24, "name": "Left", "components": [{"type": "Image"}, {"type": "Button"}]},
        {"id": 25, "name": "Highlight", "components": [{"type": "Image"}]},
        {"id": 26, "name": "Quest", "components": [{"type": "Image"}]},
        {"id": 27, "name": "Choose", "components": [{"type": "Image"}, {"type": "Button"}]}]}
    ]})";
    ASSERT_TRUE(LoadSceneJson(scene, "MainScene"));
    Step();
  }

  /// Shows the level menu as its button does.
  LevelMenuController& OpenLevelMenu() {
    SceneObject& menu = *Find("LevelMenu");
    menu.SetActive(true);
    // Drops what was played while loading, so a test counts sounds from the moment the menu
    // opened.
    Audio().ClearPlayed();
    return *menu.GetComponent<LevelMenuController>();
  }

  // Reaches inactive objects too, which the level menu and its hidden buttons need.
  SceneObject* Find(const std::string& name) { return FindAnywhere(name); }
  // Reads the object's own flag, so a hidden parent does not make its children count as hidden.
  bool Shown(const std::string& name) { return Find(name)->ActiveSelf(); }
  std::string Text(const std::string& name) { return Find(name)->GetComponent<sr::Text>()->text; }
  // Counts clicks that were started, whether or not they still sound; the music is left out.
  size_t Clicks() {
    size_t clicks = 0;
    for (const auto& played : Audio().Played())
      clicks += played.clip == "click" ? 1 : 0;
    return clicks;
  }
  // Tests call this before Load, so the scene starts from the stored values.
  static void Store(std::string_view key, int value) {
    StoredSettings::Current().SetInt(key, value);
  }
};

// --- Level names ---------------------------------------------------------------------------

TEST_F(MenuTest, LevelNamesCountFromOneAndTheLastLevelIsTheFinale) {
  // With five levels index 4 is the last and becomes the finale; index 5, past the end, falls back
  // to a plain number.
  Load(5);
  const std::pair<int, const char*> cases[] = {
      {0, "Level 1"}, {1, "Level 2"}, {3, "Level 4"}, {4, "Finale"}, {5, "Level 6"}};
  for (const auto& [index, name] : cases)
    EXPECT_EQ(LevelDisplayName(index), name) << index;
}

// No scene is loaded here, so there is no controller to give a number of levels.
TEST_F(MenuTest, WithoutAControllerNoLevelIsTheFinale) {
  EXPECT_EQ(LevelDisplayName(0), "Level 1");
}

TEST_F(MenuTest, MainMenuShowsTheStoredLevelsName) {
  Store(GameController::CURRENT_LEVEL_PREF_KEY, 4);
  Load(5);
  EXPECT_EQ(Text("LevelName"), "Finale");
}

// --- The main menu -------------------------------------------------------------------------

TEST_F(MenuTest, MainMenuTurnsTheMusicOnAtStart) {
  // Nothing else may sound before the music, so it has to be the first entry.
  Load(2);
  ASSERT_FALSE(Audio().Played().empty());
  EXPECT_EQ(Audio().Played().front().clip, "music");
}

TEST_F(MenuTest, StartButtonStartsTheGameHidesTheMenuAndClicks) {
  Store(GameController::CURRENT_LEVEL_PREF_KEY, 1);
  Load(3);
  Audio().ClearPlayed();
  Find("MainMenu")->GetComponent<MainMenuController>()->OnStartButtonClicked();
  EXPECT_EQ(GameController::Instance()->CurrentGameState, GameController::GameState::Active);
  EXPECT_FALSE(Shown("MainMenu"));
  EXPECT_EQ(Clicks(), 1u);
  // Slightly more than the fade's second, and far more than the click's 0.05 s, so no sound may be
  // left playing.
  Simulate(1.1);  // the music fades out over one second, then stops
  EXPECT_EQ(Audio().PlayingCount(), 0u);
}

// --- The level menu's layout -------------------------------------------------------------

struct LayoutCase {
  // Indices from 0, as stored: `max` is the highest unlocked level, not the number of levels.
  int current;
  int max;
  bool right;
  bool left;
};

TEST_F(MenuTest, ArrowsShowOnlyWhereALevelLiesAndChooseIsHiddenForTheCurrentLevel) {
  // Five levels are loaded, so in the last case a level 4 exists but is locked, and the right
  // arrow stays hidden.
  const LayoutCase cases[] = {
      {0, 0, false, false}, {0, 3, true, false}, {2, 3, true, true}, {3, 3, false, true}};
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "current " << c.current << ", max " << c.max);
    StartRun();
    Store(GameController::CURRENT_LEVEL_PREF_KEY, c.current);
    Store(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, c.max);
    Load(5);
    LevelMenuController& menu = OpenLevelMenu();
    EXPECT_EQ(menu.LevelIndex(), c.current);
    EXPECT_EQ(Shown("Right"), c.right);
    EXPECT_EQ(Shown("Left"), c.left);
    EXPECT_FALSE(Shown("Choose"));
    EXPECT_FALSE(Shown("Highlight"));
    EXPECT_FALSE(Shown("Quest"));
  }
}

TEST_F(MenuTest, PressingNextBeforeTheLastLevelStepsOnceWithoutArmingARepeat) {
  // One step from 3 reaches 4, the last unlocked level, so there is nothing left for a repeat to
  // do.
  Store(GameController::CURRENT_LEVEL_PREF_KEY, 3);
  Store(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, 4);
  Load(5);
  LevelMenuController& menu = OpenLevelMenu();
  menu.OnNextPointerDown();
  EXPECT_EQ(menu.LevelIndex(), 4);
  EXPECT_FALSE(Shown("Right"));
  EXPECT_TRUE(Shown("Choose"));
  EXPECT_EQ(Text("LevelLabel"), "Finale");
  // 90 frames are 1.5 s, three times the delay, so an armed repeat would have shown itself.
  Step(90);  // held: nothing more happens
  EXPECT_EQ(menu.LevelIndex(), 4);
  EXPECT_EQ(Clicks(), 1u);
}

// --- Hold to repeat -------------------------------------------------------------------------

TEST_F(MenuTest, HeldNextStepsAtThePressThenAfterTheDelayEveryTenthOfASecond) {
  // Unlocking up to 6 leaves a level to spare after the five steps, so the release below ends the
  // repeat and not the limit.
  Store(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, 6);
  Load(7);
  LevelMenuController& menu = OpenLevelMenu();
  menu.OnNextPointerDown();
  EXPECT_EQ(menu.LevelIndex(), 1);
  std::vector<int> changes;  // frames (after the press) at which the index moved
  int last = menu.LevelIndex();
  for (int frame = 1; frame <= 60; ++frame) {
    Step();
    if (menu.LevelIndex() != last) changes.push_back(frame);
    last = menu.LevelIndex();
  }
  // Float timers gather 30 frames of 1/60 s to just over 0.5 s, and 7 frames to over 0.1 s:
  // the delay ends on frame 30, then a step comes every 7 frames.
  EXPECT_EQ(changes, (std::vector<int>{37, 44, 51, 58}));
  // The press goes to 1 and the four repeats to 2, 3, 4 and 5.
  EXPECT_EQ(menu.LevelIndex(), 5);
  EXPECT_EQ(Clicks(), 5u);  // the press and every repeat
  menu.OnNextPointerUp();
  // Without the release the next step would come on frame 65, five frames into this wait.
  Step(30);
  EXPECT_EQ(menu.LevelIndex(), 5);
}

TEST_F(MenuTest, RepeatStopsByItselfAtTheLastUnlockedLevel) {
  Store(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, 3);
  Load(7);
  LevelMenuController& menu = OpenLevelMenu();
  menu.OnNextPointerDown();
  // The press gives 1, frames 37 and 44 give 2 and 3, and the rest of the 120 frames must add
  // neither a step nor a click.
  Step(120);  // still held
  EXPECT_EQ(menu.LevelIndex(), 3);
  EXPECT_FALSE(Shown("Right"));
  EXPECT_EQ(Clicks(), 3u);
}

TEST_F(MenuTest, ReleasingDuringTheDelayLeavesOnlyTheStepOfThePress) {
  Store(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, 6);
  Load(7);
  LevelMenuController& menu = OpenLevelMenu();
  menu.OnNextPointerDown();
  // Released on frame 20, before the delay ends on frame 30; the next 60 frames run well past
  // frame 37, where the first repeat would fall.
  Step(20);
  menu.OnNextPointerUp();
  Step(60);
  EXPECT_EQ(menu.LevelIndex(), 1);
  EXPECT_EQ(Clicks(), 1u);
}

TEST_F(MenuTest, HeldPreviousRepeatsDownToTheFirstLevel) {
  Store(GameController::CURRENT_LEVEL_PREF_KEY, 5);
  Store(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, 6);
  Load(7);
  LevelMenuController& menu = OpenLevelMenu();
  menu.OnPreviousPointerDown();
  // The press goes from 5 to 4, then frames 37, 44, 51 and 58 bring 3, 2, 1 and 0: five steps,
  // five clicks.
  Step(120);
  EXPECT_EQ(menu.LevelIndex(), 0);
  EXPECT_FALSE(Shown("Left"));
  EXPECT_EQ(Clicks(), 5u);
}

TEST_F(MenuTest, PressingPreviousStopsAForwardRepeatAtOnce) {
  Store(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, 6);
  Load(7);
  LevelMenuController& menu = OpenLevelMenu();
  menu.OnNextPointerDown();
  Step(40);  // repeating forward: 1, then 2 at frame 37
  ASSERT_EQ(menu.LevelIndex(), 2);
  menu.OnPreviousPointerDown();  // from 2: two steps back remain, so a backward repeat is armed
  EXPECT_EQ(menu.LevelIndex(), 1);
  Step(36);  // the forward repeat would have stepped at frames 44 and 51 of the first press
  EXPECT_EQ(menu.LevelIndex(), 1);
  // The 37th frame after the backward press: its delay runs in full from that press and takes over
  // nothing from the forward timer.
  Step();
  EXPECT_EQ(menu.LevelIndex(), 0);
}

// --- Choosing -------------------------------------------------------------------------------

TEST_F(MenuTest, ChooseStoresTheLevelRebuildsItAndRefreshesTheMainMenuSilently) {
  Store(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, 2);
  Load(3);
  LevelMenuController& menu = OpenLevelMenu();
  menu.OnNextPointerDown();
  // Released at once, so no repeat moves the index away from 1 before the choice.
  menu.OnNextPointerUp();
  // The step's own click is dropped here, so any sound found below comes from choosing.
  Audio().ClearPlayed();
  menu.OnChooseButtonClicked();
  EXPECT_EQ(StoredSettings::Current().GetInt(GameController::CURRENT_LEVEL_PREF_KEY), 1);
  EXPECT_EQ(GameController::Instance()->Level()->Name(), "Desert");
  EXPECT_EQ(Text("LevelName"), "Level 2");
  // The level on show is now the current one, so there is nothing left to choose.
  EXPECT_FALSE(Shown("Choose"));
  EXPECT_TRUE(Audio().Played().empty());
}

}  // namespace
}  // namespace spellrun
