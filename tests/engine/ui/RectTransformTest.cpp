/*
 * Checks where laid-out rectangles land on the screen, how screen points convert back to local
 * ones, and how a canvas picks its scale factor. The layout tests build elements below the
 * fixture's canvas, choose a render mode and scale through Use, and compare the projected world
 * corners with pixel positions worked out by hand. Others change the screen, the parent or the
 * active state between layout passes and check that the elements follow. Screen's size is shared
 * static state, so tests that change it put it back with Screen::Reset.
 */
#include "engine/ui/RectTransform.h"

#include <array>
#include <cmath>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/ui/UiTestSupport.h"

namespace sr::test {
namespace {

constexpr RenderMode kModes[] = {RenderMode::Overlay, RenderMode::CameraSpace};
constexpr float kScales[] = {1.0f, 0.5f, 2.0f};
constexpr float kPixelTolerance = 0.05f;

void ExpectNear(Vec2 actual, Vec2 expected, float tolerance, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

using RectTransformTest = CanvasTest;

TEST_F(RectTransformTest, RootCanvasCoversTheScreenAtEveryScale) {
  for (RenderMode mode : kModes) {
    for (float scale : kScales) {
      SCOPED_TRACE(std::string(ModeName(mode)) + " scale " + std::to_string(scale));
      Use(mode, scale);
      // The size is in canvas units and shrinks as the scale grows: 2160x3840 units at 0.5,
      // 540x960 at 2. The corners below stay on the same pixels throughout.
      ExpectNear(root.Size(), Vec2(1080.0f, 1920.0f) / scale, 1e-3f, "size in canvas units");
      const auto corners = root.GetWorldCorners();
      ExpectNear(ToScreen(corners[0]), {0, 0}, kPixelTolerance, "bottom-left");
      ExpectNear(ToScreen(corners[1]), {0, 1920}, kPixelTolerance, "top-left");
      ExpectNear(ToScreen(corners[2]), {1080, 1920}, kPixelTolerance, "top-right");
      ExpectNear(ToScreen(corners[3]), {1080, 0}, kPixelTolerance, "bottom-right");
    }
  }
}

// Where an element's corners land: a fraction of the screen plus an offset in canvas units,
// which the scale factor turns into pixels.
struct Corner {
  Vec2 screenFraction;
  Vec2 units;
};

// `layout` lists anchor min, anchor max, pivot, size delta and anchored position; `min` and `max`
// are the bottom-left and top-right corners that it should give.
struct LayoutCase {
  const char* what;
  Layout layout;
  Corner min, max;
};

// The unit offsets follow from min = position - pivot * sizeDelta and max = position + (1 - pivot)
// * sizeDelta. In the off-centre case x gives 30 - 0.25 * 200 = -20 and 30 + 0.75 * 200 = 180.
// With stretched anchors a delta of -40 around a middle pivot leaves a margin of 20 on either
// side.
const LayoutCase kLayouts[] = {
    {"anchored bottom-left",
     {{0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20}},
     {{0, 0}, {10, 20}},
     {{0, 0}, {110, 70}}},
    {"anchored top-right",
     {{1, 1}, {1, 1}, {1, 1}, {100, 50}, {-10, -20}},
     {{1, 1}, {-110, -70}},
     {{1, 1}, {-10, -20}}},
    {"stretched with margins",
     {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -60}, {0, 0}},
     {{0, 0}, {20, 30}},
     {{1, 1}, {-20, -30}}},
    {"centred, off-centre pivot",
     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.25f, 0.75f}, {200, 100}, {30, -40}},
     {{0.5f, 0.5f}, {-20, -115}},
     {{0.5f, 0.5f}, {180, -15}}},
    {"stretched across, pivot at the bottom",
     {{0, 0.5f}, {1, 0.5f}, {0.5f, 0}, {-100, 80}, {0, 10}},
     {{0, 0.5f}, {50, 10}},
     {{1, 0.5f}, {-50, 90}}},
    // The reference point lies between the anchors where the pivot says: (0.2, 0.3) here.
    {"partial anchors, top-left pivot",
     {{0.2f, 0.1f}, {0.6f, 0.3f}, {0, 1}, {10, -20}, {5, 5}},
     {{0.2f, 0.1f}, {5, 25}},
     {{0.6f, 0.3f}, {15, 5}}},
};

