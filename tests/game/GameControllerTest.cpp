/*
 * Drives the GameController component through a miniature scene whose assets are written as JSON
 * before each test. A typical test stores progress or gold in the settings, loads the scene, steps
 * frames, calls the controller as the game would, and then reads labels, active flags, analytics
 * events or the settings file. Stored values that should shape the level must be set before the
 * load, because the controller reads and repairs them while it starts. Time is simulated at 60
 * steps a second, so frame counts stand for exact durations. Destruction and scene loads take
 * effect at the end of a frame, which is why a step often separates an action from its check.
 */
#include "game/GameController.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "engine/services/Analytics.h"
#include "engine/services/Social.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Text.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

using sr::SceneObject;
using sr::StoredSettings;
using GameState = GameController::GameState;

// The win and lose sounds share this content, so the tests tell them apart by clip name alone.
constexpr const char* kBlip = R"({"layers": [{"wave": "square", "duration": 0.1}]})";

/// A level whose five kinds of tagged tiles carry the material "Plain" until dressed.
std::string LevelJson(const std::string& theme, const std::string& light) {
  // The tag doubles as the object's name. The "Plain" start material lets a test see whether a
  // tile was dressed, since no theme uses that name.
  auto tile = [](int id, const std::string& tag) {
    return R"({"id": )" + std::to_string(id) + R"(, "name": ")" + tag + R"(", "tag": ")" + tag +
           R"(", "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "materials": )"
           R"(["Plain"]}}]})";
  };
  // The theme letter is appended to each material name, so "A" gives "FloorA", "WallA" and so on,
  // matching the files the fixture writes. The light is pasted in unquoted and must therefore be a
  // JSON array already. Fog and sky colours have three components, and the tests expect an alpha
  // of 1 for them.
  return R"({"root": {"id": 1, "name": "Level)" + theme + R"(", "children": [
    {"id": 2, "name": "Settings", "components": [{"type": "LevelSettings", "fields": {
      "floor": "Floor)" +
         theme + R"(", "wall": "Wall)" + theme + R"(", "start": "Start)" + theme +
         R"(", "finish": "Finish)" + theme + R"(", "distantGround": "Ground)" + theme +
         R"(", "mainLightColor": )" + light +
         R"(, "fogColor": [0.9, 0.5, 0.4], "skyColor": [0.2, 0.1, 0.3]}}]},
    {"id": 3, "name": "Tiles", "children": [)" +
         tile(4, "Floor") + "," + tile(5, "StartTile") + "," + tile(6, "FinishTile") + "," +
         tile(7, "WallLeft") + "," + tile(8, "WallRight") + "]}]}}";
}

/// A small MainScene: the controller, its canvases and labels, a light, the distant ground and
/// a sound service; three levels built from two themed templates and a plain runner.
class GameControllerTest : public sr::test::EngineTest {
 protected:
  GameControllerTest() {
    // Two themes times five kinds make ten files, such as materials/FloorA.json. They all have the
    // same colour, so a check on dressing has to compare material names.
    for (const char* theme : {"A", "B"})
      for (const char* kind : {"Floor", "Wall", "Start", "Finish", "Ground"})
        WriteAsset(std::string("materials/") + kind + theme + ".json", R"({"color": [1, 0, 0]})");
    WriteAsset("materials/Plain.json", R"({"color": [0.5, 0.5, 0.5]})");
    WriteAsset("templates/LevelA.json", LevelJson("A", "[1, 0.5, 0.25, 1]"));
    WriteAsset("templates/LevelB.json", LevelJson("B", "[0.25, 0.5, 1, 1]"));
    WriteAsset("templates/Runner.json", R"({"root": {"name": "Runner", "tag": "Player"}})");
    WriteAsset("sounds/win.json", kBlip);
    WriteAsset("sounds/lose.json", kBlip);
    WriteAsset("scenes/MainScene.json", SceneJson());
    sr::Analytics::Initialize();  // the session counter's job in the real scene
  }

  // The numbers in the controller's fields are object ids from this same scene: tutorialCanvas 10
  // is the object "Tutorial". Changing an id means changing its reference too. "LevelA" stands at
  // index 0 and at index 2, so the built level's name alone can't tell those two apart. The
  // rewards follow the level index, 50 for level 0, and the panel's scale of 0.3 is where its
  // opening animation begins.
  static std::string SceneJson() {
    return R"({"objects": [
      {"id": 1, "name": "GameController", "components": [{"type": "GameController", "fields": {
        "tutorialCanvas": 10, "engameCanvas": 11, "endgameResultPanel": 12,
        "sessionGoldText": 13, "levelCompletedGoldText": 14, "totalGoldText": 15,
        "winRibbon": 16, "lostRibbon": 17, "goldUpperRightCorner": 18, "JoystickCanvas": 19,
        "Levels": ["LevelA", "LevelB", "LevelA"], "LevelWinGold": [50, 75, 100],
        "Characters": ["Runner", "Runner", "Runner", "Runner", "Runner"],
        "audioPlayer": 2, "mainLight": 20, "distandGroundRenderer": 21}}]},
      {"id": 2, "name": "AudioPlayer", "components": [{"type": "AudioSource"},
        {"type": "AudioPlayer", "fields": {"win": "win", "lose": "lose"}}]},
      {"id": 10, "name": "Tutorial", "active": false, "components": [{"type": "Canvas"}]},
      {"id": 11, "name": "End", "active": false, "components": [{"type": "Canvas"}], "children": [
        {"id": 12, "name": "Panel", "active": false, "scale": [0.3, 0.3, 1],
         "components": [{"type": "RectTransform"}], "children": [
          {"id": 13, "name": "Session", "components": [{"type": "Text"}]},
          {"id": 14, "name": "Reward", "components": [{"type": "Text"}]},
          {"id": 15, "name": "Total", "components": [{"type": "Text"}]},
          {"id": 16, "name": "WinRibbon", "active": false},
          {"id": 17, "name": "LostRibbon", "active": false}]}]},
      {"id": 18, "name": "Gold", "components": [{"type": "Text"}]},
      {"id": 19, "name": "Joysticks", "active": false, "components": [{"type": "Canvas"}]},
      {"id": 20, "name": "Light", "components": [{"type": "Light"}, {"type": "Fog"}, {"type": "Sky"}]},
      {"id": 21, "name": "Ground", "components": [
        {"type": "MeshRenderer", "fields": {"mesh": "plane", "materials": ["Plain"]}}]}
    ]})";
  }

  /// Loads MainScene and runs the controller's start.
  GameController& Load() {
    EXPECT_TRUE(GetScene().LoadSceneNow("MainScene"));
    // The controller's start runs in this step, so the level, the runner and the labels exist only
    // afterwards. The returned reference belongs to this load; a scene reload creates another
    // controller.
    Step();
    GameController* controller = GameController::Instance();
    EXPECT_NE(controller, nullptr);
    return *controller;
  }

  static StoredSettings& Settings() { return StoredSettings::Current(); }
  // Inactive objects are found as well, which the checks on hidden canvases and ribbons depend on.
  SceneObject& Object(const std::string& name) {
    SceneObject* object = FindAnywhere(name);
    EXPECT_NE(object, nullptr) << name;
    return *object;
  }
  std::string Label(const std::string& name) { return Object(name).GetComponent<sr::Text>()->text; }
  // Gives an empty string when the renderer or its material is missing, so such an object shows up
  // as a failed name comparison.
  static std::string MaterialOf(const SceneObject& object) {
    const sr::Renderer* renderer = object.GetComponent<sr::Renderer>();
    return renderer != nullptr && renderer->SharedMaterial() ? renderer->SharedMaterial()->name
                                                             : "";
  }
  /// What the settings file on disk holds for `key` (-999 when absent).
  int FlushedInt(std::string_view key) {
    // A second settings object reads the same file afresh, so values that were set in memory but
    // not yet flushed stay invisible to it.
    StoredSettings onDisk(Settings().File());
    onDisk.Load();
    return onDisk.GetInt(key, -999);
  }
  // Returns pointers to the recorded events, not copies, in the order they were recorded. Use them
  // before the record is cleared.
  std::vector<const sr::AnalyticsEvent*> Events(const std::string& name) {
    std::vector<const sr::AnalyticsEvent*> found;
    for (const sr::AnalyticsEvent& event : AnalyticsEvents().Events())
      if (event.name == name) found.push_back(&event);
    return found;
  }
  // A missing field gives -999, which no expected value here equals. The field must hold an
  // int32_t, as std::get throws for another type.
  static int IntField(const sr::AnalyticsEvent& event, const char* field) {
    const sr::AnalyticsValue* value = event.Field(field);
    return value != nullptr ? std::get<int32_t>(*value) : -999;
  }
};

// --- The start broadcast -------------------------------------------------------------------

TEST_F(GameControllerTest, StartBroadcastRunsListenersInOrderOnceAndDropsDestroyedOwners) {
  GameController& controller = Load();
  std::vector<std::string> calls;
  SceneObject& first = Create("First");
  SceneObject& doomed = Create("Doomed");
  SceneObject& second = Create("Second");
  GameController::AddListener(first, [&] { calls.push_back("first"); });
  GameController::AddListener(doomed, [&] { calls.push_back("doomed"); });
  GameController::AddListener(second, [&] { calls.push_back("second"); });
  // The same owner registers twice, with another owner in between, to show that listeners run in
  // order of registration and are not grouped by owner.
  GameController::AddListener(first, [&] { calls.push_back("first again"); });
  GetScene().Destroy(doomed);
  // Lets the destruction take effect before the broadcast, so the doomed entry has an owner that
  // is really gone.
  Step();

  // The broadcast runs inside this call, so the list can be checked without a step.
  controller.SetGameActive();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "first again"}));
  calls.clear();
  GameController::GameStartSendEvent();  // the registry was emptied, the doomed entry too
  EXPECT_TRUE(calls.empty());
}

