/*
 * Drives the on-screen joysticks with simulated touches and checks the input, handle position,
 * background position and visibility that result. LoadRig builds a scene from JSON and steps once
 * so that the joysticks' start has run; Down, Move and Up then each queue one touch event and
 * step, so the assertions after them see its effect. Movement takes the touches, and Cast gets
 * events only when a test makes it the target of Movement. Most expectations follow from where the
 * background's centre is when a drag arrives, which depends on whether the joystick is hidden at
 * that moment. The last test runs the same checks on the shipped canvas template instead of the
 * rig.
 */
#include "player/FloatingJoystick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteSet.h"
#include "engine/ui/UiEventSystem.h"
#include "player/Joystick.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

using sr::Vec2;

constexpr float kTolerance = 1e-4f;
// Full deflection is a third of the background's width, 300 / 3 = 100 canvas units. Touch
// positions are in pixels, so a test with another canvas scale has to multiply by it: at scale 2,
// full deflection is 200 pixels.
constexpr float kRadius = 100.0f;  // the rig's backgrounds are 300 canvas units wide
// One test compares whole log lines with this text, so it has to match the logged message exactly.
constexpr const char* kNoCanvasLine = "The Joystick is not placed inside a canvas";

/// How the rig's movement joystick is set up.
struct RigOptions {
  float scale = 1.0f;                     ///< the canvas's pixels per canvas unit
  std::string kind = "FloatingJoystick";  ///< the movement joystick's type
  // The text is pasted directly in front of the "background" field, so anything but an empty
  // string must end in a comma or the JSON breaks.
  std::string fields;                     ///< extra fields of the movement joystick, "key": value,
};

void ExpectVec(Vec2 actual, Vec2 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance) << what << " x";
  EXPECT_NEAR(actual.y, expected.y, kTolerance) << what << " y";
}

// Sine gives x and cosine gives y because the angle starts at straight up and grows clockwise: 0
// degrees is (0, 1), 90 degrees is (1, 0) and -90 degrees is (-1, 0), each times the length.
Vec2 AtDegreesFromUp(float degrees, float length) {
  const float radians = degrees / 57.29578f;
  return Vec2(std::sin(radians), std::cos(radians)) * length;
}

