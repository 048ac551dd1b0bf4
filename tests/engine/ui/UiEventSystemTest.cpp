/*
 * Drives the UI event system with pointer downs, moves and ups and checks which elements hear of
 * them, in what order and with what data. Targets built by the fixture carry spies that append one
 * line of text per event to a shared log, which tests compare with the expected lines. The earlier
 * tests call the system directly; the last two push touches into the input system and let a frame
 * step deliver them.
 */
#include "engine/ui/UiEventSystem.h"

#include <gmock/gmock.h>

#include <sstream>

#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UiTestSupport.h"

namespace sr::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A stream prints whole floats without decimals, so a position reads "(10,20)" as in the expected
// strings.
std::string Describe(const std::string& who, const char* what, Vec2 p) {
  std::ostringstream out;
  out << who << ":" << what << "(" << p.x << "," << p.y << ")";
  return out.str();
}

/// Records every pointer event it receives as "name:kind(x,y)".
class PointerSpy final : public Behaviour,
                         public IPointerDownHandler,
                         public IDragHandler,
                         public IPointerUpHandler,
                         public IPointerClickHandler {
 public:
  void OnPointerDown(const PointerEvent& e) override { Record("down", e); }
  void OnDrag(const PointerEvent& e) override {
    Record("drag", e);
    // Comes after the record and as the last step, since the spy itself is destroyed by this call
    // and its members must not be touched afterwards.
    if (destroyOnDrag) GetObject().GetScene().DestroyImmediate(GetObject());
  }
  void OnPointerUp(const PointerEvent& e) override { Record("up", e); }
  void OnPointerClick(const PointerEvent& e) override { Record("click", e); }

  // Has to be set before the first event arrives: Record writes through it without a null check,
  // while `events` may stay null.
  std::vector<std::string>* log = nullptr;
  std::vector<PointerEvent>* events = nullptr;
  bool destroyOnDrag = false;

 private:
  void Record(const char* what, const PointerEvent& e) {
    log->push_back(Describe(GetObject().Name(), what, e.position));
    if (events != nullptr) events->push_back(e);
  }
};

/// Only drags.
class DragOnlySpy final : public Behaviour, public IDragHandler {
 public:
  void OnDrag(const PointerEvent& e) override {
    log->push_back(Describe(GetObject().Name(), "drag", e.position));
  }
  std::vector<std::string>* log = nullptr;
};

class UiEventSystemTest : public CanvasTest {
 protected:
  // Uses the run's own system when the app run installs one, so that events go out once.
  UiEventSystemTest() : own(GetScene()) {
    // `added` records which case applies, so that the destructor takes out of the scene just what
    // was put in here.
    if (UiEventSystem::Current() == nullptr) {
      GetScene().AddSystem(own);
      UiEventSystem::SetCurrent(&own);
      added = true;
    }
    system = UiEventSystem::Current();
    Use(RenderMode::Overlay, 1.0f);
  }
  ~UiEventSystemTest() override {
    if (added) GetScene().RemoveSystem(own);
  }

  /// A raycast target at screen rect [x, x + w) x [y, y + h) of the scale-1 overlay (relative to
  /// the parent's lower-left corner), with a spy unless `spy` is false.
  SceneObject& Target(const std::string& name, float x, float y, float w, float h,
                      Transform* parent = nullptr, bool spy = true) {
    // With anchors and pivot at (0, 0) the anchored position is the lower-left corner and the size
    // delta is the size, so at scale 1 the arguments are pixels.
    RectTransform& rect = Element({{0, 0}, {0, 0}, {0, 0}, {w, h}, {x, y}}, parent, name);
    Add<RaycastTarget>(rect.GetObject());
    if (spy) Add<PointerSpy>(rect.GetObject()).log = &log;
    return rect.GetObject();
  }

  UiEventSystem own;
  UiEventSystem* system = nullptr;
  bool added = false;
  std::vector<std::string> log;
};

struct PointerStep {
  enum Kind { Down, Move, Up } kind;
  Vec2 position;
};

struct RoutingCase {
  const char* what;
  std::vector<PointerStep> steps;
  std::vector<std::string> expected;
};

