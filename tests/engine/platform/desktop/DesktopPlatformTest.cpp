// The desktop platform under SDL's offscreen driver: SDL events pushed into its queue go
// through the same translation as a real window's, so these tests check what a player's mouse,
// fingers, keys and window manager do to the game and to the immediate-mode GUI.

#include "engine/platform/desktop/DesktopPlatform.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/platform/desktop/SdlKeys.h"
#include "engine/ui/Gui.h"
#include "support/EngineTest.h"
#include "support/HookSpy.h"

namespace sr::test {
namespace {

constexpr int kWidth = 270;
constexpr int kHeight = 480;
// One button filling a small area near the top-left corner.
constexpr GuiRect kPanel{10.0f, 10.0f, 200.0f, 40.0f};
constexpr Vec2 kOnButton{110.0f, 24.0f};  // window points, origin top-left
constexpr Vec2 kOffPanel{200.0f, 400.0f};

// Draws one button in one area each GUI pass while shown and records what the game saw of the
// touch.
class GuiProbe final : public Behaviour {
 public:
  bool shown = true;
  int presses = 0;
  int touchDowns = 0;
  int touchUps = 0;
  Vec2 lastTouchDown{-1.0f};

  void OnFrame() override {
    if (Input::GetTouchDown()) {
      ++touchDowns;
      lastTouchDown = Input::TouchPosition();
    }
    if (Input::GetTouchUp()) ++touchUps;
  }
  void OnGui() override {
    if (!shown) return;
    Gui::BeginArea(kPanel);
    if (Gui::Button("Press")) ++presses;
    Gui::EndArea();
  }
};

class DesktopPlatformTest : public EngineTest {
 protected:
  DesktopPlatformTest() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    DesktopOptions options;
    options.width = kWidth;
    options.height = kHeight;
    opened = platform.Open(options, error);
  }
  ~DesktopPlatformTest() override { unsetenv("SDL_VIDEODRIVER"); }

  void SetUp() override {
    ASSERT_TRUE(opened) << error;
    // The window's own first events (shown, exposed) go out before the test's.
    ASSERT_TRUE(Frame());
    HookSpy::calls->clear();
  }

  bool Frame() { return platform.Frame(kFrame); }

  static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  static void PushMouse(Uint32 type, Vec2 at, Uint32 which = 0) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
      event.motion.which = which;
      event.motion.x = static_cast<Sint32>(at.x);
      event.motion.y = static_cast<Sint32>(at.y);
    } else {
      event.button.which = which;
      event.button.button = SDL_BUTTON_LEFT;
      event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      event.button.clicks = 1;
      event.button.x = static_cast<Sint32>(at.x);
      event.button.y = static_cast<Sint32>(at.y);
    }
    Push(event);
  }
  // A full click at `at`: move there, press in one frame, release in the next.
  void Click(Vec2 at, Uint32 which = 0) {
    PushMouse(SDL_MOUSEMOTION, at, which);
    PushMouse(SDL_MOUSEBUTTONDOWN, at, which);
    Frame();
    PushMouse(SDL_MOUSEBUTTONUP, at, which);
    Frame();
    Frame();
  }
  static void PushFinger(Uint32 type, SDL_TouchID device, SDL_FingerID finger, Vec2 normalised) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.touchId = device;
    event.tfinger.fingerId = finger;
    event.tfinger.x = normalised.x;
    event.tfinger.y = normalised.y;
    event.tfinger.pressure = 1.0f;
    Push(event);
  }
  static void PushWindow(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    Push(event);
  }
  static void PushKey(SDL_Scancode key, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = key;
    event.key.keysym.sym = SDL_GetKeyFromScancode(key);
    Push(event);
  }

  GuiProbe& Probe() {
    if (probe == nullptr) probe = &Add<GuiProbe>(Create("Probe"));
    return *probe;
  }

  DesktopPlatform platform{GetRuntime()};
  bool opened = false;
  std::string error;
  GuiProbe* probe = nullptr;
};

TEST_F(DesktopPlatformTest, OpeningWritesTheScreenSize) {
  EXPECT_EQ(Screen::width, kWidth);
  EXPECT_EQ(Screen::height, kHeight);
}