/// An overlay canvas holding two full-screen joysticks like the game's: "Cast" first, below,
/// without a touch area, and "Movement" on top with one. Each has a 300-unit background placed
/// at (200, 300) canvas units and a 100-unit handle, both laid out off-centre in the data so
/// that only the joystick's start can centre them.
class FloatingJoystickTest : public sr::test::EngineTest {
 protected:
  // Takes up three object ids: `id` for the joystick, `id` + 1 for its background and `id` + 2 for
  // its handle. The joystick's fields refer to the other two by these numbers, so ids passed in
  // must lie at least three apart. The rig uses 10 to 12 and 20 to 22, with 1 for the canvas.
  static std::string JoystickJson(int id, const std::string& name, const std::string& kind,
                                  const std::string& fields, bool touchArea) {
    const std::string back = std::to_string(id + 1);
    const std::string knob = std::to_string(id + 2);
    return R"({"id": )" + std::to_string(id) + R"(, "name": ")" + name + R"(", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
          "sizeDelta": [0, 0]}},)" +
           std::string(touchArea ? R"({"type": "RaycastTarget"},)" : "") + R"(
        {"type": ")" +
           kind + R"(", "fields": {)" + fields + R"("background": )" + back + R"(, "handle": )" +
           knob +
           R"(}}],
      "children": [{"id": )" +
           back + R"(, "name": ")" + name + R"(Background", "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
            "pivot": [0, 0], "sizeDelta": [300, 300], "anchoredPosition": [200, 300]}}],
        "children": [{"id": )" +
           knob + R"(, "name": ")" + name + R"(Handle", "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
            "pivot": [0, 1], "sizeDelta": [100, 100], "anchoredPosition": [40, -30]}}]}]}]})";
  }

  // The order of the children matters: Cast is written first and Movement second, which puts
  // Movement on top. Only Movement's type and fields come from the options; Cast is a plain
  // FloatingJoystick in each rig, so its settings stay at their defaults.
  void LoadRig(const RigOptions& o = {}) {
    const std::string json = R"({"objects": [{"id": 1, "name": "Canvas", "components": [
        {"type": "Canvas", "fields": {"scaleMode": 0, "scaleFactor": )" +
                             std::to_string(o.scale) + R"(}}, {"type": "RectTransform"}],
      "children": [)" + JoystickJson(20, "Cast", "FloatingJoystick", "", false) +
                             ", " + JoystickJson(10, "Movement", o.kind, o.fields, true) + "]}]}";
    // A failed load prints the first log line as the reason. The check for an empty log comes
    // first because an empty list has no front element to read.
    ASSERT_TRUE(LoadSceneJson(json)) << (Log().Lines().empty() ? "" : Log().Lines().front().text);
    Step();  // runs the joysticks' start
  }

  // Looks the component up by its base type, so it works for both kinds of movement joystick.
  // FloatingMovement() dereferences a lookup of the derived type and may be used only when the rig
  // was loaded with a FloatingJoystick.
  Joystick& Movement() { return *GetScene().Find("Movement")->GetComponent<Joystick>(); }
  FloatingJoystick& FloatingMovement() {
    return *GetScene().Find("Movement")->GetComponent<FloatingJoystick>();
  }
  FloatingJoystick& Cast() { return *GetScene().Find("Cast")->GetComponent<FloatingJoystick>(); }

  /// The character's wiring: the movement joystick forwards to the hidden cast joystick.
  void WireLikeTheCharacter() {
    // Hiding Cast as well as targeting it matters to the tests: a hidden joystick re-centres under
    // the finger after each drag, so Cast is already in the right place when it is later shown.
    FloatingMovement().sendEventJoystick = &Cast();
    Cast().SetIsHidden(true);
  }

  /// The background's centre on screen (an overlay's world units are pixels).
  static Vec2 Centre(const Joystick& joystick) {
    const sr::Vec3 world = joystick.background->GetTransform().Position();
    return {world.x, world.y};
  }
  // Reads the background's own active flag. The joystick object itself stays active while its
  // background is hidden, so it can go on receiving events.
  static bool Shown(const Joystick& joystick) {
    return joystick.background->GetObject().ActiveSelf();
  }
  // Reads the public axes, so snapX, snapY and axisOptions have already had their effect on the
  // result. It equals the plain finger offset only when those settings are at their defaults and
  // the dead zone does not apply.
  static Vec2 Input(const Joystick& joystick) {
    return {joystick.Horizontal(), joystick.Vertical()};
  }
  static Vec2 HandleAt(const Joystick& joystick) { return joystick.handle->AnchoredPosition(); }

  // The step after the push is what delivers the event. Without it, the checks that follow would
  // still see the joystick as it was before the touch.
  void Down(Vec2 screen) {
    PushTouchDown(screen);
    Step();
  }
  void Move(Vec2 screen) {
    PushTouchMove(screen);
    Step();
  }
  void Up(Vec2 screen) {
    PushTouchUp(screen);
    Step();
  }
};

// --- Start ---------------------------------------------------------------------------------

TEST_F(FloatingJoystickTest, StartCentresTheHandleMakesSettingsNonNegativeAndHidesTheBackground) {
  LoadRig({1.0f, "FloatingJoystick", R"("handleRange": -2, "deadZone": -0.3,)"});
  Joystick& joystick = Movement();
  EXPECT_FLOAT_EQ(joystick.HandleRange(), 2.0f);
  EXPECT_FLOAT_EQ(joystick.DeadZone(), 0.3f);
  // The rig's data gives the background a corner pivot, and the handle stretched anchors, a corner
  // pivot and an offset of (40, -30). None of the values expected here is the loaded one, so each
  // shows that start wrote it.
  ExpectVec(joystick.background->Pivot(), Vec2(0.5f), "background pivot");
  ExpectVec(joystick.handle->AnchorMin(), Vec2(0.5f), "handle anchorMin");
  ExpectVec(joystick.handle->AnchorMax(), Vec2(0.5f), "handle anchorMax");
  ExpectVec(joystick.handle->Pivot(), Vec2(0.5f), "handle pivot");
  ExpectVec(HandleAt(joystick), Vec2(0.0f), "handle position");
  EXPECT_FALSE(Shown(joystick));
  EXPECT_FALSE(Shown(Cast()));
  EXPECT_FALSE(Log().Contains(kNoCanvasLine));
}

