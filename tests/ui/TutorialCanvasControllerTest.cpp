#include "ui/TutorialCanvasController.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/anim/Ease.h"
#include "engine/core/Scene.h"
#include "engine/ui/RectTransform.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

using sr::Vec2;

/// A hidden tutorial canvas with three hands: the first between (-100, 0) and (100, 0), the
/// second from (0, 0) up to (0, 200), the third from (0, 200) down to (0, 0). The scene places
/// the second hand at (50, 50), away from its return position.
class TutorialCanvasControllerTest : public sr::test::EngineTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadSceneJson(R"({"objects": [
      {"id": 1, "name": "Tutorial", "active": false, "components": [{"type": "Canvas"},
        {"type": "RectTransform"},
        {"type": "TutorialCanvasController", "fields": {"handle1": 2, "handle2": 3, "handle3": 4,
          "handle1_position1": [-100, 0], "handle1_position2": [100, 0],
          "handle2_position1": [0, 0], "handle2_position2": [0, 200],
          "handle3_position1": [0, 200], "handle3_position2": [0, 0]}}],
       "children": [
        {"id": 2, "name": "Hand1", "components": [{"type": "RectTransform", "fields": {
          "anchoredPosition": [-100, 0]}}]},
        {"id": 3, "name": "Hand2", "components": [{"type": "RectTransform", "fields": {
          "anchoredPosition": [50, 50]}}]},
        {"id": 4, "name": "Hand3", "components": [{"type": "RectTransform", "fields": {
          "anchoredPosition": [0, 200]}}]}]}
    ]})"));
  }

  /// Shows the canvas; the loops start in the next frame, which counts as their first 1/60 s.
  void Show() { Canvas().SetActive(true); }
  sr::SceneObject& Canvas() { return *FindAnywhere("Tutorial"); }
  Vec2 At(const std::string& hand) {
    return FindAnywhere(hand)->GetComponent<sr::RectTransform>()->AnchoredPosition();
  }
  /// Where an eased 1 s slide from `from` to `to` is after `seconds`.
  static Vec2 Eased(Vec2 from, Vec2 to, double seconds) {
    return from +
           (to - from) * sr::EaseValue(sr::Ease::QuadraticInOut, static_cast<float>(seconds));
  }
};

void ExpectAt(Vec2 actual, Vec2 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

TEST_F(TutorialCanvasControllerTest, FirstHandCoversEachLegInOneSecondSlowAtTheEnds) {
  Show();
  Step(15);
  ExpectAt(At("Hand1"), Vec2(-75.0f, 0.0f), "a quarter of the way in time, an eighth in space");
  Step(15);
  ExpectAt(At("Hand1"), Vec2(0.0f, 0.0f), "half way at half time");
  Step(30);
  ExpectAt(At("Hand1"), Vec2(100.0f, 0.0f), "at the second point after one second");
  Step(30);
  ExpectAt(At("Hand1"), Vec2(0.0f, 0.0f), "half way back, no pause at the turn");
  Step(30);
  ExpectAt(At("Hand1"), Vec2(-100.0f, 0.0f), "back at the first point after two seconds");
}

TEST_F(TutorialCanvasControllerTest, SecondHandSlidesRestsAndJumpsBackToItsStartEachCycle) {
  Show();
  Step(30);
  ExpectAt(At("Hand2"), Eased(Vec2(50.0f), Vec2(0.0f, 200.0f), 0.5), "first leg from the scene");
  Step(30);
  ExpectAt(At("Hand2"), Vec2(0.0f, 200.0f), "at the end after one second");
  Step(59);
  ExpectAt(At("Hand2"), Vec2(0.0f, 200.0f), "resting for a second");
  for (int cycle = 0; cycle < 2; ++cycle) {
    SCOPED_TRACE(cycle);
    Step();  // the rest ends: the hand jumps to its start and slides again, this frame
    ExpectAt(At("Hand2"), Eased(Vec2(0.0f), Vec2(0.0f, 200.0f), 1.0 / 60.0), "back at the start");
    Step(59);
    ExpectAt(At("Hand2"), Vec2(0.0f, 200.0f), "at the end again");
    Step(59);
  }
  ExpectAt(At("Hand3"), Vec2(0.0f, 0.0f), "the third hand rests at its end too");
}

TEST_F(TutorialCanvasControllerTest, HidingWhileAHandRestsStopsEveryLoopForGood) {
  Show();
  Step(90);  // the first hand is half way back; the others rest at their ends
  Canvas().SetActive(false);
  Step(30);  // the first hand's running leg is the last one
  const Vec2 first = At("Hand1"), second = At("Hand2"), third = At("Hand3");
  ExpectAt(first, Vec2(-100.0f, 0.0f), "first hand at the end of its last leg");
  ExpectAt(second, Vec2(0.0f, 200.0f), "second hand where it rested");
  ExpectAt(third, Vec2(0.0f, 0.0f), "third hand where it rested");
  Step(240);
  Canvas().SetActive(true);  // showing the canvas again starts nothing
  Step(120);
  ExpectAt(At("Hand1"), first, "first hand still");
  ExpectAt(At("Hand2"), second, "second hand still");
  ExpectAt(At("Hand3"), third, "third hand still");
}

}  // namespace
}  // namespace spellrun
