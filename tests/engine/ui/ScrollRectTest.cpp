// The scroll view: drags with rubber-band ends, the spring back, the glide, the wheel, masked
// hits, and list entries' buttons inside it.

#include "engine/ui/ScrollRect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiMesh.h"
#include "engine/ui/UiTestSupport.h"

namespace sr::test {
namespace {

// A 400×400 viewport in the middle of a 1080×1920 overlay at scale 1 (x 340..740, y 760..1160)
// over a 400×1200 list anchored at its top: 800 units of travel.
class ScrollRectTest : public CanvasTest {
 protected:
  ScrollRectTest()
      : viewport(Element(Layout{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 400}, {0, 0}},
                         nullptr, "viewport")),
        content(Element(Layout{{0, 1}, {1, 1}, {0.5f, 1}, {0, 1200}, {0, 0}},
                        &viewport.GetTransform(), "content")),
        scroll(Add<ScrollRect>(viewport.GetObject())) {
    Use(RenderMode::Overlay, 1.0f);
    Add<Image>(viewport.GetObject());
    Add<RectMask2D>(viewport.GetObject());
    scroll.content = &content;
    Step();
  }
  float Y() const { return content.AnchoredPosition().y; }
  // A press at the viewport's middle, moved by `dy` in steps of `perFrame` pixels a frame.
  void Drag(float dy, float perFrame = 20.0f, bool release = true) {
    Vec2 at = kMiddle;
    PushTouchDown(at);
    Step();
    const int steps = static_cast<int>(std::ceil(std::abs(dy) / perFrame));
    for (int i = 1; i <= steps; ++i) {
      at = kMiddle + Vec2(0.0f, dy * static_cast<float>(i) / static_cast<float>(steps));
      PushTouchMove(at);
      Step();
    }
    if (!release) return;
    PushTouchUp(at);
    Step();
  }
  static constexpr Vec2 kMiddle{540.0f, 960.0f};

