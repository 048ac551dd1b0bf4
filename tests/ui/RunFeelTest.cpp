// How a run reads on the shipped MainScene: the counter of this run's coins, and an end of level
// that leaves what happened in view (a late dim) with a confirm button that says what it does.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/GameController.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

// Loads the shipped scene for each test and leaves it in the menu; a test calls Play to begin a
// run, then reads objects by their names in that scene.
class RunFeelTest : public sr::test::EngineTest {
 protected:
  RunFeelTest() {
    UseShippedAssets();
    // An EXPECT, because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(GetScene().LoadSceneNow("MainScene"));
    Step(2);
  }

  // Finds inactive objects too, such as RunPanel while the menu is up. The name must exist in the
  // scene.
  sr::SceneObject& Find(const std::string& name) {
    sr::SceneObject* object = FindAnywhere(name);
    EXPECT_NE(object, nullptr) << name;
    return *object;
  }
  std::string Text(const std::string& name) { return Find(name).GetComponent<sr::Text>()->text; }
  // Asked for on each call, as loading the scene again brings a new controller.
  static GameController& Controller() { return *GameController::Instance(); }
  // Goes from the menu into a run: the intro check comes before the game is made active, and one
  // frame then lets the interface follow.
  void Play() {
    Controller().CheckForIntro();
    Controller().SetGameActive();
    Step();
  }
};

TEST_F(RunFeelTest, TheRunCounterShowsThisRunsCoinsAndPopsOnEachPickup) {
  sr::SceneObject& panel = Find("RunPanel");
  EXPECT_FALSE(panel.ActiveSelf()) << "no run in the menu";
  Play();
  EXPECT_TRUE(panel.ActiveSelf());
  EXPECT_EQ(Text("RunGold"), "+0");
  EXPECT_EQ(panel.GetTransform().LocalScale().x, 1.0f) << "the first sight of the counter is calm";

  // Two pickups within one frame: the counter must show both, not one for each frame.
  Controller().MoneyCollected();
  Controller().MoneyCollected();
  Step();
  EXPECT_EQ(Text("RunGold"), "+2");
  EXPECT_EQ(Text("Gold"), "0") << "the banked total moves only when the results are confirmed";
  const float popped = panel.GetTransform().LocalScale().x;
  EXPECT_GT(popped, 1.2f);
  // Three frames bring the scale down from its peak, and half a second later it must be exactly 1
  // again, with no remainder left over.
  Step(3);
  EXPECT_LT(panel.GetTransform().LocalScale().x, popped) << "the pop settles";
  Simulate(0.5);
  EXPECT_EQ(panel.GetTransform().LocalScale().x, 1.0f);

  Controller().Endgame(false);
  Step();
  EXPECT_TRUE(panel.ActiveSelf()) << "the count stays beside the results";
}

TEST_F(RunFeelTest, TheDimStaysClearWhileThePanelSpringsOpenThenComesIn) {
  Play();
  sr::Image& dim =
      *Find("EndgameCanvas").GetTransform().GetChild(0)->GetObject().GetComponent<sr::Image>();
  // Read before the level ends, while the image still has the scene's own alpha, which the late
  // dim must come back to. Were it 0, the checks for a clear dim would prove nothing.
  const float sceneAlpha = dim.color.a;
  ASSERT_GT(sceneAlpha, 0.0f);
  Controller().Endgame(true);
  // Checked before any frame runs, so Endgame itself has to open the panel.
  EXPECT_TRUE(Find("ResultPanel").ActiveSelf()) << "the panel opens on the frame of the end";
  Step();
  EXPECT_EQ(dim.color.a, 0.0f);
  Simulate(0.5);
  EXPECT_EQ(dim.color.a, 0.0f) << "while the panel bounces open";
  // By now 2.5 s and a frame have passed since the end, enough for the whole delay and fade.
  Simulate(2.0);
  EXPECT_FLOAT_EQ(dim.color.a, sceneAlpha);
}