TEST_F(FloatingJoystickTest, AJoystickOutsideACanvasLogsOnceAndWorksAsAnOverlayAtScaleOne) {
  sr::SceneObject& loose = Create("Loose");
  Add<sr::RectTransform>(loose);
  sr::SceneObject& back = Create("LooseBackground", &loose.GetTransform());
  sr::RectTransform& backRect = Add<sr::RectTransform>(back);
  backRect.SetSizeDelta({300, 300});
  FloatingJoystick& joystick = Add<FloatingJoystick>(loose);
  // Has to be set before the first step, because start runs there and works on the background. The
  // test assigns no handle, so the press, the drag and the release below must also work without
  // one.
  joystick.background = &backRect;
  // Three steps rather than one, so that a message repeated each frame would be counted three
  // times and fail the check for a single line.
  Step(3);
  size_t lines = 0;
  for (const auto& line : Log().Lines()) {
    if (line.text == kNoCanvasLine) {
      EXPECT_EQ(line.level, sr::LogLevel::Error);
      ++lines;
    }
  }
  EXPECT_EQ(lines, 1u);

  sr::PointerEvent event;
  // There is no canvas to find the joystick through, so the test builds the events itself and
  // calls the pointer methods directly. At scale one, pixels equal canvas units: the drag of 50
  // pixels gives 50 / 100 = 0.5.
  event.position = {30, 40};
  joystick.OnPointerDown(event);
  ExpectVec(Centre(joystick), {30, 40}, "background under the finger");
  event.position = {30 + 0.5f * kRadius, 40};
  joystick.OnDrag(event);
  ExpectVec(Input(joystick), {0.5f, 0.0f}, "input");
  joystick.OnPointerUp(event);
  ExpectVec(Input(joystick), Vec2(0.0f), "input after the up");
}

// --- Input --------------------------------------------------------------------------------

TEST_F(FloatingJoystickTest, InputIsTheOffsetInThirdsOfTheBackgroundClampedToTheUnitCircle) {
  struct Case {
    Vec2 offset;  // finger offset from the centre, in radii
    Vec2 input;
  };
  // Offsets inside the unit circle pass through unchanged, while longer ones keep their direction
  // and get length 1. For example (3, -4) has length 5 and becomes (0.6, -0.8), whereas (-0.3,
  // 0.4) has length 0.5 and stays as it is.
  const Case cases[] = {{{1, 0}, {1, 0}},         {{2, 0}, {1, 0}},
                        {{0.5f, 0}, {0.5f, 0}},   {{-0.3f, 0.4f}, {-0.3f, 0.4f}},
                        {{3, -4}, {0.6f, -0.8f}}, {{0, -0.7f}, {0, -0.7f}}};
  for (const char* kind : {"FloatingJoystick", "Joystick"}) {
    for (float scale : {1.0f, 2.0f}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kind) + " scale " + std::to_string(scale) + " offset " +
                     std::to_string(c.offset.x) + "," + std::to_string(c.offset.y));
        StartRun();
        LoadRig({scale, kind, R"("handleRange": 0.5,)"});
        Joystick& joystick = Movement();
        // A fixed joystick is touched on its centre; a floating one anywhere.
        const Vec2 press =
            std::string(kind) == "Joystick" ? Vec2(200, 300) * scale : Vec2(500, 800);
        Down(press);
        // For the fixed joystick this depends on start moving the pivot from the corner to the
        // middle. The anchored position stays (200, 300), so that point becomes the centre, at
        // (400, 600) pixels when the scale is 2.
        ExpectVec(Centre(joystick), press, "centre");
        ExpectVec(Input(joystick), Vec2(0.0f), "input at the touch-down");
        // The canvas scale turns radii into pixels: an offset of 0.5 is a move of 50 pixels at
        // scale 1 and of 100 at scale 2, and both must give the same input.
        Move(press + c.offset * kRadius * scale);
        ExpectVec(Input(joystick), c.input, "input");
        ExpectVec(joystick.Direction(), c.input, "direction");
        // The handle's position is in canvas units, so the scale does not appear here. The handle
        // range of 0.5 halves its travel: input (0.6, -0.8) puts it at (30, -40).
        ExpectVec(HandleAt(joystick), c.input * kRadius * 0.5f, "handle");
        Up(press);
        ExpectVec(Input(joystick), Vec2(0.0f), "input after the up");
        ExpectVec(HandleAt(joystick), Vec2(0.0f), "handle after the up");
      }
    }
  }
}