  RectTransform& viewport;
  RectTransform& content;
  ScrollRect& scroll;
};

// Content position while the finger still holds it, after a drag that starts at the top. The
// drag starts moving the list once the press has gone UiEventSystem::kDragThreshold, so the
// list trails the finger by the first step of 20 pixels.
TEST_F(ScrollRectTest, HeldDragsFollowTheFingerInsideAndStretchLessPastTheEnds) {
  const auto rubber = [](float over) {
    return (1.0f - 1.0f / (over * 0.55f / 400.0f + 1.0f)) * 400.0f;
  };
  struct Case {
    const char* what;
    float dy;      // finger movement, screen pixels (up is +)
    float startY;  // where the content stood
    float heldY;   // where it is held
  };
  const Case cases[] = {
      {"inside the range it follows", 320.0f, 0.0f, 300.0f},
      {"back down inside", -220.0f, 400.0f, 200.0f},
      {"pulled past the top it stretches", -220.0f, 0.0f, -rubber(200.0f)},
      {"pulled past the bottom it stretches", 520.0f, 400.0f, 800.0f + rubber(100.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    content.SetAnchoredPosition({0.0f, c.startY});
    scroll.inertia = false;
    Step();
    Drag(c.dy, 20.0f, false);
    EXPECT_NEAR(Y(), c.heldY, 0.5f);
    EXPECT_TRUE(scroll.IsDragging());
    PushTouchUp(kMiddle);
    Step();
    EXPECT_FALSE(scroll.IsDragging());
  }
}

TEST_F(ScrollRectTest, LetGoPastAnEndItSpringsBackWithinAboutHalfASecond) {
  scroll.inertia = false;
  Drag(-220.0f);
  ASSERT_LT(Y(), -50.0f);
  EXPECT_GT(scroll.OverscrollOffset().y, 50.0f) << "past the top, it must move up";
  Simulate(0.25);
  EXPECT_LT(Y(), 0.0f) << "not snapped at once";
  EXPECT_GT(Y(), -20.0f);
  Simulate(0.5);
  EXPECT_NEAR(Y(), 0.0f, 1.0e-3f) << "settled at the end";
  EXPECT_FLOAT_EQ(scroll.OverscrollOffset().y, 0.0f);
}

TEST_F(ScrollRectTest, AFlickGlidesOnSlowingByTheDecelerationRateUntilItStops) {
  content.SetSizeDelta({0.0f, 4000.0f});
  Drag(400.0f, 40.0f);  // 40 pixels a frame: 2400 units a second
  const float released = Y();
  const float speed = scroll.Velocity().y;
  EXPECT_GT(speed, 1000.0f);
  Simulate(0.5);
  EXPECT_GT(Y(), released + 100.0f) << "it glides on";
  EXPECT_NEAR(scroll.Velocity().y, speed * std::pow(0.135f, 0.5f), speed * 0.05f);
  Simulate(6.0);
  EXPECT_FLOAT_EQ(scroll.Velocity().y, 0.0f);
  const float stopped = Y();
  // It went about as far as the speed's integral, speed / ln(1 / rate).
  EXPECT_NEAR(stopped - released, speed / std::log(1.0f / 0.135f), 20.0f);
  Step(10);
  EXPECT_FLOAT_EQ(Y(), stopped);
}

TEST_F(ScrollRectTest, TheWheelScrollsBySensitivityWithinTheEnds) {
  PushTouchMove(kMiddle);  // the mouse hovers over the list
  GetInput().PushWheel({0.0f, -2.0f});
  Step();
  EXPECT_FLOAT_EQ(Y(), 120.0f) << "turned towards the user, it shows what lies below";
  GetInput().PushWheel({0.0f, 5.0f});
  Step();
  EXPECT_FLOAT_EQ(Y(), 0.0f) << "never past the top";
  PushTouchMove({100.0f, 100.0f});
  GetInput().PushWheel({0.0f, -2.0f});
  Step();
  EXPECT_FLOAT_EQ(Y(), 0.0f) << "not over the list";
  scroll.SetNormalizedPosition({0.0f, 0.5f});
  EXPECT_FLOAT_EQ(Y(), 400.0f);
  EXPECT_FLOAT_EQ(scroll.NormalizedPosition().y, 0.5f);
}

TEST_F(ScrollRectTest, EntriesOutsideTheViewportAreCutFromDrawingAndHits) {
  // An entry at the list's top half and one below the viewport.
  RectTransform& shown = Element(Layout{{0, 1}, {1, 1}, {0.5f, 1}, {0, 200}, {0, 0}},
                                 &content.GetTransform(), "shown");
  RectTransform& hidden = Element(Layout{{0, 1}, {1, 1}, {0.5f, 1}, {0, 200}, {0, -600}},
                                  &content.GetTransform(), "hidden");
  Add<Image>(shown.GetObject());
  Add<Image>(hidden.GetObject());
  GetRuntime().GetUi().UpdateLayouts();
  // The hidden entry spans y 360..560 on screen, below the viewport's 760.
  EXPECT_NE(GetRuntime().GetUi().Raycast({540.0f, 460.0f}).object, &hidden.GetObject());
  EXPECT_EQ(GetRuntime().GetUi().Raycast({540.0f, 1100.0f}).object, &shown.GetObject());
  UiDrawList list;
  BuildUiDrawList(GetScene(), list);
  // The viewport's own image (unclipped), then the shown entry (clipped); the hidden one is gone.
  EXPECT_EQ(list.indices.size(), 12u);
  ASSERT_EQ(list.batches.size(), 2u);
  EXPECT_FALSE(list.batches[0].clipped);
  ASSERT_TRUE(list.batches[1].clipped);
  EXPECT_EQ(list.batches[1].clip.min, Vec2(340.0f, 760.0f));
  EXPECT_EQ(list.batches[1].clip.max, Vec2(740.0f, 1160.0f));
  // Scrolled down, the hidden entry shows.
  content.SetAnchoredPosition({0.0f, 500.0f});
  GetRuntime().GetUi().UpdateLayouts();
  EXPECT_EQ(GetRuntime().GetUi().Raycast({540.0f, 960.0f}).object, &hidden.GetObject());
}

TEST_F(ScrollRectTest, AButtonInTheListClicksOnATapButADragScrollsWithoutClicking) {
  RectTransform& entry = Element(Layout{{0, 1}, {1, 1}, {0.5f, 1}, {0, 400}, {0, 0}},
                                 &content.GetTransform(), "entry");
  Add<Image>(entry.GetObject());
  Button& button = Add<Button>(entry.GetObject());
  int clicks = 0;
  button.onClick.AddListener([&] { ++clicks; });
  PushTouchDown(kMiddle);
  Step();
  PushTouchMove(kMiddle + Vec2(0.0f, 5.0f));  // a wobble below the threshold
  Step();
  PushTouchUp(kMiddle + Vec2(0.0f, 5.0f));
  Step();
  EXPECT_EQ(clicks, 1);
  EXPECT_FLOAT_EQ(Y(), 0.0f);
  Drag(200.0f);
  EXPECT_EQ(clicks, 1) << "a drag is not a click";
  EXPECT_GT(Y(), 150.0f);
  EXPECT_FALSE(button.IsPressed());
}

TEST_F(ScrollRectTest, ANestedCanvasThatOverridesSortingDrawsAndIsHitByItsOwnOrder) {
  // Another root canvas above ours covers the screen; a nested canvas of ours sorts higher still.
  SceneObject& coverObject = Create("cover canvas");
  Canvas& cover = Add<Canvas>(coverObject);
  Add<RectTransform>(coverObject);
  cover.sortOrder = 5;
  RectTransform& coverImage = Element(Layout{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
                                      &coverObject.GetTransform(), "cover");
  Add<Image>(coverImage.GetObject());
  RectTransform& popup = Element(
      Layout{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0}}, nullptr, "popup");
  Canvas& nested = Add<Canvas>(popup.GetObject());
  Add<Image>(popup.GetObject());
  GetRuntime().GetUi().UpdateLayouts();
  EXPECT_EQ(GetRuntime().GetUi().Raycast(kMiddle).object, &coverImage.GetObject());
  nested.overrideSorting = true;
  nested.sortOrder = 9;
  EXPECT_EQ(GetRuntime().GetUi().Raycast(kMiddle).object, &popup.GetObject());
  UiDrawList list;
  BuildUiDrawList(GetScene(), list);
  EXPECT_EQ(list.canvases, (std::vector<Canvas*>{&canvas, &cover, &nested}));
  nested.sortOrder = 1;
  EXPECT_EQ(GetRuntime().GetUi().Raycast(kMiddle).object, &coverImage.GetObject());
}

}  // namespace
}  // namespace sr::test