TEST_F(UiEventSystemTest, PressesReachTheTopmostTargetAndStayWithIt) {
  Target("A", 0, 0, 100, 100);
  Target("B", 200, 0, 100, 100);
  Target("C", 50, 50, 100, 100);  // a later sibling, drawn over A's upper-right quarter
  // D covers B's lower-left quarter, x 200..250 and y 0..50 on screen, so a press at (210, 10)
  // hits D first and has to climb to B.
  Target("D", 0, 0, 50, 50, &GetScene().Find("B")->GetTransform(), false);  // no handler
  Target("F", 400, 0, 100, 100);
  // This element and the next two lie over F as later siblings and would take the press from it if
  // they were not skipped. The routing case below presses at (410, 10) and (410, 60) and releases
  // at (460, 10), so each of them is tried.
  Target("hidden", 400, 0, 100, 100).SetActive(false);
  Target("transparent", 450, 0, 50, 50, nullptr, false)
      .GetComponent<RaycastTarget>()
      ->raycastTarget = false;
  Target("disabled", 400, 50, 50, 50, nullptr, false)
      .GetComponent<RaycastTarget>()
      ->SetEnabled(false);

  // In the second-down case the system closes the open press by itself: the up and the click carry
  // the last known position (12, 10), not that of the new down at (250, 50).
  const RoutingCase cases[] = {
      {"down on A, dragged off, up elsewhere",
       {{PointerStep::Down, {10, 10}},
        {PointerStep::Move, {150, 10}},
        {PointerStep::Move, {700, 900}},
        {PointerStep::Up, {800, 900}}},
       {"A:down(10,10)", "A:drag(150,10)", "A:drag(700,900)", "A:up(800,900)"}},
      {"down and up over A clicks it, however far the drag went",
       {{PointerStep::Down, {10, 10}}, {PointerStep::Move, {700, 10}}, {PointerStep::Up, {20, 30}}},
       {"A:down(10,10)", "A:drag(700,10)", "A:up(20,30)", "A:click(20,30)"}},
      {"up over another target is no click for either",
       {{PointerStep::Down, {10, 10}}, {PointerStep::Up, {210, 60}}},
       {"A:down(10,10)", "A:up(210,60)"}},
      {"a later sibling is above an earlier one",
       {{PointerStep::Down, {75, 75}}},
       {"C:down(75,75)"}},
      {"outside the overlap the earlier one is hit",
       {{PointerStep::Down, {25, 75}}},
       {"A:down(25,75)"}},
      {"a child without handlers passes the down to its parent",
       {{PointerStep::Down, {210, 10}}, {PointerStep::Up, {210, 10}}},
       {"B:down(210,10)", "B:up(210,10)", "B:click(210,10)"}},
      {"inactive, disabled and non-target elements are skipped",
       {{PointerStep::Down, {410, 10}},
        {PointerStep::Up, {460, 10}},
        {PointerStep::Down, {410, 60}}},
       {"F:down(410,10)", "F:up(460,10)", "F:click(460,10)", "F:down(410,60)"}},
      {"a down on empty space goes nowhere",
       {{PointerStep::Down, {700, 700}},
        {PointerStep::Move, {10, 10}},
        {PointerStep::Up, {10, 10}}},
       {}},
      {"a move that does not move is no drag",
       {{PointerStep::Down, {10, 10}}, {PointerStep::Move, {10, 10}}},
       {"A:down(10,10)"}},
      {"a second down ends the open press first",
       {{PointerStep::Down, {10, 10}},
        {PointerStep::Move, {12, 10}},
        {PointerStep::Down, {250, 50}}},
       {"A:down(10,10)", "A:drag(12,10)", "A:up(12,10)", "A:click(12,10)", "B:down(250,50)"}},
      {"moves and ups without a press go nowhere",
       {{PointerStep::Move, {10, 10}}, {PointerStep::Up, {10, 10}}},
       {}},
  };
  for (const RoutingCase& c : cases) {
    log.clear();
    for (const PointerStep& step : c.steps) {
      if (step.kind == PointerStep::Down) system->PointerDown(step.position);
      if (step.kind == PointerStep::Move) system->PointerMove(step.position);
      if (step.kind == PointerStep::Up) system->PointerUp(step.position);
    }
    EXPECT_THAT(log, ElementsAreArray(c.expected)) << c.what;
    // The point is outside every target, so an open press ends without a click; what this logs is
    // cleared before the next case.
    system->PointerUp({-1, -1});  // closes any press the case left open
  }
}