TEST_F(DesktopPlatformTest, AClickOnAGuiButtonPressesItAndNeverReachesTheGame) {
  GuiProbe& gui = Probe();
  Frame();  // the panel exists before the pointer comes
  Click(kOnButton);
  EXPECT_EQ(gui.presses, 1);
  EXPECT_EQ(gui.touchDowns, 0);
  EXPECT_EQ(gui.touchUps, 0);
}

TEST_F(DesktopPlatformTest, AClickBesideTheGuiReachesTheGameAtItsPixel) {
  GuiProbe& gui = Probe();
  Frame();
  Click(kOffPanel);
  EXPECT_EQ(gui.presses, 0);
  EXPECT_EQ(gui.touchDowns, 1);
  EXPECT_EQ(gui.touchUps, 1);
  // Bottom-left origin, y up, in pixels.
  EXPECT_EQ(gui.lastTouchDown, Vec2(kOffPanel.x, static_cast<float>(kHeight) - kOffPanel.y));
}

TEST_F(DesktopPlatformTest, APressTheGuiTookKeepsItsDragAndReleaseFromTheGame) {
  GuiProbe& gui = Probe();
  Frame();
  PushMouse(SDL_MOUSEMOTION, kOnButton);
  PushMouse(SDL_MOUSEBUTTONDOWN, kOnButton);
  Frame();
  PushMouse(SDL_MOUSEMOTION, kOffPanel);  // dragged off the panel while held
  PushMouse(SDL_MOUSEBUTTONUP, kOffPanel);
  Frame();
  Frame();
  EXPECT_EQ(gui.touchDowns, 0);
  EXPECT_EQ(gui.touchUps, 0);
  EXPECT_FALSE(GetInput().TouchHeld());
  EXPECT_EQ(gui.presses, 0);  // released off the button: no press
}

TEST_F(DesktopPlatformTest, APanelNoLongerDrawnLeavesPressesToTheGameUntilItIsBack) {
  GuiProbe& gui = Probe();
  Frame();
  PushMouse(SDL_MOUSEMOTION, kOnButton);
  Frame();  // the pointer rests over the panel, which the GUI wants
  gui.shown = false;
  Frame();
  Click(kOnButton);
  EXPECT_EQ(gui.touchDowns, 1);
  EXPECT_EQ(gui.presses, 0);
  gui.shown = true;
  Frame();
  Click(kOnButton);
  EXPECT_EQ(gui.presses, 1);
  EXPECT_EQ(gui.touchDowns, 1);
}

TEST_F(DesktopPlatformTest, MouseCopiesOfTouchesAreLeftToTheGui) {
  GuiProbe& gui = Probe();
  Frame();
  Click(kOffPanel, SDL_TOUCH_MOUSEID);
  EXPECT_EQ(gui.touchDowns, 0);
  // ...where they still press buttons: a finger on the panel works the GUI.
  Click(kOnButton, SDL_TOUCH_MOUSEID);
  EXPECT_EQ(gui.presses, 1);
}

TEST_F(DesktopPlatformTest, ARealFingerIsTheGamesTouchAtItsPixel) {
  GuiProbe& gui = Probe();
  Frame();
  PushFinger(SDL_FINGERDOWN, 3, 987654321, Vec2(0.5f, 0.25f));
  Frame();
  EXPECT_EQ(gui.touchDowns, 1);
  EXPECT_EQ(gui.lastTouchDown, Vec2(kWidth * 0.5f, kHeight * 0.75f));
  PushFinger(SDL_FINGERUP, 3, 987654321, Vec2(0.5f, 0.25f));
  Frame();
  EXPECT_EQ(gui.touchUps, 1);
  // A finger on the panel belongs to the GUI, and SDL's own mouse-made touches are not fingers.
  PushFinger(SDL_FINGERDOWN, 3, 5, Vec2(kOnButton.x / kWidth, kOnButton.y / kHeight));
  PushFinger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, Vec2(0.9f, 0.9f));
  Frame();
  EXPECT_EQ(gui.touchDowns, 1);
}