TEST_F(FloatingJoystickTest, DeadZoneGivesZeroInputAtOrBelowItAndKeepsLargerInputUnscaled) {
  struct Case {
    float offset;  // rightwards, radii
    float horizontal;
    float raw;
  };
  LoadRig({1.0f, "FloatingJoystick", R"("deadZone": 0.2,)"});
  Joystick& joystick = Movement();
  // With a dead zone of 0.2, an offset of 0.19 reads 0 while 0.25 reads the full 0.25. Input just
  // outside the zone therefore starts with a jump and is not stretched to begin at 0.
  for (const Case& c :
       {Case{0.15f, 0, 0}, Case{0.19f, 0, 0}, Case{0.25f, 0.25f, 1}, Case{-0.6f, -0.6f, -1}}) {
    SCOPED_TRACE(c.offset);
    const Vec2 press(500, 800);
    Down(press);
    Move(press + Vec2(c.offset * kRadius, 0));
    EXPECT_NEAR(joystick.Horizontal(), c.horizontal, kTolerance);
    EXPECT_EQ(joystick.HorizontalRaw(), c.raw);
    // The handle is placed from the input after the dead zone, so at an offset of 0.15 it stays in
    // the centre although the finger has moved 15 units.
    ExpectVec(HandleAt(joystick), Vec2(c.horizontal * kRadius, 0), "handle");
    Up(press);
  }
}

TEST_F(FloatingJoystickTest, RawAxesSnapByTheAngleFromStraightUp) {
  struct Case {
    float degrees;  // clockwise from straight up
    float length;   // radii
    float horizontalRaw, verticalRaw;
  };
  // Read as bands around the vertical: the horizontal axis is still 0 at 20 degrees and 1 at 30,
  // and the vertical one drops to 0 between 60 and 70 degrees and turns to -1 between 110 and 115.
  // The rows of length 0.5 show that the angle alone decides, since they snap to full values as
  // well.
  const Case cases[] = {
      {0, 1, 0, 1},    {20, 1, 0, 1},     {30, 1, 1, 1},      {60, 0.5f, 1, 1}, {70, 1, 1, 0},
      {90, 1, 1, 0},   {110, 0.5f, 1, 0}, {115, 1, 1, -1},    {150, 1, 1, -1},  {160, 1, 0, -1},
      {180, 1, 0, -1}, {-20, 1, 0, 1},    {-30, 0.5f, -1, 1}, {-90, 1, -1, 0},  {-170, 1, 0, -1},
  };
  LoadRig();
  Joystick& joystick = Movement();
  const Vec2 press(540, 900);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.degrees) + " degrees");
    Down(press);
    Move(press + AtDegreesFromUp(c.degrees, c.length) * kRadius);
    EXPECT_EQ(joystick.HorizontalRaw(), c.horizontalRaw);
    EXPECT_EQ(joystick.VerticalRaw(), c.verticalRaw);
    // Without snapX/snapY the smooth axes are the input itself.
    ExpectVec(Input(joystick), AtDegreesFromUp(c.degrees, c.length), "smooth axes");
    Up(press);
  }
  EXPECT_EQ(joystick.HorizontalRaw(), 0.0f) << "no input snaps to 0";
  EXPECT_EQ(joystick.VerticalRaw(), 0.0f);
}