TEST_F(RunFeelTest, TheResultsButtonClaimsAfterAWinAndContinuesAfterALoss) {
  const struct {
    bool win;
    const char* label;
  } cases[] = {{true, "CLAIM"}, {false, "CONTINUE"}};
  for (const auto& c : cases) {
    // A fresh scene for each case, since the first one has already ended its run.
    ASSERT_TRUE(GetScene().LoadSceneNow("MainScene"));
    Step(2);
    Play();
    Controller().Endgame(c.win);
    Step();
    EXPECT_EQ(Text("ClaimButtonLabel"), c.label) << (c.win ? "won" : "lost");
  }
}

TEST_F(RunFeelTest, TheLevelStripShowsEveryLevelAndLocksTheOnesNotYetReached) {
  const int levels = GameController::NumberOfLevels();
  ASSERT_GT(levels, 2);
  Find("LevelMenu").SetActive(true);  // a first visit: only the first level is open
  Step();
  // The scene has twelve tiles, and those beyond the number of levels must be hidden. Child 0 of a
  // tile is its number and child 1 its lock, and just one of the two shows.
  for (int i = 0; i < 12; ++i) {
    sr::SceneObject& tile = Find("LevelTile" + std::to_string(i));
    SCOPED_TRACE("tile " + std::to_string(i));
    ASSERT_EQ(tile.ActiveSelf(), i < levels);
    if (i >= levels) continue;
    const sr::SceneObject& lock = tile.GetTransform().GetChild(1)->GetObject();
    const sr::SceneObject& number = tile.GetTransform().GetChild(0)->GetObject();
    EXPECT_EQ(lock.ActiveSelf(), i > 0);
    EXPECT_EQ(number.ActiveSelf(), i == 0);
    // The number is filled in on locked tiles as well, though it is hidden there.
    EXPECT_EQ(number.GetComponent<sr::Text>()->text, std::to_string(i + 1));
  }
  EXPECT_FALSE(Find("RightArrow").ActiveSelf()) << "a locked level cannot be stepped to";
  EXPECT_FALSE(Find("ChooseButton").ActiveSelf());
}

TEST_F(RunFeelTest, SlowMotionGradesThePictureAndAMarkerGlowsOverThePointer) {
  Play();
  const sr::PostProcessVolume& volume =
      *Find("PostProcessing").GetComponent<sr::PostProcessVolume>();
  // Kept as a pointer, so the checks below can ask for this very profile back and not merely for
  // equal values.
  const sr::PostProcessProfile* chosen = volume.ActiveProfile();
  ASSERT_NE(chosen, nullptr);
  const float normalSaturation = chosen->saturation;
  sr::SceneObject& pointer = Find("CastPointer");
  sr::SceneObject& glow = Find("PointerGlow");

  sr::Time::timeScale = 0.25f;  // what entering slow motion does
  pointer.SetActive(true);
  Simulate(0.5);
  const sr::PostProcessProfile* slowed = volume.ActiveProfile();
  ASSERT_NE(slowed, nullptr);
  EXPECT_LT(slowed->saturation, normalSaturation - 0.3f);
  // `chosen` still holds its own values, so this also shows that slow motion uses a second profile
  // and leaves the first unchanged.
  EXPECT_GT(slowed->vignette, chosen->vignette);
  ASSERT_TRUE(glow.ActiveSelf());
  const sr::Vec3 aimed = sr::Camera::Main()->WorldToScreenPoint(pointer.GetTransform().Position());
  const auto corners = glow.GetComponent<sr::RectTransform>()->GetWorldCorners();
  // Corners 0 and 2 are diagonal, so their mean is the centre: (100, 200) and (140, 240) give
  // (120, 220).
  const sr::Vec2 centre = (sr::Vec2(corners[0]) + sr::Vec2(corners[2])) * 0.5f;
  EXPECT_NEAR(centre.x, aimed.x, 1.0f);
  EXPECT_NEAR(centre.y, aimed.y, 1.0f);

  sr::Time::timeScale = 1.0f;  // and leaving it
  pointer.SetActive(false);
  Simulate(0.5);
  EXPECT_EQ(volume.ActiveProfile(), chosen);
  EXPECT_FALSE(glow.ActiveSelf());

  sr::Time::timeScale = 0.0f;  // a hidden game stops the clock: that is no slow motion
  Simulate(0.5);
  EXPECT_EQ(volume.ActiveProfile(), chosen);
  // The time scale is global, so it is put back to normal before the test ends.
  sr::Time::timeScale = 1.0f;
}

}  // namespace
}  // namespace spellrun