TEST_F(DesktopPlatformTest, WindowEventsBecomeTheLifecycleHooksInOrder) {
  Add<HookSpy>(Create("Spy"));
  Frame();
  HookSpy::calls->clear();
  PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
  PushWindow(SDL_WINDOWEVENT_MINIMIZED);
  Push(SDL_Event{SDL_APP_WILLENTERBACKGROUND});  // the same pause, told twice
  PushWindow(SDL_WINDOWEVENT_RESTORED);
  PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
  Push(SDL_Event{SDL_APP_DIDENTERFOREGROUND});  // already resumed
  Frame();
  std::vector<std::string> hooks;
  for (const std::string& call : *HookSpy::calls) {
    if (call.find("OnApp") != std::string::npos) hooks.push_back(call);
  }
  EXPECT_EQ(hooks, (std::vector<std::string>{"Spy.OnAppFocus(false)", "Spy.OnAppPause(true)",
                                             "Spy.OnAppPause(false)", "Spy.OnAppFocus(true)"}));
}

TEST_F(DesktopPlatformTest, LosingFocusLetsGoOfWhatIsHeld) {
  PushMouse(SDL_MOUSEBUTTONDOWN, kOffPanel);
  PushKey(SDL_SCANCODE_SPACE, true);
  Frame();
  ASSERT_TRUE(GetInput().TouchHeld());
  ASSERT_TRUE(GetInput().KeyHeld(KeyCode::Space));
  PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
  Frame();
  EXPECT_FALSE(GetInput().TouchHeld());
  EXPECT_FALSE(GetInput().KeyHeld(KeyCode::Space));
}

TEST_F(DesktopPlatformTest, ClosingTheWindowEndsTheRunWithOneQuit) {
  Add<HookSpy>(Create("Spy"));
  Frame();
  Push(SDL_Event{SDL_QUIT});
  EXPECT_TRUE(platform.Run());  // returns: the loop ended
  EXPECT_TRUE(platform.QuitRequested());
  EXPECT_EQ(std::count(HookSpy::calls->begin(), HookSpy::calls->end(), "Spy.OnAppQuit"), 1);
}

TEST_F(DesktopPlatformTest, KeysReachTheGameAndF12SavesNumberedScreenshots) {
  PushKey(SDL_SCANCODE_ESCAPE, true);
  Frame();
  EXPECT_TRUE(GetInput().KeyDown(KeyCode::Escape));
  PushKey(SDL_SCANCODE_ESCAPE, false);
  PushKey(SDL_SCANCODE_F12, true);
  Frame();
  PushKey(SDL_SCANCODE_F12, false);
  Frame();
  PushKey(SDL_SCANCODE_F12, true);
  Frame();
  EXPECT_TRUE(std::filesystem::is_regular_file(DataDir() / "screenshot-0001.png"));
  EXPECT_TRUE(std::filesystem::is_regular_file(DataDir() / "screenshot-0002.png"));
  EXPECT_FALSE(std::filesystem::exists(DataDir() / "screenshot-0003.png"));
  EXPECT_EQ(platform.NextNumberedScreenshot(), DataDir() / "screenshot-0003.png");
  EXPECT_FALSE(platform.ScreenshotFailed());
}

TEST_F(DesktopPlatformTest, TheVerticalSyncCountIsAppliedWhenTheGameChangesIt) {
  for (int count : {0, 1, 0}) {
    Time::vSyncCount = count;
    Frame();
    EXPECT_EQ(SDL_GL_GetSwapInterval(), count);
  }
}

TEST_F(DesktopPlatformTest, AClosedWindowRunsNoFurtherFrame) {
  const int64_t before = Time::frameCount;
  Push(SDL_Event{SDL_QUIT});
  EXPECT_FALSE(Frame());
  EXPECT_EQ(Time::frameCount, before);  // a closed window runs no further frame
}

class DesktopOpeningTest : public EngineTest {
 protected:
  DesktopOpeningTest() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
  ~DesktopOpeningTest() override { unsetenv("SDL_VIDEODRIVER"); }
};