TEST_F(FloatingJoystickTest, SnapXAndSnapYSnapTheSmoothAxesLikeTheRawOnes) {
  struct Case {
    const char* fields;
    Vec2 axes;  // (Horizontal, Vertical) at 30 degrees right of up, half deflection
  };
  // Works out to (0.25, 0.433): half of sin 30 = 0.5 and half of cos 30 = 0.866. At this angle
  // both raw axes are 1, so a snapped axis is easy to tell from a smooth one.
  const Vec2 smooth = AtDegreesFromUp(30, 0.5f);
  for (const Case& c :
       {Case{R"("snapX": true,)", {1, smooth.y}}, Case{R"("snapY": true,)", {smooth.x, 1}},
        Case{R"("snapX": true, "snapY": true,)", {1, 1}}}) {
    SCOPED_TRACE(c.fields);
    StartRun();
    LoadRig({1.0f, "FloatingJoystick", c.fields});
    const Vec2 press(540, 900);
    Down(press);
    Move(press + smooth * kRadius);
    // The joystick is looked up afresh after each load, since every case builds a new rig and a
    // reference kept from the previous case would point into the old one.
    ExpectVec(Input(Movement()), c.axes, "axes");
    Up(press);
  }
}

TEST_F(FloatingJoystickTest, AxisOptionsZeroTheOtherAxisAndSnapBySignAlone) {
  struct Case {
    const char* fields;
    Vec2 offset;  // radii
    Vec2 axes;
    float horizontalRaw, verticalRaw;
  };
  // 10 degrees off straight up would snap sideways to 0 with both axes; one axis snaps by sign.
  for (const Case& c : {Case{R"("axisOptions": 1,)", {0.16f, 0.9f}, {0.16f, 0}, 1, 0},
                        Case{R"("axisOptions": 2,)", {0.9f, -0.16f}, {0, -0.16f}, 0, -1},
                        Case{R"("axisOptions": 1,)", {-3, 1}, {-1, 0}, -1, 0}}) {
    SCOPED_TRACE(c.fields);
    StartRun();
    LoadRig({1.0f, "FloatingJoystick", c.fields});
    const Vec2 press(540, 900);
    Down(press);
    Move(press + c.offset * kRadius);
    ExpectVec(Input(Movement()), c.axes, "axes");
    EXPECT_EQ(Movement().HorizontalRaw(), c.horizontalRaw);
    EXPECT_EQ(Movement().VerticalRaw(), c.verticalRaw);
  }
}

TEST_F(FloatingJoystickTest, HandleRangeAndDeadZoneStoreTheMagnitudeOfWhatIsWritten) {
  LoadRig();
  Joystick& joystick = Movement();
  for (float value : {-2.0f, 0.5f, 0.0f, -0.0f}) {
    joystick.SetHandleRange(value);
    joystick.SetDeadZone(value);
    EXPECT_EQ(joystick.HandleRange(), std::fabs(value));
    EXPECT_EQ(joystick.DeadZone(), std::fabs(value));
    // The sign bit is tested separately because -0.0f compares equal to 0.0f, so the equality
    // checks above would pass even if the negative zero were stored unchanged.
    EXPECT_FALSE(std::signbit(joystick.HandleRange()));
  }
}

// --- Floating background and hiding --------------------------------------------------------

TEST_F(FloatingJoystickTest, TheBackgroundAppearsUnderTheFingerAndStaysWhileItDrags) {
  LoadRig({2.0f, "FloatingJoystick", ""});
  FloatingJoystick& joystick = FloatingMovement();
  Down({700, 1500});
  EXPECT_TRUE(Shown(joystick));
  ExpectVec(Centre(joystick), {700, 1500}, "centre at the touch-down");
  // 200 pixels at scale 2 are 100 canvas units, exactly full deflection. The centre must stay at
  // the touch-down point, or the drag would no longer be measured from where the finger landed.
  Move({700 + 2 * kRadius, 1500});
  ExpectVec(Centre(joystick), {700, 1500}, "centre while dragging");
  ExpectVec(Input(joystick), {1, 0}, "input");
  Up({700 + 2 * kRadius, 1500});
  EXPECT_FALSE(Shown(joystick));
  Down({100, 200});
  ExpectVec(Centre(joystick), {100, 200}, "centre at the next touch-down");
}