TEST_F(RectTransformTest, LayoutsLandOnTheScreenAtEveryScaleAndMode) {
  for (const LayoutCase& c : kLayouts) {
    // One element lives through all modes and scales of its case, so a canvas change has to update
    // an existing rect as well as a new one.
    RectTransform& rect = Element(c.layout);
    for (RenderMode mode : kModes) {
      for (float scale : kScales) {
        SCOPED_TRACE(std::string(c.what) + ", " + ModeName(mode) + ", scale " +
                     std::to_string(scale));
        Use(mode, scale);
        const Vec2 screen(1080, 1920);
        // Fractions are of the pixel screen while units are scaled: the bottom-left case at scale
        // 2 spans (20, 40) to (220, 140), and dividing by the scale gives back its 100x50 units.
        const Vec2 min = c.min.screenFraction * screen + c.min.units * scale;
        const Vec2 max = c.max.screenFraction * screen + c.max.units * scale;
        ExpectNear(rect.Size(), (max - min) / scale, 1e-3f, "size");
        const auto corners = rect.GetWorldCorners();
        ExpectNear(ToScreen(corners[0]), min, kPixelTolerance, "bottom-left");
        ExpectNear(ToScreen(corners[1]), {min.x, max.y}, kPixelTolerance, "top-left");
        ExpectNear(ToScreen(corners[2]), max, kPixelTolerance, "top-right");
        ExpectNear(ToScreen(corners[3]), {max.x, min.y}, kPixelTolerance, "bottom-right");

        // A far-off start value exposes a conversion that reports success without writing its
        // result.
        Vec2 local(-1e9f);
        ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(
            rect, (min + max) * 0.5f, Cam(), local));
        ExpectNear(local, rect.Rect().Center(), 1e-2f, "screen centre -> local centre");
        // A local point is measured from the pivot, so the bottom-left corner converts to minus
        // the pivot times the size, which is Rect().min.
        ASSERT_TRUE(
            RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, min, Cam(), local));
        ExpectNear(local, rect.Rect().min, 1e-2f, "screen corner -> local corner");

        const Vec2 inside[] = {min + Vec2(0.5f), max - Vec2(0.5f)};
        for (Vec2 p : inside) {
          EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rect, p, Cam()));
        }
        // Each point leaves the rectangle across one edge while its other coordinate stays within,
        // so a failure tells which edge is wrong.
        const Vec2 outside[] = {{min.x - 0.5f, min.y + 1},
                                {max.x + 0.5f, min.y + 1},
                                {min.x + 1, min.y - 0.5f},
                                {min.x + 1, max.y + 0.5f}};
        for (Vec2 p : outside) {
          EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rect, p, Cam()))
              << p.x << ", " << p.y;
        }
      }
    }
    GetScene().DestroyImmediate(rect.GetObject());
  }
}

TEST_F(RectTransformTest, ChildrenFollowTheirParentsLayoutAndTheScreen) {
  Use(RenderMode::Overlay, 1.0f);
  RectTransform& panel = Element({{0, 0}, {1, 1}, {0.5f, 0.5f}, {-100, -100}, {0, 0}});
  // A 20x20 badge in the panel's top-right corner.
  RectTransform& badge =
      Element({{1, 1}, {1, 1}, {1, 1}, {20, 20}, {0, 0}}, &panel.GetTransform(), "badge");
  // The panel is 980x1820 around the screen's centre, so its right edge is at 540 + 490 = 1030 and
  // its top at 960 + 910 = 1870.
  ExpectNear(ToScreen(badge.GetWorldCorners()[2]), {1030, 1870}, kPixelTolerance, "at first");

  panel.SetSizeDelta({-300, -100});
  ExpectNear(ToScreen(badge.GetWorldCorners()[2]), {930, 1870}, kPixelTolerance,
             "after the panel shrank");
  // With the pivot at its lower-left corner the reference point between the stretched anchors
  // moves to the canvas's corner too.
  panel.SetPivot({0, 0});
  ExpectNear(ToScreen(badge.GetWorldCorners()[2]), {780, 1820}, kPixelTolerance,
             "a pivot moves the panel, and its badge with it");
  panel.SetAnchoredPosition({150, 50});
  ExpectNear(ToScreen(badge.GetWorldCorners()[2]), {930, 1870}, kPixelTolerance,
             "the anchored position moves both back");

  Screen::width = 720;
  Screen::height = 1280;
  // The new size is applied by this pass: the panel becomes 420x1180, and with its offset of (150,
  // 50) the corner is at (570, 1230).
  canvas.UpdateLayout();
  ExpectNear(ToScreen(badge.GetWorldCorners()[2]), {570, 1230}, kPixelTolerance,
             "a new screen size is followed once laid out");
  Screen::Reset();
}