TEST_F(GameControllerTest, ListenerAddedDuringTheBroadcastRunsInTheSamePass) {
  GameController& controller = Load();
  std::vector<std::string> calls;
  SceneObject& owner = Create("Owner");
  GameController::AddListener(owner, [&] {
    calls.push_back("outer");
    // Grows the registry while it is being walked. The inner listener must run before
    // SetGameActive returns, so the broadcast has to cope with entries appended during the pass.
    GameController::AddListener(owner, [&] { calls.push_back("inner"); });
  });
  controller.SetGameActive();
  EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(GameControllerTest, ListenerAddedAfterTheBroadcastStaysPending) {
  GameController& controller = Load();
  controller.SetGameActive();
  int runs = 0;
  GameController::AddListener(Create("Late"), [&] { ++runs; });
  // Two seconds of frames show that passing time alone doesn't run a late listener.
  Step(120);
  EXPECT_EQ(runs, 0);
  GameController::GameStartSendEvent();  // the next broadcast (a later scene) would run it
  EXPECT_EQ(runs, 1);
}

// --- Building and dressing the level ---------------------------------------------------------

TEST_F(GameControllerTest, FreshInstallBuildsLevelZeroWithPresetZeroAndShowsNoGold) {
  GameController& controller = Load();
  ASSERT_NE(controller.Level(), nullptr);
  EXPECT_EQ(controller.Level()->Name(), "LevelA");
  ASSERT_NE(controller.PlayerObject(), nullptr);
  EXPECT_EQ(controller.PlayerObject()->Name(), "Runner");
  // The runner template gives no position, and the runner is expected at the origin.
  EXPECT_EQ(controller.PlayerObject()->GetTransform().Position(), sr::Vec3(0.0f));
  EXPECT_EQ(Label("Gold"), "0");
  EXPECT_EQ(controller.CurrentGameState, GameState::Menu);
  EXPECT_EQ(sr::Time::vSyncCount, 0);
  EXPECT_EQ(sr::Time::targetFrameRate, 60);
}

TEST_F(GameControllerTest, TilesTheLightAndTheGroundTakeTheLevelsTheme) {
  Load();
  // Five tags map to four materials, because the left and right walls share one.
  const std::pair<const char*, const char*> expected[] = {
      {"Floor", "FloorA"},   {"StartTile", "StartA"}, {"FinishTile", "FinishA"},
      {"WallLeft", "WallA"}, {"WallRight", "WallA"},
  };
  for (const auto& [tile, material] : expected)
    EXPECT_EQ(MaterialOf(*GetScene().FindWithTag(tile)), material) << tile;
  EXPECT_EQ(MaterialOf(Object("Ground")), "GroundA");
  EXPECT_EQ(Object("Light").GetComponent<sr::Light>()->color, sr::Color(1.0f, 0.5f, 0.25f, 1.0f));
  // The fog and the sky's horizon share a colour, so the far end of the level melts into it.
  EXPECT_EQ(Object("Light").GetComponent<sr::Fog>()->color, sr::Color(0.9f, 0.5f, 0.4f, 1.0f));
  EXPECT_EQ(Object("Light").GetComponent<sr::Sky>()->horizon, sr::Color(0.9f, 0.5f, 0.4f, 1.0f));
  EXPECT_EQ(Object("Light").GetComponent<sr::Sky>()->zenith, sr::Color(0.2f, 0.1f, 0.3f, 1.0f));
}

TEST_F(GameControllerTest, ResetInOneFrameDressesOnlyTheNewLevelsTiles) {
  GameController& controller = Load();
  SceneObject* oldLevel = controller.Level();
  // The reset picks its level from the stored index, so storing 1 beforehand makes it build
  // "LevelB".
  Settings().SetInt(GameController::CURRENT_LEVEL_PREF_KEY, 1);
  controller.ResetLevelAndCharacter();

  // Until the end of the frame both levels' tiles exist, tagged alike.
  std::vector<SceneObject*> floors;
  GetScene().FindAllWithTag("Floor", floors);
  ASSERT_EQ(floors.size(), 2u);
  ASSERT_NE(controller.Level(), oldLevel);
  EXPECT_EQ(controller.Level()->Name(), "LevelB");
  for (SceneObject* floor : floors) {
    // A tile belongs to the new level when the top of its transform chain is that level's own
    // transform. The tag can't decide this, as the old level's tiles carry it too. Dressing by a
    // scene-wide tag search would turn the old floor into "FloorB" and fail here.
    const bool isNew = &floor->GetTransform().Root() == &controller.Level()->GetTransform();
    EXPECT_EQ(MaterialOf(*floor), isNew ? "FloorB" : "FloorA");
  }
  EXPECT_EQ(MaterialOf(Object("Ground")), "GroundB");
  Step();
  floors.clear();
  GetScene().FindAllWithTag("Floor", floors);
  // The old level went at the end of the frame, leaving the new level's single floor.
  EXPECT_EQ(floors.size(), 1u);
}

// One row of stored values, the values expected after the controller's start, and the number of
// warnings the repair should log.
struct RepairCase {
  int current, max, preset;  // as stored (three levels, five presets)
  int currentAfter, maxAfter, presetAfter;
  const char* level;  // the level built
  size_t warnings;
};

TEST_F(GameControllerTest, StoredProgressOutsideTheListsIsBroughtBackInRangeAndStored) {
  // Valid levels are 0 to 2 and valid presets 0 to 4. In the second row, level 5 is out of range
  // and falls back to the unlocked level 1, which builds "LevelB" with one warning. In the third,
  // the unlocked level 7 is first cut to 2 and the current level then follows it, hence two
  // warnings. Raising the unlocked level to a valid played one logs nothing.
  const RepairCase cases[] = {
      {9, 0, 0, 0, 0, 0, "LevelA", 1},  // a level beyond the list: back to the unlocked one
      {5, 1, 0, 1, 1, 0, "LevelB", 1},
      {7, 7, 0, 2, 2, 0, "LevelA", 2},  // both beyond: the last level, unlocked
      {-1, 2, 0, 2, 2, 0, "LevelA", 1},
      {1, 0, 0, 1, 1, 0, "LevelB", 0},  // a played level above the unlocked one unlocks it
      {0, 0, 8, 0, 0, 0, "LevelA", 1},  // a preset beyond the list: the first preset
  };
  for (const RepairCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "stored " << c.current << ", " << c.max << ", " << c.preset);
    StartRun();
    // The warnings are counted per row, so those of the row before must be gone.
    Log().Clear();
    Settings().SetInt(GameController::CURRENT_LEVEL_PREF_KEY, c.current);
    Settings().SetInt(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, c.max);
    Settings().SetInt(GameController::CURRENT_CHARACTER_PRESET_PREF_KEY, c.preset);
    GameController& controller = Load();
    ASSERT_NE(controller.Level(), nullptr);
    EXPECT_EQ(controller.Level()->Name(), c.level);
    // The repaired index is checked as well as the level's name, since indexes 0 and 2 both build
    // "LevelA".
    EXPECT_EQ(Settings().GetInt(GameController::CURRENT_LEVEL_PREF_KEY), c.currentAfter);
    EXPECT_EQ(Settings().GetInt(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY), c.maxAfter);
    EXPECT_EQ(Settings().GetInt(GameController::CURRENT_CHARACTER_PRESET_PREF_KEY), c.presetAfter);
    EXPECT_EQ(Log().Count(sr::LogLevel::Warning), c.warnings);
  }
}