TEST_F(FloatingJoystickTest, AHiddenJoystickMeasuresEachDragFromThePreviousOne) {
  LoadRig();
  FloatingJoystick& joystick = FloatingMovement();
  joystick.SetIsHidden(true);
  const Vec2 press(400, 600);
  Down(press);
  EXPECT_FALSE(Shown(joystick));
  ExpectVec(Centre(joystick), press, "centre at the touch-down");
  // The input is worked out from the old centre first, 50 / 100 = 0.5, and only then does the
  // centre move to the finger. The next drag ends 60 from the touch-down but only 10 from the new
  // centre, so it reads 0.1.
  Move(press + Vec2(50, 0));
  ExpectVec(Input(joystick), {0.5f, 0}, "first drag, from the touch-down");
  ExpectVec(Centre(joystick), press + Vec2(50, 0), "re-centred under the finger");
  Move(press + Vec2(60, 0));
  ExpectVec(Input(joystick), {0.1f, 0}, "second drag shows only the last step");
  ExpectVec(HandleAt(joystick), {0.1f * kRadius, 0}, "handle");
  EXPECT_FALSE(Shown(joystick));
}

// The background is visible only while the joystick is both pressed and not hidden. The steps
// below change one of these conditions at a time and check that neither is enough alone.
TEST_F(FloatingJoystickTest, IsHiddenShowsTheBackgroundOnlyUnderAFinger) {
  LoadRig();
  FloatingJoystick& joystick = FloatingMovement();
  joystick.SetIsHidden(true);
  EXPECT_TRUE(joystick.IsHidden());
  joystick.SetIsHidden(false);
  EXPECT_FALSE(joystick.IsHidden());
  EXPECT_FALSE(Shown(joystick)) << "un-hiding without a finger shows nothing";

  joystick.SetIsHidden(true);
  Down({400, 600});
  Move({430, 640});
  EXPECT_FALSE(Shown(joystick));
  joystick.SetIsHidden(false);
  EXPECT_TRUE(Shown(joystick)) << "un-hiding under a finger shows it at once";
  // While hidden, the joystick re-centred during the drag to this point, so showing it needs no
  // further event to place it correctly.
  ExpectVec(Centre(joystick), {430, 640}, "shown where the finger is now");
  joystick.SetIsHidden(true);
  EXPECT_FALSE(Shown(joystick)) << "hiding removes it from the screen";
  // The release arrives while the joystick is hidden and still has to end the press; otherwise
  // un-hiding it next would show a background with no finger on it.
  Up({430, 640});
  joystick.SetIsHidden(false);
  EXPECT_FALSE(Shown(joystick)) << "after the release there is nothing to show";
}

// --- Forwarding -----------------------------------------------------------------------------

TEST_F(FloatingJoystickTest, OnlyTheMovementJoystickIsHitAndTheCastOneFollowsByForwarding) {
  LoadRig();
  WireLikeTheCharacter();
  const Vec2 press(300, 500);
  Down(press);
  // Stops the test here if nothing was pressed, since the next line reads the name through this
  // pointer.
  ASSERT_NE(GetRuntime().GetUi().PressTarget(), nullptr);
  EXPECT_EQ(GetRuntime().GetUi().PressTarget()->Name(), "Movement");
  EXPECT_TRUE(Shown(FloatingMovement()));
  EXPECT_FALSE(Shown(Cast()));
  ExpectVec(Centre(Cast()), press, "the hidden target centres under the finger");
  Move(press + Vec2(0, 90));
  ExpectVec(Input(FloatingMovement()), {0, 0.9f}, "movement input");
  // Both joysticks read 0.9 because both centres were at the touch-down when the drag arrived.
  // Cast, being hidden, moves its centre to the finger only after that.
  ExpectVec(Input(Cast()), {0, 0.9f}, "cast input");
  ExpectVec(Centre(Cast()), press + Vec2(0, 90), "the hidden target follows the finger");
}

