/*
 * Runs the shipped scene from menu to results and back, and compares what is on screen with the
 * stored settings and the analytics events. The fixture loads the scene and steps two frames, so a
 * test body begins at the main menu. Presses go through Click, which turns an element's rect into
 * a pointer position, while tests that need the run itself call the controller directly. Elements
 * and the controller are looked up anew at each use, so the helpers keep working after a result or
 * an overlay button reloads the scene. Settings can be read from memory or, through Stored, from
 * the file, and the two differ until a flush.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/GameController.h"
#include "presentation/AudioPlayer.h"
#include "support/EngineTest.h"
#include "support/GuiRecorder.h"
#include "ui/SettingsMenuController.h"

namespace spellrun {
namespace {

using sr::SceneObject;
using GameState = GameController::GameState;

/// The shipped MainScene, driven through its buttons like a player with a mouse.
class MainSceneTest : public sr::test::EngineTest {
 protected:
  MainSceneTest() {
    UseShippedAssets();
    // An EXPECT, because a fatal gtest assertion cannot be used in a constructor. The shipped
    // assets must be chosen first, since the load looks for MainScene among them.
    EXPECT_TRUE(GetScene().LoadSceneNow("MainScene"));
    Step(2);
  }

  SceneObject* Find(const std::string& name) { return FindAnywhere(name); }

  /// Presses and releases the pointer at a point of an element, given as a fraction of its rect.
  void Click(const std::string& name, sr::Vec2 at = {0.5f, 0.5f}) {
    // A fatal check returns from this helper only. The test that called Click carries on, so one
    // missing element may be followed by further failures.
    SceneObject* object = Find(name);
    ASSERT_NE(object, nullptr) << name;
    ASSERT_TRUE(object->ActiveInHierarchy()) << name << " is hidden";
    const auto corners = object->GetComponent<sr::RectTransform>()->GetWorldCorners();
    const sr::Vec2 low(corners[0]), high(corners[2]);  // overlay canvases: world = pixels
    // For a rect from x = 100 to x = 500, an `at.x` of 0.25 gives 100 + 400 * 0.25 = 200.
    const sr::Vec2 point = low + (high - low) * at;
    // Press and release get a frame each, so the UI sees the pointer go down before it goes up.
    // The last step lets the click take effect before the caller checks anything.
    PushTouchDown(point);
    Step();
    PushTouchUp(point);
    Step();
  }

  // The named element must exist and carry a Text component; there is no check for either here.
  std::string Text(const std::string& name) { return Find(name)->GetComponent<sr::Text>()->text; }
  static GameController& Controller() { return *GameController::Instance(); }
  // Reads the file into a separate settings object, so a value that was set but not flushed does
  // not show up. A missing key gives the fallback, and -999 cannot be mistaken for a real 0.
  static int Stored(std::string_view key, int fallback = -999) {
    sr::StoredSettings onDisk(sr::StoredSettings::Current().File());
    onDisk.Load();
    return onDisk.GetInt(key, fallback);
  }
};

TEST_F(MainSceneTest, OpensOnTheMainMenuWithTheFirstLevelBuiltAndMusicPlaying) {
  ASSERT_NE(GameController::Instance(), nullptr);
  EXPECT_EQ(Controller().CurrentGameState, GameState::Menu);
  ASSERT_NE(Controller().Level(), nullptr);
  ASSERT_NE(Controller().PlayerObject(), nullptr);
  EXPECT_EQ(Text("LevelName"), "Level 1");
  EXPECT_EQ(Text("Gold"), "0");
  EXPECT_TRUE(Find("MainMenu")->ActiveSelf());
  // The music is recognised by its loop flag alone; one-shot sounds leave this false.
  bool music = false;
  for (const auto& played : Audio().Played())
    music |= played.loop;
  EXPECT_TRUE(music);
}

TEST_F(MainSceneTest, MenuToLevelToResultsAndBackStoresProgressAndReportsEachStep) {
  Click("StartButton");
  EXPECT_EQ(Controller().CurrentGameState, GameState::Intro);  // level 0 shows the tutorial
  EXPECT_FALSE(Find("MainMenu")->ActiveSelf());
  EXPECT_TRUE(Find("TutorialCanvas")->ActiveSelf());
  // Leaves the tutorial by a direct call, so the 60 frames below are spent in active play.
  Controller().SetGameActive();
  Step(60);
  Controller().Endgame(true);
  Step(70);  // the panel has bounced open
  // Nothing was picked up, so the total is the level reward alone: 0 + 50 = 50.
  EXPECT_EQ(Text("CollectedRowAmount"), "0");
  EXPECT_EQ(Text("RewardRowAmount"), "50");
  EXPECT_EQ(Text("TotalRowAmount"), "50");
  Click("ClaimButton");
  Step(2);

  // These come from the file, so they hold only if claiming the result also flushed the settings.
  // Level indices start at 0: a stored 1 is the "Level 2" shown after the reload.
  EXPECT_EQ(Stored(GameController::GOLD_PREF_KEY), 50);
  EXPECT_EQ(Stored(GameController::CURRENT_LEVEL_PREF_KEY), 1);
  EXPECT_EQ(Stored(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY), 1);
  EXPECT_EQ(Stored(GameController::PREFKEY_sessions_count), 1);
  EXPECT_EQ(AnalyticsEvents().Names(),
            (std::vector<std::string>{"game_start", "level_start", "level_complete", "main_menu"}));
  // Index 2 is "level_complete" in the order compared above.
  const sr::AnalyticsEvent& complete = AnalyticsEvents().Events()[2];
  EXPECT_EQ(std::get<int32_t>(*complete.Field("level")), 0);
  // The 60 frames of play make one second. Had the 70 frames of the results panel counted too, 130
  // frames would have come to more than two.
  EXPECT_EQ(std::get<int32_t>(*complete.Field("time_spent")), 1);

  // The reloaded scene offers the next level and shows the credited gold.
  EXPECT_EQ(Controller().CurrentGameState, GameState::Menu);
  EXPECT_EQ(Text("LevelName"), "Level 2");
  EXPECT_EQ(Text("Gold"), "50");
  // The reload brings in another copy of the counter; finding one object shows that the copies do
  // not pile up.
  std::vector<SceneObject*> counters;
  GetScene().FindAllWithTag("SessionCounter", counters);
  EXPECT_EQ(counters.size(), 1u);
}

TEST_F(MainSceneTest, LevelMenuChoosesAnUnlockedLevelWithTheMouse) {
  const int last = GameController::NumberOfLevels() - 1;
  // Set after the scene was loaded and without a reload, so the level menu has to take the limit
  // from the current settings.
  sr::StoredSettings::Current().SetInt(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, last);
  Click("LevelsButton");
  EXPECT_EQ(Text("LevelLabel"), "Level 1");
  EXPECT_FALSE(Find("LeftArrow")->ActiveSelf());
  // The menu starts at index 0, so `last` clicks reach the last level: with five levels, four
  // clicks end at index 4.
  for (int level = 0; level < last; ++level)
    Click("RightArrow");  // each click is shorter than the hold that would repeat
  EXPECT_EQ(Text("LevelLabel"), "Finale");
  EXPECT_FALSE(Find("RightArrow")->ActiveSelf());
  Click("ChooseButton");
  Click("BackButton");
  EXPECT_FALSE(Find("LevelMenu")->ActiveSelf());
  EXPECT_EQ(Text("LevelName"), "Finale");
  EXPECT_EQ(sr::StoredSettings::Current().GetInt(GameController::CURRENT_LEVEL_PREF_KEY), last);
}

TEST_F(MainSceneTest, SettingsSlidersSetTheStoredVolumes) {
  Click("SettingsButton");
  EXPECT_EQ(Find("Settings")->GetComponent<SettingsMenuController>()->Controller(), &Controller());
  Click("SoundSlider", {0.25f, 0.5f});
  Click("MusicSlider", {0.75f, 0.5f});
  Click("DoneButton");
  EXPECT_FALSE(Find("Settings")->ActiveSelf());
  const sr::StoredSettings& settings = sr::StoredSettings::Current();
  // The fallback of 1.0 lies outside both tolerances, so a volume that was never stored fails the
  // check.
  EXPECT_NEAR(settings.GetFloat(AudioPlayer::AUDIO_VOLUME_PREF_KEY, 1.0f), 0.25f, 0.02f);
  EXPECT_NEAR(settings.GetFloat(AudioPlayer::MUSIC_VOLUME_PREF_KEY, 1.0f), 0.75f, 0.02f);
}

TEST_F(MainSceneTest, DeveloperOverlaysMaxLevelUnlocksEveryShippedLevel) {
  sr::test::GuiRecorder gui;
  GetScene().AddSystem(gui);
  const int levels = GameController::NumberOfLevels();
  ASSERT_GT(levels, 1);
  PushKeyDown(sr::KeyCode::Escape);
  Step();
  gui.Press("MaxLevel");
  Step(2);  // pressed in this pass, reloaded at its end, the menu set up in the next frame
  EXPECT_EQ(Stored(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, -1), -1);  // not flushed
  // In memory the new values can be read at once, although the file does not have them yet.
  const sr::StoredSettings& settings = sr::StoredSettings::Current();
  EXPECT_EQ(settings.GetInt(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY), levels - 1);
  EXPECT_EQ(settings.GetInt(GameController::CURRENT_LEVEL_PREF_KEY), levels - 1);
  EXPECT_EQ(Text("LevelName"), "Finale");
  // `gui` is a local of this test, so it has to leave the scene's systems before it is destroyed.
  GetScene().RemoveSystem(gui);
}

TEST_F(MainSceneTest, ShopButtonsBuyAndChooseAPresetThroughThePointer) {
  // Enough for one preset at 500: 600 - 500 leaves the 100 checked below. The scene is loaded
  // again so that it starts with this gold.
  sr::StoredSettings::Current().SetInt(GameController::GOLD_PREF_KEY, 600);
  ASSERT_TRUE(GetScene().LoadSceneNow("MainScene"));
  Step(2);
  // Drops the events of the earlier loads, so that the purchase is the only one left to compare.
  AnalyticsEvents().Clear();
  Click("ShopButton");
  EXPECT_FALSE(Find("MainMenu")->ActiveSelf());
  EXPECT_TRUE(Find("ShopModel0")->ActiveInHierarchy());
  EXPECT_FALSE(Find("ShopLeftArrow")->ActiveSelf());
  EXPECT_FALSE(Find("BuyButton")->ActiveSelf());
  // Three clicks lead from model 0 to model 3, the index that the sold key, the chosen preset and
  // the event name must all carry.
  for (int step = 0; step < 3; ++step)
    Click("ShopRightArrow");
  EXPECT_TRUE(Find("ShopModel3")->ActiveInHierarchy());
  EXPECT_FALSE(Find("ShopModel0")->ActiveSelf());
  EXPECT_EQ(Text("PriceText"), "500");
  Click("BuyButton");
  EXPECT_EQ(Text("Gold"), "100");
  Click("ShopChooseButton");
  Click("ShopBackButton");
  EXPECT_TRUE(Find("MainMenu")->ActiveSelf());
  EXPECT_FALSE(Find("ShopStage")->ActiveSelf());

  const sr::StoredSettings& settings = sr::StoredSettings::Current();
  EXPECT_EQ(settings.GetInt(GameController::GOLD_PREF_KEY), 100);
  EXPECT_EQ(settings.GetInt("CharacterPresetSold_3"), 1);
  EXPECT_EQ(settings.GetInt(GameController::CURRENT_CHARACTER_PRESET_PREF_KEY), 3);
  ASSERT_EQ(AnalyticsEvents().Names(), std::vector<std::string>{"soft_spent"});
  const sr::AnalyticsEvent& spent = AnalyticsEvents().Events()[0];
  EXPECT_EQ(std::get<std::string>(*spent.Field("name")), "Character 3");
  EXPECT_EQ(std::get<int32_t>(*spent.Field("amount")), 500);
  // The rebuilt character wears the backpack; the cap is gone.
  sr::SceneObject* runner = Controller().PlayerObject();
  ASSERT_NE(runner, nullptr);
  std::vector<sr::SkinnedMeshRenderer*> shown;  // active parts only
  runner->GetComponentsInChildren(shown);
  bool backpack = false, cap = false;
  for (const sr::SkinnedMeshRenderer* part : shown) {
    backpack |= part->GetObject().Name() == "BackpackMesh";
    cap |= part->GetObject().Name() == "CapMesh";
  }
  EXPECT_TRUE(backpack);
  EXPECT_FALSE(cap);
}

TEST_F(MainSceneTest, TheRunnersFaceBlinksOnItsSkinnedEyelids) {
  sr::SceneObject* runner = Controller().PlayerObject();
  ASSERT_NE(runner, nullptr);
  std::vector<sr::SkinnedMeshRenderer*> parts;
  runner->GetComponentsInChildren(parts);
  sr::SkinnedMeshRenderer* face = nullptr;
  for (sr::SkinnedMeshRenderer* part : parts) {
    // The face is told apart by having blend shapes; if several parts had them, the last would be
    // used.
    if (part->BlendShapeCount() > 0) face = part;
  }
  ASSERT_NE(face, nullptr);
  // The first blink comes after two seconds of game time, even in the menu. Where it meets the
  // wave decides how far the lids close, so the test asks only that one ran.
  float closed = 0.0f;
  // 180 frames are three seconds, which leaves one second after the blink falls due at frame 120.
  for (int frame = 0; frame < 180; ++frame) {
    Step();
    const float weight = face->GetBlendShapeWeight(0);
    EXPECT_GE(weight, 0.0f);
    EXPECT_LE(weight, 100.0f);
    // Keeps the peak over all frames, since the lids may have opened again by the last one.
    closed = std::max(closed, weight);
  }
  EXPECT_GT(closed, 1.0f);  // a blink ran: resting eyes keep 1 or less
}

TEST_F(MainSceneTest, ThePodiumModelsStandStillAndNeverJoinTheGame) {
  Click("ShopButton");
  Click("ShopBackButton");
  Click("StartButton");
  Controller().SetGameActive();
  Step(60);
  // Asks for the state in the hierarchy, so a model also counts as hidden when only a parent is
  // switched off.
  for (int i = 0; i < 5; ++i)
    EXPECT_FALSE(Find("ShopModel" + std::to_string(i))->ActiveInHierarchy()) << i;
  // The runner must have moved forward during the 60 frames, which shows that PlayerObject is the
  // running character and not a model left standing.
  EXPECT_GT(Controller().PlayerObject()->GetTransform().Position().z, 1.0f);
}

}  // namespace
}  // namespace spellrun