TEST_F(GameControllerTest, InstanceIsNullAndNumberOfLevelsMinusOneWithoutAController) {
  EXPECT_EQ(GameController::Instance(), nullptr);
  // -1 tells a missing controller apart from one with an empty level list.
  EXPECT_EQ(GameController::NumberOfLevels(), -1);
  Load();
  EXPECT_EQ(GameController::NumberOfLevels(), 3);
}

// --- Starting play -----------------------------------------------------------------------

TEST_F(GameControllerTest, CheckForIntroOnTheFirstLevelShowsTheTutorialOnly) {
  GameController& controller = Load();
  // No level is stored, so level 0 is selected and the tutorial comes first. Play hasn't begun
  // yet, so neither the joysticks nor a level_start event may appear.
  controller.CheckForIntro();
  EXPECT_EQ(controller.CurrentGameState, GameState::Intro);
  EXPECT_TRUE(Object("Tutorial").ActiveSelf());
  EXPECT_FALSE(Object("Joysticks").ActiveSelf());
  EXPECT_TRUE(Events("level_start").empty());
}

TEST_F(GameControllerTest, CheckForIntroOnALaterLevelStartsPlayAtOnce) {
  Settings().SetInt(GameController::CURRENT_LEVEL_PREF_KEY, 2);
  GameController& controller = Load();
  controller.CheckForIntro();
  EXPECT_EQ(controller.CurrentGameState, GameState::Active);
  EXPECT_FALSE(Object("Tutorial").ActiveSelf());
  EXPECT_TRUE(Object("Joysticks").ActiveSelf());
  const auto starts = Events("level_start");
  ASSERT_EQ(starts.size(), 1u);
  // Events carry the level index counted from 0, the same number as in the settings.
  EXPECT_EQ(IntField(*starts[0], "level"), 2);
}