// Follows one touch through the hand-over between the joysticks. Which centre a drag is measured
// from depends on whether the joystick was hidden at the end of the drag before, so the order of
// moves and visibility changes cannot be altered freely.
TEST_F(FloatingJoystickTest, SlowMotionSwapMeasuresTheCastFromTheSwapAndKeepsItAfterRelease) {
  LoadRig();
  WireLikeTheCharacter();
  FloatingJoystick& movement = FloatingMovement();
  FloatingJoystick& cast = Cast();
  const Vec2 press(300, 500);
  Down(press);
  Move(press + Vec2(0, 90));
  // Slow motion begins: the cast joystick appears under the finger, the movement one hides.
  cast.SetIsHidden(false);
  movement.SetIsHidden(true);
  EXPECT_TRUE(Shown(cast));
  EXPECT_FALSE(Shown(movement));
  ExpectVec(Centre(cast), press + Vec2(0, 90), "cast shown where slow motion began");
  Move(press + Vec2(30, 90));
  // Movement was still shown during the previous drag, so its centre is the touch-down and the
  // offset is (30, 90). Cast was hidden then and had re-centred at (0, 90), so the same finger
  // position is only (30, 0) away from it.
  ExpectVec(Input(movement), {0.3f, 0.9f}, "movement, from its own touch-down centre");
  ExpectVec(Input(cast), {0.3f, 0}, "cast, from the swap point");
  Move(press + Vec2(60, 90));
  // The drag before this one was Movement's first while hidden and left its centre at (30, 90), so
  // it now reads only the last 30 pixels. Cast keeps its centre and reads the whole 60.
  ExpectVec(Input(movement), {0.3f, 0}, "hidden movement reads the last step");
  ExpectVec(Input(cast), {0.6f, 0}, "cast");
  ExpectVec(Centre(cast), press + Vec2(0, 90), "a shown joystick keeps its centre");

  // The hidden movement joystick keeps its release to itself.
  Up(press + Vec2(60, 90));
  EXPECT_FALSE(Shown(movement));
  ExpectVec(Input(movement), Vec2(0.0f), "movement after the up");
  EXPECT_TRUE(Shown(cast));
  // Cast received the drags while Movement was hidden but not the release, so it stays pressed
  // with its last input until something else changes it.
  ExpectVec(Input(cast), {0.6f, 0}, "the cast joystick still holds its input");
  // The character then swaps back.
  cast.SetIsHidden(true);
  movement.SetIsHidden(false);
  EXPECT_FALSE(Shown(cast));
  // The touch ended before the swap back, so Movement has no press left and stays out of sight
  // although it is no longer hidden.
  EXPECT_FALSE(Shown(movement));
}

TEST_F(FloatingJoystickTest, AShownJoystickForwardsItsReleaseAndTheTargetGoesIdle) {
  LoadRig();
  WireLikeTheCharacter();
  Down({300, 500});
  Move({340, 470});
  // Makes sure that Cast had a real input first, here (0.4, -0.3). Otherwise the zero expected
  // after the release would prove nothing.
  ASSERT_GT(glm::length(Input(Cast())), 0.1f);
  Up({340, 470});
  ExpectVec(Input(Cast()), Vec2(0.0f), "cast input");
  ExpectVec(HandleAt(Cast()), Vec2(0.0f), "cast handle");
  Cast().SetIsHidden(false);
  EXPECT_FALSE(Shown(Cast())) << "the target is no longer pressed";
}

TEST_F(FloatingJoystickTest, ARingOfEventTargetsHandlesEachEventOnceAndEnds) {
  LoadRig();
  FloatingJoystick& movement = FloatingMovement();
  FloatingJoystick& cast = Cast();
  movement.sendEventJoystick = &cast;
  // Closes the loop, so each event comes back to the joystick that first received it. The
  // forwarding has to stop there, or the two would call each other without end.
  cast.sendEventJoystick = &movement;
  cast.SetIsHidden(true);
  const Vec2 press(300, 500);
  Down(press);
  Move(press + Vec2(50, 0));
  ExpectVec(Input(movement), {0.5f, 0}, "movement");
  // A second handling would show here: Cast is hidden and re-centres after a drag, so handling the
  // same event again would measure from the finger itself and give 0 instead of 0.5.
  ExpectVec(Input(cast), {0.5f, 0}, "cast");
  ExpectVec(Centre(movement), press, "movement handled the drag once, without re-centring");
  Up(press + Vec2(50, 0));
  EXPECT_FALSE(Shown(movement));
  ExpectVec(Input(cast), Vec2(0.0f), "cast after the up");

  movement.sendEventJoystick = &movement;
  Down(press);
  Move(press + Vec2(0, 50));
  ExpectVec(Input(movement), {0, 0.5f}, "a joystick that targets itself");
}