// An inactive panel below the canvas, built as a scene file leaves it: its rects not created
// yet, laid out by the canvas's passes. When it is activated its elements are created top
// first; wherever they end up must be where a full layout of the canvas puts them.
TEST_F(RectTransformTest, AnElementCreatedWithItsPanelSitsWhereAFullLayoutPutsIt) {
  struct Case {
    const char* what;
    void (*change)(RectTransform& panel, RectTransform& row, RectTransform& other);
  };
  const Case cases[] = {
      {"activated as built", [](RectTransform&, RectTransform&, RectTransform&) {}},
      {"panel resized while inactive",
       [](RectTransform& panel, RectTransform&, RectTransform&) {
         panel.SetSizeDelta({-500, -900});
       }},
      {"panel pivot and anchors changed while inactive",
       [](RectTransform& panel, RectTransform&, RectTransform&) {
         panel.SetPivot({0, 1});
         panel.SetAnchorMax({0.5f, 1});
       }},
      {"row moved under another element",
       [](RectTransform&, RectTransform& row, RectTransform& other) {
         row.GetTransform().SetParent(&other.GetTransform(), false);
       }},
      {"panel moved under another element",
       [](RectTransform& panel, RectTransform&, RectTransform& other) {
         panel.GetTransform().SetParent(&other.GetTransform(), false);
       }},
      {"row's transform moved by hand",
       [](RectTransform&, RectTransform& row, RectTransform&) {
         row.GetTransform().SetLocalPosition({333, -444, 0});
       }},
  };
  Use(RenderMode::Overlay, 1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Another element of another size and place, laid out and live.
    RectTransform& other = Element({{0, 0}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {15, 25}});
    SceneObject& panelObject = Create("panel", &canvasObject.GetTransform());
    // Deactivated before any component is added, so that the rects are not created until
    // SetActive(true) below.
    panelObject.SetActive(false);
    RectTransform& panel = Add<RectTransform>(panelObject);
    panel.SetAnchorMin({0, 0});
    panel.SetAnchorMax({1, 1});
    panel.SetSizeDelta({-100, -300});
    RectTransform& row = Add<RectTransform>(Create("row", &panelObject.GetTransform()));
    row.SetAnchorMin({0, 1});
    row.SetAnchorMax({1, 1});
    row.SetPivot({0.5f, 1});
    row.SetSizeDelta({-40, 120});
    row.SetAnchoredPosition({0, -30});
    RectTransform& badge = Add<RectTransform>(Create("badge", &row.GetTransform()));
    badge.SetAnchorMin({1, 0});
    badge.SetAnchorMax({1, 0});
    badge.SetPivot({1, 0});
    badge.SetSizeDelta({50, 50});
    canvas.UpdateLayout();  // the UI event stage's pass
    // The change comes after the canvas's pass and before activation, so in all but the first case
    // that pass no longer describes the elements when they are created.
    c.change(panel, row, other);
    panelObject.SetActive(true);

    const RectTransform* elements[] = {&panel, &row, &badge};
    std::vector<std::array<Vec3, 4>> created;
    for (const RectTransform* rect : elements)
      created.push_back(rect->GetWorldCorners());
    // This full pass provides the reference. The corners copied just before it show what
    // activation alone achieved, and the pass may not move them by more than the tolerance.
    canvas.UpdateLayout();
    for (size_t i = 0; i < created.size(); ++i) {
      const auto corners = elements[i]->GetWorldCorners();
      for (size_t k = 0; k < corners.size(); ++k) {
        ExpectNear(ToScreen(created[i][k]), ToScreen(corners[k]), kPixelTolerance,
                   elements[i]->GetObject().Name().c_str());
      }
    }
    // In one case the panel has become a child of the other element, so it goes first while its
    // reference still holds.
    GetScene().DestroyImmediate(panelObject);
    GetScene().DestroyImmediate(other.GetObject());
  }
}