TEST_F(GameControllerTest, LevelDurationCountsRealTimeInEveryTimeScaleAndOnlyWhileActive) {
  GameController& controller = Load();
  Simulate(1.0);
  // The second spent in the menu must not count towards the level.
  EXPECT_EQ(controller.LevelDuration(), 0.0f);  // Menu
  controller.SetGameActive();
  sr::Time::timeScale = 0.25f;
  Step(60);
  sr::Time::timeScale = 0.0f;
  Step(60);
  // Sixty frames at quarter speed and sixty with time stopped are one real second each, giving
  // 2.0. Scaled time would have given 0.25. The tolerance allows for rounding in the summed frame
  // times.
  EXPECT_NEAR(controller.LevelDuration(), 2.0f, 1e-4f);
  controller.SetGameActive();  // a new start restarts the timer
  EXPECT_EQ(controller.LevelDuration(), 0.0f);
}

// --- The end of a level ------------------------------------------------------------------

TEST_F(GameControllerTest, WinShowsRewardsAndTheTotalAndConfirmCreditsTheTotal) {
  Settings().SetInt(GameController::GOLD_PREF_KEY, 100);
  GameController& controller = Load();
  controller.SetGameActive();
  // Each call adds one gold, so the session ends with 7. Level 0 pays 50 for a win, and the
  // panel's total is 7 + 50 = 57, without the 100 already stored. Confirming then brings the
  // stored gold to 100 + 57 = 157.
  for (int i = 0; i < 7; ++i)
    controller.MoneyCollected();
  // Empties the list of played sounds, so whatever is found after the end of the level was played
  // by it.
  Audio().ClearPlayed();
  controller.Endgame(true);

  EXPECT_EQ(controller.CurrentGameState, GameState::End);
  EXPECT_TRUE(Object("End").ActiveSelf());
  EXPECT_TRUE(Object("Panel").ActiveSelf());
  EXPECT_EQ(Label("Session"), "7");
  EXPECT_EQ(Label("Reward"), "50");
  EXPECT_EQ(Label("Total"), "57");
  EXPECT_TRUE(Object("WinRibbon").ActiveSelf());
  EXPECT_FALSE(Object("LostRibbon").ActiveSelf());
  ASSERT_FALSE(Audio().Played().empty());
  EXPECT_EQ(Audio().Played().back().clip, "win");
  EXPECT_EQ(Settings().GetInt(GameController::GOLD_PREF_KEY), 100);  // not before the confirm

  controller.OnOkButtonClicked();
  EXPECT_EQ(FlushedInt(GameController::GOLD_PREF_KEY), 157);
}

