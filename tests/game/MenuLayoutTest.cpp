// The shipped menus at the window shapes players use: every element shown on screen lies inside
// the view and clear of the edges, and no two elements that sit side by side overlap. Rects are
// measured from the layout (overlay canvases place their elements in pixels), not from pixels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/GameController.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

using sr::RectTransform;
using sr::SceneObject;
using sr::Vec2;

struct WindowShape {
  int width, height;
};

struct Placed {
  std::string name;
  Vec2 low, high;  // screen pixels
};

std::ostream& operator<<(std::ostream& out, const Placed& p) {
  return out << p.name << " [" << p.low.x << "," << p.low.y << " .. " << p.high.x << "," << p.high.y
             << "]";
}

bool Empty(const Placed& p) {
  return p.low.x > p.high.x;
}

bool Overlap(const Placed& a, const Placed& b) {
  constexpr float kTouch = 0.5f;  // pixels of shared edge allowed
  return a.low.x + kTouch < b.high.x && b.low.x + kTouch < a.high.x &&
         a.low.y + kTouch < b.high.y && b.low.y + kTouch < a.high.y;
}

// Full-size children (dims, labels, shadows) cover their parent on purpose.
bool FillsItsParent(const RectTransform& rect) {
  return rect.AnchorMin() == Vec2(0.0f) && rect.AnchorMax() == Vec2(1.0f);
}

// What an element puts on screen, in pixels: an image's rect, a label's glyphs (a label's rect
// is usually wider than its words), and whatever its shown children draw; empty for nothing.
Placed Measure(const RectTransform& rect) {
  const auto corners = rect.GetWorldCorners();
  const Vec2 low(corners[0]), high(corners[2]);
  const sr::UiRect local = rect.Rect();
  const auto toScreen = [&](Vec2 p) { return low + (p - local.min) / local.size * (high - low); };
  Placed drawn{rect.GetObject().Name(), Vec2(1e9f), Vec2(-1e9f)};
  const auto add = [&drawn](Vec2 a, Vec2 b) {
    drawn.low = glm::min(drawn.low, glm::min(a, b));
    drawn.high = glm::max(drawn.high, glm::max(a, b));
  };
  if (const sr::Text* text = rect.GetComponent<sr::Text>()) {
    for (const sr::PlacedGlyph& glyph : text->Layout().glyphs)
      add(toScreen(glyph.rect.min), toScreen(glyph.rect.Max()));
  } else if (rect.GetComponent<sr::Image>() != nullptr) {
    add(low, high);
  }
  for (const sr::Transform* child : rect.GetTransform().Children()) {
    const RectTransform* inner = child->GetObject().GetComponent<RectTransform>();
    if (!child->GetObject().ActiveInHierarchy() || inner == nullptr) continue;
    const Placed part = Measure(*inner);
    if (!Empty(part)) add(part.low, part.high);
  }
  return drawn;
}

