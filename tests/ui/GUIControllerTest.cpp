/*
 * Checks the developer overlay: the profile it picks for the post-processing volume, the Escape
 * toggle, its panel and buttons, the frame-rate readout and the frame pacing calls. The fixture
 * loads a hand-written scene and adds a recording GUI to it, so a test presses a button by its
 * text and reads back what the last pass drew. Effects are read from the stored settings, the
 * volume and the rebuilt scene. Settings that matter at start have to be stored before the scene
 * is loaded.
 */
#include "ui/GUIController.h"

#include <gmock/gmock.h>

#include <climits>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Text.h"
#include "game/GameController.h"
#include "support/EngineTest.h"
#include "support/GuiRecorder.h"

namespace spellrun {
namespace {

using ::testing::ElementsAre;
using Kind = sr::test::GuiRecorder::Control::Kind;
using sr::StoredSettings;

/// A controller with `levels` one-tile levels, the main menu's level name, a post-processing
/// volume and the overlay over four profiles told apart by their exposure (0, 1, 2, 3), drawn
/// into a recording GUI.
class GUIControllerTest : public sr::test::EngineTest {
 protected:
  // The scene refers to these templates by name, so they are written before a test can call Load.
  GUIControllerTest() {
    WriteAsset("templates/Meadow.json",
               R"({"root": {"name": "Meadow", "components": [{"type": "LevelSettings"}]}})");
    WriteAsset("templates/Runner.json", R"({"root": {"name": "Runner"}})");
  }
  // The recorder is a member and is destroyed before the base fixture, so it leaves the scene
  // first.
  ~GUIControllerTest() override { GetScene().RemoveSystem(gui); }