TEST_F(GameControllerTest, LossCreditsOnlyTheCollectedMoneyAndShowsTheLostRibbon) {
  GameController& controller = Load();
  controller.SetGameActive();
  controller.MoneyCollected();
  controller.MoneyCollected();
  controller.Endgame(false);
  EXPECT_EQ(Label("Session"), "2");
  // A loss pays no level reward, so the total equals the two coins collected.
  EXPECT_EQ(Label("Reward"), "0");
  EXPECT_EQ(Label("Total"), "2");
  EXPECT_FALSE(Object("WinRibbon").ActiveSelf());
  EXPECT_TRUE(Object("LostRibbon").ActiveSelf());
  EXPECT_EQ(Audio().Played().back().clip, "lose");
  controller.OnOkButtonClicked();
  EXPECT_EQ(FlushedInt(GameController::GOLD_PREF_KEY), 2);
}

TEST_F(GameControllerTest, GoldSumsStopAtTheLargestStorableTotalInsteadOfTurningNegative) {
  constexpr int kMax = std::numeric_limits<int>::max();
  // Leaves room for only 20 more gold while the win brings 57. The plain sum would pass the int
  // limit by 37, so the credit has to stop at kMax. The label still shows the full 57, as it
  // leaves the stored gold out.
  Settings().SetInt(GameController::GOLD_PREF_KEY, kMax - 20);
  GameController& controller = Load();
  controller.SetGameActive();
  for (int i = 0; i < 7; ++i)
    controller.MoneyCollected();
  controller.Endgame(true);
  EXPECT_EQ(Label("Total"), "57");
  controller.OnOkButtonClicked();
  EXPECT_EQ(FlushedInt(GameController::GOLD_PREF_KEY), kMax);
}