// A canvas laid out while inactive and first activated after the screen changed, with its two
// components in either order: the first of them to be created lays it out at the new size.
TEST_F(RectTransformTest, ACanvasFirstActivatedAfterAResizeIsLaidOutAtTheNewSize) {
  Use(RenderMode::Overlay, 1.0f);
  for (bool canvasFirst : {true, false}) {
    SCOPED_TRACE(canvasFirst ? "canvas first" : "rect first");
    SceneObject& object = Create("late canvas");
    object.SetActive(false);
    Canvas* late = nullptr;
    if (canvasFirst) late = &Add<Canvas>(object);
    Add<RectTransform>(object);
    if (!canvasFirst) late = &Add<Canvas>(object);
    late->SetScaleFactor(1.0f);  // lays it out, at 1080x1920
    RectTransform& badge = Add<RectTransform>(Create("badge", &object.GetTransform()));
    badge.SetAnchorMin({1, 1});
    badge.SetAnchorMax({1, 1});
    badge.SetPivot({1, 1});
    badge.SetSizeDelta({20, 20});
    // No UpdateLayout call follows the new size, so activation itself has to replace the 1080x1920
    // layout made above. At scale 1 the badge's top-right corner then sits at (720, 1280).
    Screen::width = 720;
    Screen::height = 1280;
    object.SetActive(true);
    ExpectNear(ToScreen(badge.GetWorldCorners()[2]), {720, 1280}, kPixelTolerance,
               "the badge in the new screen's top-right corner");
    Screen::Reset();
    GetScene().DestroyImmediate(object);
  }
}

TEST_F(RectTransformTest, ScaleFactorFollowsTheScreenAgainstTheReference) {
  // The expected values are (width / 1080)^(1 - match) * (height / 1920)^match: doubled width
  // alone gives 2 at match 0, 1 at match 1 and sqrt(2) halfway. A screen without width falls back
  // to 1.
  struct Case {
    int width, height;
    float match;
    float expected;
  } cases[] = {
      {1080, 1920, 0.0f, 1.0f},
      {540, 960, 0.0f, 0.5f},
      {2160, 3840, 1.0f, 2.0f},
      {2160, 1920, 0.0f, 2.0f},
      {2160, 1920, 1.0f, 1.0f},
      {2160, 1920, 0.5f, std::sqrt(2.0f)},
      {1080, 3840, 0.25f, std::pow(2.0f, 0.25f)},
      {0, 1920, 0.0f, 1.0f},
  };
  canvas.scaleMode = ScaleMode::ScaleWithScreenSize;
  for (const Case& c : cases) {
    Screen::width = c.width;
    Screen::height = c.height;
    canvas.matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas.ScaleFactor(), c.expected, 1e-5f)
        << c.width << "x" << c.height << " match " << c.match;
  }
  // Expand takes the smaller ratio whatever the blend says, so a landscape window keeps the
  // portrait reference's full height and a narrow portrait one its full width.
  canvas.screenMatchMode = ScreenMatchMode::Expand;
  // A 960x540 window has ratios 0.889 and 0.28125 and takes the second; 1080x2400 has 1 and 1.25
  // and stays at 1.
  const Case expandCases[] = {
      {1080, 1920, 0.0f, 1.0f}, {960, 540, 0.0f, 0.28125f}, {540, 960, 1.0f, 0.5f},
      {1080, 2400, 1.0f, 1.0f}, {2160, 1920, 0.5f, 1.0f},   {0, 1920, 0.0f, 1.0f},
  };
  for (const Case& c : expandCases) {
    Screen::width = c.width;
    Screen::height = c.height;
    canvas.matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas.ScaleFactor(), c.expected, 1e-5f) << "expand " << c.width << "x" << c.height;
  }
  // The last case left a width of 0, which gives 1 on its own; the real size has to be back for
  // the next check to test the empty reference.
  Screen::Reset();
  canvas.referenceResolution = {0, 0};
  EXPECT_EQ(canvas.ScaleFactor(), 1.0f) << "an empty reference falls back to 1";
}