  // Builds both level lists to the same length: three levels give three "Meadow" entries and the
  // win gold 10, 10, 10. The step at the end runs the first frame, so a test starts with the
  // overlay already set up.
  void Load(int levels = 3) {
    std::string list, gold;
    for (int i = 0; i < levels; ++i) {
      list += std::string(i > 0 ? ", " : "") + "\"Meadow\"";
      gold += std::string(i > 0 ? ", " : "") + "10";
    }
    // Fields point at other entries by id: the overlay's volume is component 21, not its object
    // 20. The shared profile's exposure of −1 matches none of the overlay's four, so a test can
    // tell which profile is active and whether the shared one was written to.
    const std::string scene = R"({"objects": [
      {"id": 1, "name": "GameController", "components": [{"type": "GameController", "fields": {
        "Levels": [)" + list + R"(], "LevelWinGold": [)" +
                              gold + R"(], "Characters": ["Runner"]}}]},
      {"id": 10, "name": "MainMenu", "components": [{"type": "Canvas"},
        {"type": "MainMenuController", "fields": {"menuCanvas": 10, "levelName": 12}}],
       "children": [{"id": 12, "name": "LevelName", "components": [{"type": "Text"}]}]},
      {"id": 20, "name": "PostProcessing", "components": [
        {"id": 21, "type": "PostProcessVolume", "fields": {"sharedProfile": {"exposure": -1}}}]},
      {"id": 30, "name": "DevOverlay", "components": [{"type": "GUIController", "fields": {
        "volume": 21, "profile42": {"exposure": 0}, "profile48": {"exposure": 1},
        "profile49": {"exposure": 2}, "profileRemaining": {"exposure": 3}}}]}
    ]})";
    ASSERT_TRUE(LoadSceneJson(scene, "MainScene"));
    GetScene().AddSystem(gui);
    Step();
  }

  // Looked up on each call, because a reload replaces the object and a kept reference would
  // dangle.
  GUIController& Overlay() { return *GetScene().Find("DevOverlay")->GetComponent<GUIController>(); }
  sr::PostProcessVolume& Volume() {
    return *GetScene().Find("PostProcessing")->GetComponent<sr::PostProcessVolume>();
  }
  // The exposure serves as the profile's identity: 2 means that profile49 is active.
  float ActiveExposure() { return Volume().ActiveProfile()->exposure; }
  // Takes two frames. The release gets a frame of its own, so the next call is a new press and not
  // a key still held.
  void PressEscape() {
    PushKeyDown(sr::KeyCode::Escape);
    Step();
    PushKeyUp(sr::KeyCode::Escape);
    Step();
  }
  /// Opens the overlay and presses one of its buttons in the next GUI pass.
  void PressRow(const std::string& text) {
    // Escape toggles, so pressing it with the overlay already open would close it and leave no
    // button to press.
    if (!Overlay().IsShown()) PressEscape();
    gui.Press(text);
    Step();
  }
  // The fallback −999 is a value no test stores, so it tells a missing key from a stored 0.
  static int Stored(std::string_view key) { return StoredSettings::Current().GetInt(key, -999); }

  sr::test::GuiRecorder gui;
};

// --- Profiles -------------------------------------------------------------------------------

TEST_F(GUIControllerTest, TheStoredProfileNumberPicksTheVolumesProfileAtStart) {
  // Numbers 0, 1 and 2 have profiles of their own; 3, a number too high and a negative one all end
  // at the remaining profile.
  const std::pair<int, float> cases[] = {{0, 0.0f}, {1, 1.0f}, {2, 2.0f},
                                         {3, 3.0f}, {7, 3.0f}, {-1, 3.0f}};
  for (const auto& [stored, exposure] : cases) {
    SCOPED_TRACE(stored);
    StartRun();
    // Stored ahead of Load, since the first frame already applies the profile.
    StoredSettings::Current().SetInt(GUIController::VOLUME_PROFILE_PREF_KEY, stored);
    Load();
    EXPECT_EQ(ActiveExposure(), exposure);
    EXPECT_EQ(Volume().sharedProfile->exposure, -1.0f);  // the shared profile is left alone
  }
}

TEST_F(GUIControllerTest, NothingStoredMeansTheFirstProfile) {
  Load();
  EXPECT_EQ(ActiveExposure(), 0.0f);
}

TEST_F(GUIControllerTest, EachProfileRowStoresItsNumberAndSwitchesAtOnce) {
  Load();
  // The order makes each press a real change: the default is 0, so the first row goes to 2, and
  // profile 42 comes last, when 1 is stored.
  const std::pair<const char*, int> rows[] = {
      {"Profile 49", 2}, {"Profile REmaining", 3}, {"Profile 48", 1}, {"Profile 42", 0}};
  for (const auto& [row, number] : rows) {
    SCOPED_TRACE(row);
    PressRow(row);
    EXPECT_EQ(Stored(GUIController::VOLUME_PROFILE_PREF_KEY), number);
    EXPECT_EQ(ActiveExposure(), static_cast<float>(number));
    EXPECT_NE(GetScene().Find("DevOverlay"), nullptr);  // no reload: the overlay stays open
    EXPECT_TRUE(Overlay().IsShown());
  }
}

// --- Showing the overlay --------------------------------------------------------------------

TEST_F(GUIControllerTest, EscapeTogglesOncePerPressHoweverLongItIsHeld) {
  Load();
  EXPECT_FALSE(Overlay().IsShown());
  EXPECT_TRUE(gui.LastPass().empty());
  PushKeyDown(sr::KeyCode::Escape);
  // Toggling on each of the 30 frames would end hidden again, an even number of flips, so a
  // visible overlay shows that holding the key counts once.
  Step(30);  // held for half a second
  EXPECT_TRUE(Overlay().IsShown());
  EXPECT_FALSE(gui.LastPass().empty());
  PushKeyUp(sr::KeyCode::Escape);
  Step();
  EXPECT_TRUE(Overlay().IsShown());
  PushKeyDown(sr::KeyCode::Escape);
  Step();
  EXPECT_FALSE(Overlay().IsShown());
  EXPECT_TRUE(gui.LastPass().empty());
}

TEST_F(GUIControllerTest, PanelIsARedColumnOfTheRowsAtTenTenWithThirtyPixelText) {
  Load();
  PressEscape();
  ASSERT_FALSE(gui.LastPass().empty());
  const auto& area = gui.LastPass().front();
  ASSERT_EQ(area.kind, Kind::Area);
  EXPECT_EQ(area.area.x, 10.0f);
  EXPECT_EQ(area.area.y, 10.0f);
  EXPECT_EQ(area.area.width, 300.0f);
  EXPECT_EQ(area.area.height, 1000.0f);
  EXPECT_THAT(gui.Texts(Kind::Button),
              ElementsAre("Reload", "MaxLevel", "Gold", "Profile 42", "Profile 48", "Profile 49",
                          "Profile REmaining"));
  // The label's text depends on the frame time, so just its presence is checked here.
  ASSERT_EQ(gui.Texts(Kind::Label).size(), 1u);
  // Starts at 1, as entry 0 is the area itself, checked above.
  for (size_t i = 1; i < gui.LastPass().size(); ++i) {
    const auto& control = gui.LastPass()[i];
    EXPECT_EQ(control.tint, (sr::Color{1, 0, 0, 1})) << control.text;
    EXPECT_EQ(control.style.fontSize, 30.0f) << control.text;
  }
}

// --- Rows that reload -----------------------------------------------------------------------

TEST_F(GUIControllerTest, MaxLevelUnlocksAndSelectsTheLastLevelAndReloads) {
  // Twelve levels make the last index 11, the one whose name the main menu shows as the finale.
  Load(12);
  PressRow("MaxLevel");
  EXPECT_EQ(Stored(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY), 11);
  EXPECT_EQ(Stored(GameController::CURRENT_LEVEL_PREF_KEY), 11);
  EXPECT_FALSE(Overlay().IsShown());  // a fresh scene: the overlay starts hidden
  EXPECT_EQ(GetScene().Find("LevelName")->GetComponent<sr::Text>()->text, "Finale");
}

TEST_F(GUIControllerTest, GoldSetsFiveThousandAndReloads) {
  // Starting from 12 tells setting from adding: an added amount would give 5012.
  StoredSettings::Current().SetInt(GameController::GOLD_PREF_KEY, 12);
  Load();
  PressRow("Gold");
  EXPECT_EQ(Stored(GameController::GOLD_PREF_KEY), 5000);
  EXPECT_FALSE(Overlay().IsShown());
}

TEST_F(GUIControllerTest, ReloadBuildsTheSceneAgainAndChangesNoStoredValue) {
  Load();
  // A Ref compares equal to null once its object is destroyed, where a raw pointer would keep the
  // old address.
  const sr::Ref<sr::SceneObject> before = GetScene().Find("GameController");
  PressRow("Reload");
  EXPECT_EQ(before, nullptr);  // the old scene's objects are gone
  EXPECT_NE(GetScene().Find("GameController"), nullptr);
  EXPECT_FALSE(Overlay().IsShown());
  EXPECT_EQ(Stored(GameController::GOLD_PREF_KEY), -999);
  EXPECT_EQ(Stored(GameController::CURRENT_LEVEL_PREF_KEY), -999);
}

// --- The readout ----------------------------------------------------------------------------

TEST_F(GUIControllerTest, ReadoutFollowsTheScaledStep) {
  // The rate is cut, not rounded: 1 / 0.017 is 58.8 and shows 58. A zero step and one so small
  // that its rate exceeds an int both give INT_MIN.
  const std::pair<float, int> cases[] = {{1.0f / 60.0f, 60},   {1.0f / 30.0f, 30},
                                         {0.25f / 60.0f, 240}, {0.017f, 58},
                                         {0.0f, INT_MIN},      {1.0e-12f, INT_MIN}};
  for (const auto& [step, readout] : cases) {
    SCOPED_TRACE(step);
    const int shown = FramerateReadout(step);
    // A float step of exactly 1/N can land a hair above it, which shows N - 1.
    EXPECT_TRUE(shown == readout || (readout != INT_MIN && shown == readout - 1)) << shown;
  }
}

TEST_F(GUIControllerTest, TheLabelReadsTheFrameRateAndTheLowestIntWhileTimeStands) {
  Load();
  PressEscape();
  ASSERT_EQ(gui.Texts(Kind::Label).size(), 1u);
  const std::string steady = gui.Texts(Kind::Label)[0];
  EXPECT_TRUE(steady == "Framerate: 60" || steady == "Framerate: 59") << steady;
  // A time scale of 0 makes the scaled step 0, which is the readout's INT_MIN case.
  sr::Time::timeScale = 0.0f;
  Step();
  EXPECT_THAT(gui.Texts(Kind::Label), ElementsAre("Framerate: -2147483648"));
}

// --- Frame pacing ---------------------------------------------------------------------------

TEST_F(GUIControllerTest, FramePacingOperationsSetVsyncAndTheTargetRate) {
  Load();
  struct Case {
    void (GUIController::*operation)();
    int vSync;
    int rate;
  };
  const Case cases[] = {{&GUIController::SetVsync0_60FPS, 0, 60},
                        {&GUIController::SetVsync1, 1, -1},
                        {&GUIController::SetVsync0_120FPS, 0, 120},
                        {&GUIController::SetVsync2, 2, -1},
                        {&GUIController::SetVsync0_Default, 0, -1}};
  // The calls share one overlay, so an operation must also undo the last one's setting: SetVsync1
  // follows a target of 60 and has to put the rate back to −1.
  for (const Case& c : cases) {
    (Overlay().*c.operation)();
    EXPECT_EQ(sr::Time::vSyncCount, c.vSync);
    EXPECT_EQ(sr::Time::targetFrameRate, c.rate);
  }
}

}  // namespace
}  // namespace spellrun