TEST_F(UiEventSystemTest, EventsCarryThePressAndTheMovement) {
  std::vector<PointerEvent> events;
  Target("A", 0, 0, 100, 100).GetComponent<PointerSpy>()->events = &events;
  system->PointerDown({10, 20});
  system->PointerMove({15, 30});
  system->PointerMove({40, 30});
  system->PointerUp({50, 35});
  ASSERT_EQ(events.size(), 5u);  // down, two drags, up, click
  // Each delta is measured from the previous event and not from the press: the second move goes
  // from (15, 30) to (40, 30), hence (25, 0). The loop stops before the click at index 4.
  const Vec2 deltas[] = {{0, 0}, {5, 10}, {25, 0}, {10, 5}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(events[i].pressPosition, Vec2(10, 20)) << i;
    EXPECT_EQ(events[i].delta, deltas[i]) << i;
    EXPECT_EQ(events[i].pressRaycast, GetScene().Find("A")) << i;
    EXPECT_EQ(events[i].pressEventCamera, nullptr) << "an overlay has no camera";
  }
}

TEST_F(UiEventSystemTest, DragsGoToTheNearestDragHandlerEvenWithoutADownHandler) {
  RectTransform& list = Element({{0, 0}, {0, 0}, {0, 0}, {500, 500}, {0, 0}}, nullptr, "list");
  Add<DragOnlySpy>(list.GetObject()).log = &log;
  // The list has no raycast target of its own, so the press reaches it through this row. The row
  // is 50 high, and the drag to y 300 leaves it but still belongs to the list.
  Target("row", 0, 0, 500, 50, &list.GetTransform(), false);
  system->PointerDown({10, 10});
  system->PointerMove({10, 300});
  system->PointerUp({10, 300});
  EXPECT_THAT(log, ElementsAre("list:drag(10,300)"));
  EXPECT_TRUE(system->IsPointerOverUi());
}

TEST_F(UiEventSystemTest, HigherSortOrderWinsThenTheLaterCanvasThenOverlays) {
  // Three more full-screen canvases over the fixture's, each with one full-screen target.
  auto addCanvas = [&](const std::string& name, int sortOrder, RenderMode mode) {
    SceneObject& object = Create(name + " canvas");
    Canvas& c = Add<Canvas>(object);
    Add<RectTransform>(object);
    c.sortOrder = sortOrder;
    c.renderMode = mode;
    c.worldCamera = &camera;
    c.planeDistance = 10.0f;
    c.UpdateLayout();
    Target(name, 0, 0, 1080, 1920, &object.GetTransform());
    return &c;
  };
  Target("base", 0, 0, 1080, 1920);
  Canvas* low = addCanvas("low", -1, RenderMode::Overlay);
  // Reads the object's name without a null check, so it may be used only while some canvas still
  // has a target under the point.
  const auto hit = [&] { return system->Raycast({540, 960}).object->Name(); };
  EXPECT_EQ(hit(), "base") << "sort order -1 is below 0";
  low->sortOrder = 0;
  EXPECT_EQ(hit(), "low") << "equal sort orders: the later canvas is on top";
  Canvas* high = addCanvas("high", 5, RenderMode::Overlay);
  EXPECT_EQ(hit(), "high");
  Canvas* world = addCanvas("world", 50, RenderMode::CameraSpace);
  EXPECT_EQ(hit(), "high") << "overlays are above camera-space canvases";
  // Takes the other three canvases out in two ways, by disabling the component and by deactivating
  // the object; either must keep them out of the raycast.
  high->SetEnabled(false);
  low->GetObject().SetActive(false);
  canvas.SetEnabled(false);
  const UiHit onlyWorld = system->Raycast({540, 960});
  ASSERT_NE(onlyWorld.object, nullptr);
  EXPECT_EQ(onlyWorld.object->Name(), "world");
  EXPECT_EQ(onlyWorld.canvas, world);
  EXPECT_EQ(onlyWorld.camera, &camera);
}

TEST_F(UiEventSystemTest, CameraSpaceTargetsAreHitThroughTheirCamera) {
  Use(RenderMode::CameraSpace, 0.5f);
  std::vector<PointerEvent> events;
  // 200x100 canvas units at the canvas's lower-left: 100x50 pixels at scale 0.5.
  Target("A", 0, 0, 200, 100).GetComponent<PointerSpy>()->events = &events;
  // The target's right edge is at pixel 100: (99, 49) is inside and (101, 49) outside. The second
  // down also ends the first press, which gives the up and the click at (99, 49).
  system->PointerDown({99, 49});
  system->PointerDown({101, 49});
  EXPECT_THAT(log, ElementsAre("A:down(99,49)", "A:up(99,49)", "A:click(99,49)"));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].pressEventCamera, &camera);
  EXPECT_FALSE(system->IsPointerOverUi()) << "the second down hit nothing";
}