TEST_F(RectTransformTest, SetScaleFactorRefusesNonPositiveValues) {
  Use(RenderMode::Overlay, 2.0f);
  canvas.SetScaleFactor(0.0f);
  canvas.SetScaleFactor(-1.0f);
  EXPECT_EQ(canvas.ScaleFactor(), 2.0f);
  EXPECT_EQ(Log().Count(LogLevel::Warning), 2u);
}

TEST_F(RectTransformTest, ConversionsFailForPlanesTheRayCannotMeet) {
  Use(RenderMode::CameraSpace, 1.0f);
  RectTransform& rect = Element({});
  // Turned edge-on to the camera: every ray runs along its plane.
  rect.GetTransform().SetLocalEulerAngles({0, 90, 0});
  // A recognisable value, so that the check below can tell whether a failed conversion wrote to
  // its output.
  Vec2 local(7.0f);
  EXPECT_FALSE(
      RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, {540, 960}, Cam(), local));
  EXPECT_EQ(local, Vec2(7.0f)) << "left untouched";

  // A canvas plane behind the camera is out of view.
  rect.GetTransform().SetLocalEulerAngles({0, 0, 0});
  canvas.planeDistance = -10.0f;
  // Lays the canvas out at the new distance. The rect faces the camera again, so a refusal now
  // comes from where the plane lies and not from its angle.
  canvas.UpdateLayout();
  EXPECT_FALSE(
      RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, {540, 960}, Cam(), local));
}

// The joystick's conversion: a screen point becomes the anchored position that puts the centre
// of its background (a child of the touch area) under that point.
Vec2 ScreenPointToAnchoredPosition(const RectTransform& area, const RectTransform& background,
                                   Vec2 screen, const Camera* camera) {
  Vec2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, screen, camera, local)) {
    return Vec2(0.0f);
  }
  // The local point is measured from the area's pivot. Adding pivot * size measures it from the
  // lower-left corner, and subtracting anchor * size from the background's anchor. For a 1080x960
  // area with a middle pivot, touch (300, 400) is local (-240, -80); with anchor (1, 1) the result
  // is (-780, -560), and (1080, 960) plus that is the touch again. It suits a background whose
  // anchors coincide and whose pivot is its middle.
  return local - background.AnchorMax() * area.Size() + area.Pivot() * area.Size();
}

TEST_F(RectTransformTest, JoystickBackgroundCentresUnderTheTouch) {
  const Vec2 pivots[] = {{0.5f, 0.5f}, {0, 0}, {1, 0.25f}};
  const Vec2 anchors[] = {{0, 0}, {0.5f, 0.5f}, {1, 1}};
  const Vec2 touches[] = {{300, 400}, {1000, 100}};
  for (RenderMode mode : kModes) {
    for (float scale : kScales) {
      for (Vec2 pivot : pivots) {
        for (Vec2 anchor : anchors) {
          // The touch area covers the lower half of the screen.
          RectTransform& area = Element({{0, 0}, {1, 0.5f}, pivot, {0, 0}, {0, 0}});
          RectTransform& background =
              Element({anchor, anchor, {0.5f, 0.5f}, {300, 300}, {0, 0}}, &area.GetTransform());
          Use(mode, scale);
          // Both touches use the same background: its current position does not enter the
          // conversion, so the second result does not build on the first.
          for (Vec2 touch : touches) {
            SCOPED_TRACE(std::string(ModeName(mode)) + " scale " + std::to_string(scale) +
                         " pivot " + std::to_string(pivot.x) + "," + std::to_string(pivot.y) +
                         " anchor " + std::to_string(anchor.x));
            background.SetAnchoredPosition(
                ScreenPointToAnchoredPosition(area, background, touch, Cam()));
            ExpectNear(ToScreen(background.GetTransform().Position()), touch, kPixelTolerance,
                       "centre under the touch");
            const auto corners = background.GetWorldCorners();
            EXPECT_NEAR(ToScreen(corners[3]).x - ToScreen(corners[0]).x, 300 * scale,
                        kPixelTolerance)
                << "the background's width on screen is its size times the scale factor";
          }
          GetScene().DestroyImmediate(area.GetObject());
        }
      }
    }
  }
}

}  // namespace
}  // namespace sr::test