TEST_F(GameControllerTest, ResultsPanelBouncesToFullSizeOverOneSecondFromItsSceneScale) {
  GameController& controller = Load();
  controller.SetGameActive();
  controller.Endgame(true);
  sr::Transform& panel = Object("Panel").GetTransform();
  // The panel must still have its scene scale right after the level ends; the animation moves it
  // only as frames pass.
  EXPECT_EQ(panel.LocalScale(), sr::Vec3(0.3f, 0.3f, 1.0f));
  Step(30);
  EXPECT_NE(panel.LocalScale(), sr::Vec3(1.0f));
  // With the 30 frames before, this makes 61, one more than the second the animation lasts. The
  // scale must then be exactly 1, not merely close to it.
  Step(31);
  EXPECT_EQ(panel.LocalScale(), sr::Vec3(1.0f));
}

// One row of stored progress, the result of the level, and the progress and analytics event
// expected afterwards.
struct UnlockCase {
  const char* what;
  int maxLevel;
  int currentLevel;
  bool win;
  int currentAfter;
  int maxAfter;
  const char* event;
};

TEST_F(GameControllerTest, EndOfLevelUnlocksAndReportsThePlayedLevel) {
  // Winning level 0 while it is the highest unlocked moves both values to 1. Winning level 1 when
  // level 2 is already open changes neither, so a replayed level stays selected. After the last
  // level, index 2, there is nothing further to unlock, and both stay in range.
  const UnlockCase cases[] = {
      {"win on the highest unlocked level", 0, 0, true, 1, 1, "level_complete"},
      {"win on an earlier level", 2, 1, true, 1, 2, "level_complete"},
      {"win on the last level", 2, 2, true, 2, 2, "level_complete"},
      {"loss on the highest unlocked level", 1, 1, false, 1, 1, "fail"},
  };
  for (const UnlockCase& c : cases) {
    SCOPED_TRACE(c.what);
    StartRun();
    sr::Analytics::Initialize();
    // Drops the events of earlier rows, so that exactly one end event can be expected for this
    // one.
    AnalyticsEvents().Clear();
    Settings().SetInt(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, c.maxLevel);
    Settings().SetInt(GameController::CURRENT_LEVEL_PREF_KEY, c.currentLevel);
    GameController& controller = Load();
    controller.SetGameActive();
    controller.Endgame(c.win);
    EXPECT_EQ(Settings().GetInt(GameController::CURRENT_LEVEL_PREF_KEY), c.currentAfter);
    EXPECT_EQ(Settings().GetInt(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY), c.maxAfter);
    const auto ends = Events(c.event);
    ASSERT_EQ(ends.size(), 1u);
    // The event must name the level that was played, even though the stored index may have moved
    // on already: in the first row it reports 0 while the settings hold 1.
    EXPECT_EQ(IntField(*ends[0], "level"), c.currentLevel);
  }
}

