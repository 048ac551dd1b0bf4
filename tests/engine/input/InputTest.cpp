/*
 * Checks how queued input events become the touch, key and pointer state that game code reads
 * through the static Input functions. A test pushes events, calls Step() to run one frame that
 * applies them, then reads the result, so pushes must come before the step and reads after it. The
 * table-driven tests start a new run per case, then feed it frame by frame. The KeyCodeTest cases
 * need no run, since they only check the mapping between keys and names.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "support/EngineTest.h"

namespace sr {
namespace {

using test::EngineTest;

class InputTest : public EngineTest {};

// The flags are not exclusive: a press sets down and held together, and a tap within one frame
// sets all three.
struct TouchState {
  bool down, held, up;
  friend bool operator==(const TouchState&, const TouchState&) = default;
};

// Has to stay in TouchState's namespace, where GoogleTest finds it by argument-dependent lookup;
// without it a failed EXPECT_EQ would print raw bytes.
std::ostream& operator<<(std::ostream& out, const TouchState& s) {
  return out << "{down " << s.down << ", held " << s.held << ", up " << s.up << "}";
}

TouchState Now() {
  return {Input::GetTouchDown(), Input::GetTouch(), Input::GetTouchUp()};
}

struct TouchFrame {
  std::vector<InputEvent> pushed;  // before the frame
  TouchState expected;             // during it
};

struct TouchCase {
  const char* name;
  std::vector<TouchFrame> frames;
};

InputEvent Down(int finger = 0) {
  return InputEvent::Touch(TouchPhase::Down, {10, 20}, finger);
}
InputEvent Move(int finger = 0) {
  return InputEvent::Touch(TouchPhase::Move, {30, 40}, finger);
}
InputEvent Up(int finger = 0) {
  return InputEvent::Touch(TouchPhase::Up, {50, 60}, finger);
}

TEST_F(InputTest, ThePrimaryTouchGoesDownIsHeldAndGoesUpFrameByFrame) {
  // Held is true if the touch is down at the end of the frame or was pressed during it. So a tap
  // reports held in its only frame, while a release of an earlier press reports just up. When an
  // up and a new down share a frame, all three are set and held stays on in the next.
  const TouchCase cases[] = {
      {"press, hold, release",
       {{{Down()}, {true, true, false}},
        {{}, {false, true, false}},
        {{Move()}, {false, true, false}},
        {{Up()}, {false, false, true}},
        {{}, {false, false, false}}}},
      {"a tap inside one frame registers both ends",
       {{{Down(), Up()}, {true, true, true}}, {{}, {false, false, false}}}},
      {"release and press again in one frame",
       {{{Down()}, {true, true, false}},
        {{Up(), Down()}, {true, true, true}},
        {{}, {false, true, false}}}},
      {"a second finger is not the primary touch",
       {{{Down(0)}, {true, true, false}},
        {{Down(1)}, {false, true, false}},
        {{Up(1)}, {false, true, false}},
        {{Up(0)}, {false, false, true}}}},
      {"a finger already down does not take over when the primary lifts",
       {{{Down(3)}, {true, true, false}},
        {{Down(4)}, {false, true, false}},
        {{Up(3)}, {false, false, true}},
        {{Move(4)}, {false, false, false}},
        {{Up(4)}, {false, false, false}},
        {{Down(4)}, {true, true, false}}}},
      {"moves and releases without a press are nothing", {{{Move(), Up()}, {false, false, false}}}},
  };
  for (const TouchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The "release and press again" case ends with finger 0 still down; without a fresh run that
    // touch would carry into the next case.
    StartRun();
    for (size_t i = 0; i < c.frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i + 1));
      for (const InputEvent& event : c.frames[i].pushed)
        GetInput().Push(event);
      // Rows with no events still need their step: it is what shows the down and up flags lasting
      // one frame.
      Step();
      EXPECT_EQ(Now(), c.frames[i].expected);
    }
  }
}

TEST_F(InputTest, ThePositionFollowsThePrimaryTouchAndTheHoveringMouse) {
  PushTouchMove({5, 6});  // the mouse hovering, button up
  Step();
  EXPECT_EQ(Input::TouchPosition(), Vec2(5, 6));
  // Finger 2 becomes primary because it went down first, not because of its number.
  PushTouchDown({100, 200}, 2);
  PushTouchDown({900, 900}, 3);  // not primary: its position is not the pointer's
  Step();
  EXPECT_EQ(Input::TouchPosition(), Vec2(100, 200));
  PushTouchMove({110, 190}, 2);
  PushTouchMove({800, 800}, 3);
  PushTouchMove({7, 7}, 0);  // a mouse move while a finger is primary
  Step();
  EXPECT_EQ(Input::TouchPosition(), Vec2(110, 190));
  // The release carries its own position, so the pointer moves to the lift-off point.
  PushTouchUp({120, 180}, 2);
  Step();
  EXPECT_EQ(Input::TouchPosition(), Vec2(120, 180));
  Step();
  EXPECT_EQ(Input::TouchPosition(), Vec2(120, 180)) << "kept after the touch ends";
}

TEST_F(InputTest, TopLeftPlatformPositionsAreFlippedToBottomLeft) {
  // The flip is y = height - y with x unchanged: 1000 - 250 = 750, and the top edge 0 becomes
  // 1000.
  Screen::height = 1000;
  EXPECT_EQ(InputSystem::FromTopLeft({30, 0}), Vec2(30, 1000));
  EXPECT_EQ(InputSystem::FromTopLeft({30, 250}), Vec2(30, 750));
  StartRun();  // a fresh run puts the phone screen back
  EXPECT_EQ(Screen::height, 1920);
}

struct KeyFrame {
  // Each pair is a key and whether it went down (true) or up (false), applied in order.
  std::vector<std::pair<KeyCode, bool>> pushed;
  bool down, held, up;  // for KeyCode::Space during the frame
};

TEST_F(InputTest, KeysGoDownAreHeldAndGoUpFrameByFrame) {
  const std::vector<std::vector<KeyFrame>> cases = {
      {{{{KeyCode::Space, true}}, true, true, false},
       {{{KeyCode::Space, true}}, false, true, false},  // auto-repeat is not a new press
       {{}, false, true, false},
       {{{KeyCode::Space, false}}, false, false, true},
       {{}, false, false, false}},
      {{{{KeyCode::Space, true}, {KeyCode::Space, false}}, true, true, true},
       {{}, false, false, false}},
      {{{{KeyCode::Space, false}}, false, false, false},  // released before the run began
       {{{KeyCode::A, true}}, false, false, false}},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    StartRun();
    for (size_t i = 0; i < cases[c].size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i + 1));
      for (const auto& [key, down] : cases[c][i].pushed)
        GetInput().PushKey(key, down);
      Step();
      EXPECT_EQ(Input::GetKeyDown(KeyCode::Space), cases[c][i].down);
      EXPECT_EQ(Input::GetKey(KeyCode::Space), cases[c][i].held);
      EXPECT_EQ(Input::GetKeyUp(KeyCode::Space), cases[c][i].up);
    }
  }
}

TEST_F(InputTest, KeysAreReadByNameWithoutRegardToCase) {
  PushKeyDown(KeyCode::Escape);
  PushKeyDown(KeyCode::PageUp);
  Step();
  EXPECT_TRUE(Input::GetKeyDown("escape"));
  EXPECT_TRUE(Input::GetKeyDown("Escape"));
  EXPECT_TRUE(Input::GetKeyDown("PAGE UP"));
  // "a" is a known name whose key is not pressed, so it reads false without a warning, which the
  // zero count below confirms before any unknown name is tried.
  EXPECT_FALSE(Input::GetKeyDown("a"));
  EXPECT_EQ(Log().Count(LogLevel::Warning), 0u);
  EXPECT_FALSE(Input::GetKeyDown("hyper"));
  EXPECT_FALSE(Input::GetKeyDown("hyper"));
  EXPECT_EQ(Log().Count(LogLevel::Warning), 1u) << "one warning per unknown name";
  EXPECT_TRUE(Log().Contains("'hyper'"));
}

// The round trip also proves names unique: if two keys shared one, KeyFromName could return only
// one of them and the other would fail.
TEST(KeyCodeTest, EveryKeyHasOneNameThatLeadsBackToIt) {
  for (size_t i = 1; i < kKeyCodeCount; ++i) {
    const auto key = static_cast<KeyCode>(i);
    const std::string_view name = KeyName(key);
    SCOPED_TRACE(std::string(name));
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(KeyFromName(name), key);
  }
}

TEST(KeyCodeTest, NamesFollowOneConvention) {
  // Matching ignores case but not spacing: "leftshift" and "escape " find nothing. Unknown names
  // give None, just as "none" does, so a caller can't tell them apart by the result. "Return" and
  // "enter" are different keys, the latter on the keypad.
  const std::pair<const char*, KeyCode> cases[] = {
      {"a", KeyCode::A},
      {"Z", KeyCode::Z},
      {"0", KeyCode::Alpha0},
      {"[9]", KeyCode::Keypad9},
      {"space", KeyCode::Space},
      {"Return", KeyCode::Return},
      {"enter", KeyCode::KeypadEnter},
      {"up", KeyCode::UpArrow},
      {"F12", KeyCode::F12},
      {"left shift", KeyCode::LeftShift},
      {"/", KeyCode::Slash},
      {"", KeyCode::None},
      {"none", KeyCode::None},
      {"leftshift", KeyCode::None},
      {"escape ", KeyCode::None},
      {"f13", KeyCode::None},
  };
  for (const auto& [name, key] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(KeyFromName(name), key);
  }
  EXPECT_EQ(KeyName(KeyCode::Count), "");
}

// Pushes a touch from inside the frame and notes what the frame itself saw.
class PushesInItsFrame final : public Behaviour {
 public:
  // Gains two entries per frame, one before and one after the point of the push.
  std::vector<bool> sawDown;
  void OnFrame() override {
    sawDown.push_back(Input::GetTouchDown());
    // The size is 1 only in the first frame, as the second frame starts from 2, so the touch is
    // pushed once.
    if (sawDown.size() == 1) InputSystem::Current()->PushTouch(TouchPhase::Down, {1, 2}, 0);
    sawDown.push_back(Input::GetTouchDown());  // still this frame's state
  }
};

TEST_F(InputTest, EventsPushedDuringAFrameTakeEffectInTheNext) {
  auto& spy = Add<PushesInItsFrame>(Create("Spy"));
  Step(2);
  // Frame 1 gives false, false despite its own push; frame 2 gives true, true.
  EXPECT_EQ(spy.sawDown, (std::vector<bool>{false, false, true, true}));
}

TEST_F(InputTest, ResetLetsGoOfEverything) {
  PushTouchDown({1, 1});
  PushKeyDown(KeyCode::A);
  Step();
  PushTouchUp({1, 1});  // dropped with the queue
  GetInput().Reset();
  Step();
  // Up is false too: a reset forgets the touch without reporting a release.
  EXPECT_EQ(Now(), (TouchState{false, false, false}));
  EXPECT_FALSE(Input::GetKey(KeyCode::A));
  // Finger 0 never lifted, so finger 5 would count as a secondary touch had the reset kept the
  // primary.
  PushTouchDown({1, 1}, 5);
  Step();
  EXPECT_TRUE(Input::GetTouchDown()) << "a new finger can be primary again";
}

TEST_F(InputTest, WithoutARunEveryReadIsEmpty) {
  PushTouchDown({3, 4});
  PushKeyDown(KeyCode::A);
  Step();
  // Proves there is state to lose; otherwise the empty reads after EndRun() would show nothing.
  ASSERT_TRUE(Input::GetTouch());
  EndRun();
  EXPECT_EQ(InputSystem::Current(), nullptr);
  EXPECT_FALSE(Input::GetTouch());
  EXPECT_FALSE(Input::GetKey(KeyCode::A));
  EXPECT_FALSE(Input::GetKeyDown("a"));
  EXPECT_EQ(Input::TouchPosition(), Vec2(0, 0));
}

// Records what it was given and feeds a script.
class Tap final : public InputRecorder, public InputFeed {
 public:
  // One object serves as both recorder and feed, so events it feeds in come back here with their
  // frame number.
  std::vector<std::pair<int64_t, InputEvent>> seen;
  void OnApplied(int64_t frame, const InputEvent& event) override {
    seen.push_back({frame, event});
  }
  void Feed(int64_t frame, std::vector<InputEvent>& out) override {
    if (frame == 2) out.push_back(InputEvent::Key(KeyCode::B, true));
  }
};

TEST_F(InputTest, TheRecorderSeesEveryAppliedEventAndAFeedReplacesLiveInput) {
  Tap tap;
  GetInput().SetRecorder(&tap);
  PushTouchDown({1, 2}, 7);
  PushTouchDown({3, 4}, 8);  // ignored as a touch, but applied and so recorded
  Step();
  GetInput().SetFeed(&tap);
  PushKeyDown(KeyCode::A);  // live input is dropped while a feed plays
  Step();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::A));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::B));
  // Both pointers refer to a local, so they are cleared before it goes out of scope, and ahead of
  // the ASSERT below, which would return early on failure.
  GetInput().SetFeed(nullptr);
  GetInput().SetRecorder(nullptr);
  // Two touches from frame 1 and the fed B from frame 2; the dropped A is never applied, so it is
  // not recorded.
  ASSERT_EQ(tap.seen.size(), 3u);
  EXPECT_EQ(tap.seen[0],
            std::make_pair(int64_t{1}, InputEvent::Touch(TouchPhase::Down, {1, 2}, 7)));
  EXPECT_EQ(tap.seen[1],
            std::make_pair(int64_t{1}, InputEvent::Touch(TouchPhase::Down, {3, 4}, 8)));
  EXPECT_EQ(tap.seen[2], std::make_pair(int64_t{2}, InputEvent::Key(KeyCode::B, true)));
}

}  // namespace
}  // namespace sr