class MenuLayoutTest : public sr::test::EngineTest,
                       public ::testing::WithParamInterface<WindowShape> {
 protected:
  MenuLayoutTest() {
    UseShippedAssets();
    sr::Screen::width = GetParam().width;
    sr::Screen::height = GetParam().height;
    // Two levels either side of the shown one, so both level arrows are on screen.
    sr::StoredSettings::Current().SetInt(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, 4);
    sr::StoredSettings::Current().SetInt(GameController::CURRENT_LEVEL_PREF_KEY, 2);
    EXPECT_TRUE(GetScene().LoadSceneNow("MainScene"));
    Step(2);
  }

  SceneObject& Find(const std::string& name) {
    SceneObject* object = FindAnywhere(name);
    EXPECT_NE(object, nullptr) << name;
    return *object;
  }

  void Click(const std::string& name) {
    const auto corners = Find(name).GetComponent<RectTransform>()->GetWorldCorners();
    const Vec2 point = (Vec2(corners[0]) + Vec2(corners[2])) * 0.5f;
    PushTouchDown(point);
    Step();
    PushTouchUp(point);
    Step();
  }

  // Checks the element tree below `parent`: each element inside the view and, unless it moves
  // over the others on purpose, apart from its siblings.
  void CheckBelow(const sr::Transform& parent, std::vector<Placed>& topLevel, bool top,
                  bool overlapsMatter) {
    std::vector<Placed> siblings;
    for (const sr::Transform* child : parent.Children()) {
      const SceneObject& object = child->GetObject();
      const RectTransform* rect = object.GetComponent<RectTransform>();
      if (!object.ActiveInHierarchy() || rect == nullptr) continue;
      const bool moving = IsMovingHint(object.Name());
      CheckBelow(*child, topLevel, false,
                 overlapsMatter && !moving && !IsDrawnFromParts(object.Name()));
      if (FillsItsParent(*rect)) continue;
      const Placed placed = Measure(*rect);
      if (Empty(placed)) continue;
      ExpectInsideTheView(placed);
      if (!overlapsMatter || moving) continue;
      for (const Placed& other : siblings)
        EXPECT_FALSE(Overlap(placed, other)) << placed << " overlaps " << other << Shape();
      siblings.push_back(placed);
      if (top) topLevel.push_back(placed);
    }
  }

  // The tutorial's pointing hands are drawn from overlapping parts and glide over the captions.
  static bool IsMovingHint(const std::string& name) {
    return name == "Hand1" || name == "Hand2" || name == "Hand3";
  }

  // A locked level's lock is drawn from overlapping parts; to its siblings it is one shape.
  static bool IsDrawnFromParts(const std::string& name) { return name == "Lock"; }

  void ExpectInsideTheView(const Placed& p) {
    const Vec2 view(static_cast<float>(sr::Screen::width), static_cast<float>(sr::Screen::height));
    // The safe margin at the layout's own scale: 48 px of the 1080x1920 reference.
    const float margin = 48.0f * std::min(view.x / 1080.0f, view.y / 1920.0f);
    EXPECT_GE(p.low.x, margin) << p << Shape();
    EXPECT_GE(p.low.y, margin) << p << Shape();
    EXPECT_LE(p.high.x, view.x - margin) << p << Shape();
    EXPECT_LE(p.high.y, view.y - margin) << p << Shape();
  }

  // Checks every shown canvas; a canvas with a full-screen dim is modal and may cover the rest,
  // the others (the menu and the gold counter, say) must keep apart.
  void CheckScreen(const std::string& what) {
    SCOPED_TRACE(what);
    std::vector<std::vector<Placed>> sideBySide;
    for (const sr::Canvas* canvas : sr::Canvas::Enabled()) {
      if (!canvas->IsRootCanvas()) continue;
      std::vector<Placed> topLevel;
      CheckBelow(canvas->GetTransform(), topLevel, true, true);
      if (!HasDim(canvas->GetTransform())) sideBySide.push_back(topLevel);
    }
    for (size_t a = 0; a < sideBySide.size(); ++a)
      for (size_t b = a + 1; b < sideBySide.size(); ++b)
        for (const Placed& one : sideBySide[a])
          for (const Placed& two : sideBySide[b])
            EXPECT_FALSE(Overlap(one, two)) << one << " overlaps " << two << Shape();
  }

  static bool HasDim(const sr::Transform& canvas) {
    for (const sr::Transform* child : canvas.Children()) {
      const RectTransform* rect = child->GetObject().GetComponent<RectTransform>();
      if (child->GetObject().ActiveInHierarchy() && rect != nullptr && FillsItsParent(*rect))
        return true;
    }
    return false;
  }

  static std::string Shape() {
    return " at " + std::to_string(sr::Screen::width) + "x" + std::to_string(sr::Screen::height);
  }
};

TEST_P(MenuLayoutTest, EveryMenuFitsTheViewWithoutOverlaps) {
  CheckScreen("main menu");
  Click("LevelsButton");
  CheckScreen("level menu");
  Click("BackButton");
  Click("SettingsButton");
  CheckScreen("settings");
  Click("DoneButton");
  Click("ShopButton");
  CheckScreen("shop");
  Click("ShopBackButton");
  Click("StartButton");
  Step(2);
  CheckScreen("in play");
}

TEST_P(MenuLayoutTest, TheTutorialAndBothResultsPanelsFitTheView) {
  sr::StoredSettings::Current().SetInt(GameController::CURRENT_LEVEL_PREF_KEY, 0);
  ASSERT_TRUE(GetScene().LoadSceneNow("MainScene"));
  Step(2);
  Click("StartButton");
  CheckScreen("tutorial");
  for (const bool win : {true, false}) {
    ASSERT_TRUE(GetScene().LoadSceneNow("MainScene"));
    Step(2);
    Click("StartButton");
    GameController::Instance()->SetGameActive();
    Step(2);
    GameController::Instance()->Endgame(win);
    sr::test::EngineTest::Simulate(3.0);  // the panel has sprung open
    CheckScreen(win ? "won" : "lost");
  }
}

INSTANTIATE_TEST_SUITE_P(WindowShapes, MenuLayoutTest,
                         ::testing::Values(WindowShape{540, 960}, WindowShape{1080, 1920},
                                           WindowShape{960, 540}),
                         [](const ::testing::TestParamInfo<WindowShape>& shape) {
                           return std::to_string(shape.param.width) + "x" +
                                  std::to_string(shape.param.height);
                         });

}  // namespace
}  // namespace spellrun