TEST_F(GameControllerTest, LevelEndEventReportsWholeSecondsOfRealPlay) {
  GameController& controller = Load();
  controller.SetGameActive();
  sr::Time::timeScale = 0.25f;  // slow motion counts at real speed
  Step(774);                    // 12.9 s
  controller.Endgame(false);
  const auto fails = Events("fail");
  ASSERT_EQ(fails.size(), 1u);
  // The 12.9 seconds are cut to 12, not rounded to 13. Scaled time would have come to about 3
  // seconds.
  EXPECT_EQ(IntField(*fails[0], "time_spent"), 12);
}

TEST_F(GameControllerTest, ConfirmFlushesThenReportsTheMenuThenReloadsTheScene) {
  GameController& controller = Load();
  controller.SetGameActive();
  controller.Endgame(true);
  controller.OnOkButtonClicked();
  // Level 0 was won, so index 1 must be on disk while the old controller still exists. The
  // reloaded scene then starts from the same progress.
  EXPECT_EQ(FlushedInt(GameController::CURRENT_LEVEL_PREF_KEY), 1);  // flushed before the load
  EXPECT_EQ(AnalyticsEvents().Names().back(), "main_menu");
  Step();  // the load happens at the end of the frame
  GameController* fresh = GameController::Instance();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, &controller);
  EXPECT_EQ(fresh->CurrentGameState, GameState::Menu);
  // The new controller exists after the load but has not started; this step runs its start, which
  // builds the level.
  Step();
  ASSERT_NE(fresh->Level(), nullptr);
  EXPECT_EQ(fresh->Level()->Name(), "LevelB");  // the newly selected level
}