// What runs alongside the opening (the scene's load) runs on a thread of its own, sees the
// screen at the window's size, and is done when Open returns; the scene it built is then drawn
// and gets its GUI passes like any other.
TEST_F(DesktopOpeningTest, WorkGivenAlongsideRunsOnItsOwnThreadAndIsDoneWhenOpenReturns) {
  DesktopPlatform platform(GetRuntime());
  DesktopOptions options;
  options.width = kWidth;
  options.height = kHeight;
  Screen::width = Screen::height = 1;
  std::thread::id loadedOn;
  Vec2 screenSeen{0.0f};
  GuiProbe* probe = nullptr;
  std::string error;
  ASSERT_TRUE(platform.Open(options, error, [&] {
    loadedOn = std::this_thread::get_id();
    screenSeen = Vec2(static_cast<float>(Screen::width), static_cast<float>(Screen::height));
    probe = &Add<GuiProbe>(Create("Probe"));
  })) << error;
  ASSERT_NE(probe, nullptr) << "Open returned before the work alongside was done";
  EXPECT_NE(loadedOn, std::this_thread::get_id());
  EXPECT_EQ(screenSeen, Vec2(kWidth, kHeight));
  EXPECT_EQ(Screen::width, kWidth);
  EXPECT_EQ(Screen::height, kHeight);
  ASSERT_TRUE(platform.Frame(kFrame));
  for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = static_cast<Sint32>(kOnButton.x);
    event.button.y = static_cast<Sint32>(kOnButton.y);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    ASSERT_TRUE(platform.Frame(kFrame));
  }
  ASSERT_TRUE(platform.Frame(kFrame));
  EXPECT_EQ(probe->presses, 1) << "the GUI reaches the scene loaded alongside";
  EXPECT_EQ(probe->touchDowns, 0);
}

// Without a display nothing opens, and the load is not started for a window that never comes.
TEST_F(DesktopOpeningTest, WithoutADisplayTheWorkAlongsideIsNotRun) {
  unsetenv("SDL_VIDEODRIVER");
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY"};
  std::string kept[2];
  bool had[2] = {false, false};
  for (int i = 0; i < 2; ++i) {
    if (const char* value = std::getenv(names[i]); value != nullptr) {
      kept[i] = value;
      had[i] = true;
      unsetenv(names[i]);
    }
  }
  DesktopPlatform platform(GetRuntime());
  std::string error;
  bool ran = false;
  EXPECT_FALSE(platform.Open(DesktopOptions{}, error, [&] { ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_NE(error.find("no display"), std::string::npos) << error;
  for (int i = 0; i < 2; ++i) {
    if (had[i]) setenv(names[i], kept[i].c_str(), 1);
  }
}

struct KeyCase {
  SDL_Scancode scancode;
  KeyCode key;
};

TEST(SdlKeysTest, ScancodesMapToTheKeysTheyShow) {
  const KeyCase cases[] = {
      {SDL_SCANCODE_A, KeyCode::A},
      {SDL_SCANCODE_Z, KeyCode::Z},
      {SDL_SCANCODE_1, KeyCode::Alpha1},
      {SDL_SCANCODE_9, KeyCode::Alpha9},
      {SDL_SCANCODE_0, KeyCode::Alpha0},
      {SDL_SCANCODE_KP_1, KeyCode::Keypad1},
      {SDL_SCANCODE_KP_0, KeyCode::Keypad0},
      {SDL_SCANCODE_F1, KeyCode::F1},
      {SDL_SCANCODE_F12, KeyCode::F12},
      {SDL_SCANCODE_ESCAPE, KeyCode::Escape},
      {SDL_SCANCODE_AC_BACK, KeyCode::Escape},
      {SDL_SCANCODE_GRAVE, KeyCode::BackQuote},
      {SDL_SCANCODE_RALT, KeyCode::RightAlt},
      {SDL_SCANCODE_F13, KeyCode::None},
      {SDL_SCANCODE_UNKNOWN, KeyCode::None},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
    EXPECT_EQ(KeyFromScancode(c.scancode), c.key);
  }
}

TEST(GuiTest, WithoutAGuiPassControlsDrawNothingAndReportNoPress) {
  ASSERT_FALSE(Gui::IsDrawing());
  Gui::BeginArea(kPanel);
  EXPECT_FALSE(Gui::Button("Press"));
  Gui::Label("Framerate: 60");
  Gui::EndArea();
  // The skin and tint are kept for when a GUI draws.
  Gui::Skin().button.fontSize = 30.0f;
  Gui::SetColor(Color{1, 0, 0, 1});
  EXPECT_EQ(Gui::Skin().button.fontSize, 30.0f);
  EXPECT_EQ(Gui::GetColor(), (Color{1, 0, 0, 1}));
}

}  // namespace
}  // namespace sr::test