// --- The shipped template -------------------------------------------------------------------

TEST_F(FloatingJoystickTest, ShippedJoystickCanvasLoadsAndSteersFromAnywhereOnScreen) {
  UseShippedAssets();
  // The check covers all the shipped assets, but only faults in files whose path contains
  // "JoystickCanvas" fail this test. Faults elsewhere are passed over.
  std::vector<sr::DataError> faults = sr::AssetDatabase::CheckAll(SPELLRUN_TEST_ASSETS_DIR);
  for (const sr::DataError& fault : faults) {
    EXPECT_EQ(fault.file.find("JoystickCanvas"), std::string::npos) << fault.ToString();
  }
  sr::SceneObject* joystickCanvas =
      sr::Instantiate(sr::TemplateRef{"JoystickCanvas"}, sr::Vec3(0.0f), glm::identity<sr::Quat>());
  ASSERT_NE(joystickCanvas, nullptr);
  // Runs the joysticks' start, which hides the backgrounds. The visibility checks below depend on
  // it.
  Step();
  EXPECT_EQ(joystickCanvas->Name(), "JoystickCanvas");
  const sr::Canvas* canvas = joystickCanvas->GetComponent<sr::Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_TRUE(canvas->IsRootCanvas());
  ExpectVec(canvas->referenceResolution, {1080, 1920}, "reference resolution");

  FloatingJoystick* movement =
      GetScene().Find("JoystickMovement")->GetComponent<FloatingJoystick>();
  FloatingJoystick* cast = GetScene().Find("JoystickCast")->GetComponent<FloatingJoystick>();
  ASSERT_NE(movement, nullptr);
  ASSERT_NE(cast, nullptr);
  const std::shared_ptr<const sr::SpriteSet> sprites = sr::SpriteSets::Get("Joystick");
  ASSERT_NE(sprites, nullptr);
  for (FloatingJoystick* joystick : {movement, cast}) {
    EXPECT_FALSE(Shown(*joystick));
    const sr::Image* back = joystick->background->GetComponent<sr::Image>();
    const sr::Image* knob = joystick->handle->GetComponent<sr::Image>();
    ASSERT_TRUE(back != nullptr && knob != nullptr);
    EXPECT_GE(sprites->Find(back->sprite), 0) << back->sprite;
    EXPECT_GE(sprites->Find(knob->sprite), 0) << knob->sprite;
    // The handle must be a direct child of the background, so that it moves along when the
    // background is placed under the finger.
    EXPECT_EQ(joystick->handle->GetTransform().Parent(), &joystick->background->GetTransform());
  }
  // The centre and three points close to the edges, to show that the touch area covers the whole
  // screen and that Movement, not Cast, takes the touch everywhere.
  for (Vec2 point : {Vec2(1, 1), Vec2(540, 960), Vec2(1079, 1919), Vec2(20, 1900)}) {
    const sr::UiHit hit = GetRuntime().GetUi().Raycast(point);
    ASSERT_NE(hit.object, nullptr);
    EXPECT_EQ(hit.object->Name(), "JoystickMovement");
  }

  // Wired by hand because WireLikeTheCharacter() looks for the rig's object names, which differ
  // from those in the template.
  movement->sendEventJoystick = cast;
  cast->SetIsHidden(true);
  const Vec2 press(540, 500);
  Down(press);
  EXPECT_TRUE(Shown(*movement));
  ExpectVec(Centre(*movement), press, "movement centre");
  // Full deflection sits a third of the 360-unit background from its centre.
  Move(press + Vec2(0, 120));
  ExpectVec(Input(*movement), {0, 1}, "movement input");
  EXPECT_EQ(movement->HorizontalRaw(), 0.0f);
  ExpectVec(Input(*cast), {0, 1}, "cast input");
  Up(press + Vec2(0, 120));
  EXPECT_FALSE(Shown(*movement));
}

}  // namespace
}  // namespace spellrun