TEST_F(UiEventSystemTest, ReceiversThatGoAwayMidPressGetNothingMore) {
  SceneObject& a = Target("A", 0, 0, 100, 100);
  system->PointerDown({10, 10});
  GetScene().DestroyImmediate(a);
  system->PointerMove({20, 10});
  system->PointerUp({20, 10});
  EXPECT_THAT(log, ElementsAre("A:down(10,10)"));
  EXPECT_FALSE(system->IsPressed());

  // Destroyed by its own drag handler, with a second handler on the same object still to come.
  log.clear();
  SceneObject& b = Target("B", 0, 0, 100, 100);
  // Set before the second spy is added, so it is the first one that destroys the object. Both log
  // the down, then the first logs the drag and the second must be passed over, hence two downs and
  // one drag.
  b.GetComponent<PointerSpy>()->destroyOnDrag = true;
  Add<PointerSpy>(b).log = &log;
  system->PointerDown({10, 10});
  system->PointerMove({30, 10});
  system->PointerMove({40, 10});
  system->PointerUp({40, 10});
  EXPECT_THAT(log, ElementsAre("B:down(10,10)", "B:down(10,10)", "B:drag(30,10)"));

  // Deactivated, or destroyed at the end of a frame.
  log.clear();
  SceneObject& c = Target("C", 0, 0, 100, 100);
  system->PointerDown({10, 10});
  c.SetActive(false);
  system->PointerMove({30, 10});
  c.SetActive(true);
  // Active again but marked for destruction: neither the move before the frame ends nor the up
  // after it may reach it.
  GetScene().Destroy(c);
  system->PointerMove({40, 10});
  EngineTest::Step(1);
  system->PointerUp({40, 10});
  EXPECT_THAT(log, ElementsAre("C:down(10,10)"));
}

TEST_F(UiEventSystemTest, PointerOverUiTellsWhetherTheLastDownHitAnElement) {
  Target("A", 0, 0, 100, 100, nullptr, false);  // a target without handlers still counts
  EXPECT_FALSE(system->IsPointerOverUi());
  system->PointerDown({10, 10});
  EXPECT_TRUE(system->IsPointerOverUi());
  system->PointerUp({10, 10});
  EXPECT_TRUE(system->IsPointerOverUi()) << "kept until the next down";
  system->PointerDown({500, 500});
  EXPECT_FALSE(system->IsPointerOverUi());
}

TEST_F(UiEventSystemTest, TheFrameTurnsThePrimaryTouchIntoPointerEvents) {
  Target("A", 0, 0, 100, 100);
  InputSystem& input = GetRuntime().GetInput();
  input.PushTouch(TouchPhase::Down, {10, 10});
  EngineTest::Step(1);
  EngineTest::Step(1);  // held still: no drag
  input.PushTouch(TouchPhase::Move, {300, 10});
  EngineTest::Step(1);
  input.PushTouch(TouchPhase::Up, {300, 20});
  EngineTest::Step(1);
  // A tap within one frame.
  input.PushTouch(TouchPhase::Down, {50, 50});
  // Both phases are pushed before a single step, which still has to deliver the down, the up and
  // the click in that order.
  input.PushTouch(TouchPhase::Up, {50, 50});
  EngineTest::Step(1);
  EXPECT_THAT(log, ElementsAre("A:down(10,10)", "A:drag(300,10)", "A:up(300,20)", "A:down(50,50)",
                               "A:up(50,50)", "A:click(50,50)"));
}

TEST_F(UiEventSystemTest, TheFrameLaysOutCanvasesBeforeDelivering) {
  Target("A", 0, 0, 100, 100);
  canvas.scaleMode = ScaleMode::ScaleWithScreenSize;  // screen changes now change the scale
  Screen::width = 540;
  Screen::height = 960;
  // No layout pass is called after the resize. At the old scale of 1, (60, 60) would be inside the
  // 100x100 target; at 0.5 it is outside, so a logged down would mean events went out before the
  // layout.
  GetRuntime().GetInput().PushTouch(TouchPhase::Down, {60, 60});
  EngineTest::Step(1);
  EXPECT_THAT(log, IsEmpty()) << "at scale 0.5 the target covers 50x50 pixels";
  GetRuntime().GetInput().PushTouch(TouchPhase::Up, {60, 60});
  EngineTest::Step(1);
  GetRuntime().GetInput().PushTouch(TouchPhase::Down, {40, 40});
  EngineTest::Step(1);
  EXPECT_THAT(log, ElementsAre("A:down(40,40)"));
}

}  // namespace
}  // namespace sr::test