// --- Stored settings and the app's lifecycle -----------------------------------------------

struct FlushCase {
  const char* what;
  // A plain function pointer, so the lambdas in the table can't capture anything and get the scene
  // as an argument.
  void (*notify)(sr::Scene&);
  bool flushes;
};

TEST_F(GameControllerTest, StoredSettingsFlushExactlyOnPauseFocusLossAndQuit) {
  const FlushCase cases[] = {
      {"pause", [](sr::Scene& s) { s.NotifyAppPause(true); }, true},
      {"resume", [](sr::Scene& s) { s.NotifyAppPause(false); }, false},
      {"focus lost", [](sr::Scene& s) { s.NotifyAppFocus(false); }, true},
      {"focus regained", [](sr::Scene& s) { s.NotifyAppFocus(true); }, false},
      {"quit", [](sr::Scene& s) { s.NotifyAppQuit(); }, true},
  };
  Load();
  int value = 0;
  for (const FlushCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new value for each row makes a missing flush visible. Pause writes 1; resume sets 2, but
    // the file still holds 1, so the comparison below is false, as the row expects. The same goes
    // for 3 and 4 around the focus change.
    Settings().SetInt("Probe", ++value);
    c.notify(GetScene());
    // The step also shows that an ordinary frame doesn't write the settings, or the resume and
    // focus regained rows would fail.
    Step();
    EXPECT_EQ(FlushedInt("Probe") == value, c.flushes);
  }
}

TEST_F(GameControllerTest, SocialSdkIsInitialisedOnceAndActivatedAfterEveryReload) {
  GameController& controller = Load();
  EXPECT_EQ(sr::Social::InitializeCount(), 1);
  EXPECT_EQ(sr::Social::ActivationCount(), 1);
  controller.SaveAndRestart();
  // The first step ends with the scene load, and the second runs the new controller's start, which
  // activates the SDK again. Initialisation must outlive the scene, so its count stays at 1.
  Step(2);
  EXPECT_EQ(sr::Social::InitializeCount(), 1);
  EXPECT_EQ(sr::Social::ActivationCount(), 2);
}

TEST_F(GameControllerTest, HidingTheGameStopsTimeAndShowingItRestoresFullSpeed) {
  Load();
  sr::Time::timeScale = 0.25f;  // slow motion
  sr::Social::NotifyAppHidden(true);
  EXPECT_EQ(sr::Time::timeScale, 0.0f);
  sr::Social::NotifyAppHidden(false);
  // Showing the game sets the scale to 1 and doesn't bring back the 0.25 from before, so slow
  // motion ends when the game is hidden.
  EXPECT_EQ(sr::Time::timeScale, 1.0f);
}

TEST_F(GameControllerTest, FailedSocialInitialisationIsLoggedAndPlayGoesOn) {
  // Must come before the load, because the controller initialises the SDK while it starts. After a
  // failure there is no activation, but the intro must still open.
  sr::Social::SetFailInitialization(true);
  GameController& controller = Load();
  EXPECT_TRUE(Log().Contains("social SDK"));
  EXPECT_EQ(sr::Social::ActivationCount(), 0);
  controller.CheckForIntro();
  EXPECT_EQ(controller.CurrentGameState, GameState::Intro);
}

}  // namespace
}  // namespace spellrun
