#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/FrameSystem.h"
#include "engine/input/KeyCode.h"
#include "engine/math/Math.h"

namespace sr {

/// What a finger (or the mouse) did.
enum class TouchPhase : uint8_t {
  Down,  ///< touched the screen / the primary mouse button was pressed
  Move,  ///< moved while down; for the mouse (finger 0) also a hover with the button up
  Up,    ///< lifted / the button was released; a cancelled touch is reported as Up
};

/// One raw event from a platform, a test or a replay, as queued for the next frame.
struct InputEvent {
  enum class Kind : uint8_t { Touch, Key, Wheel };

  Kind kind = Kind::Touch;              ///< which of the fields below apply
  TouchPhase phase = TouchPhase::Down;  ///< touch: what happened
  int fingerId = 0;                     ///< touch: the platform's finger id; 0 = the mouse
  Vec2 position{0.0f};                  ///< touch: screen pixels, origin bottom-left, y up
  KeyCode key = KeyCode::None;          ///< key: which key
  bool down = false;                    ///< key: pressed (true) or released (false)
  Vec2 wheel{0.0f};                     ///< wheel: notches turned; +y away from the user, +x right

  /// A touch event.
  static InputEvent Touch(TouchPhase phase, Vec2 position, int fingerId);
  /// A key event.
  static InputEvent Key(KeyCode key, bool down);
  /// A mouse-wheel (or trackpad scroll) event of `notches`.
  static InputEvent Wheel(Vec2 notches);

  /// Field-wise exact equality (the fields of the other kind are compared too).
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

/// Sees every event the input system applies, with the frame it was applied in (replay
/// recording).
class InputRecorder {
 public:
  virtual ~InputRecorder() = default;
  /// Called in PollInput for each event, in the order applied.
  virtual void OnApplied(int64_t frame, const InputEvent& event) = 0;
};

/// Supplies each frame's events in place of the live queue (replay playback).
class InputFeed {
 public:
  virtual ~InputFeed() = default;
  /// Appends the events to apply in `frame` to `out` (which arrives empty).
  virtual void Feed(int64_t frame, std::vector<InputEvent>& out) = 0;
};

/// The input of one app run: a frame system that, in the frame's input stage, applies the raw
/// events queued since the last frame and holds the resulting state still for the whole frame.
/// Events pushed during a frame (by a behaviour, a test, a platform callback) take effect in the
/// next one.
///
/// The primary touch is the first finger to go down while no primary touch is held; other
/// fingers are ignored until it is lifted (a finger already down then does not take over). The
/// mouse is finger 0. A down and an up of the primary in one frame both register. Repeated
/// key-downs of a held key (auto-repeat) are not new presses.
///
/// How a platform feeds it: the primary mouse button and mouse motion are finger 0; real touches
/// get ids of 1 and up, from the platform's own finger ids through a small table (SDL's and the
/// browser's ids can be 0 or huge). Positions go through FromTopLeft() when the platform's origin
/// is top-left. With SDL, mouse events whose `which` is SDL_TOUCH_MOUSEID are copies of touches
/// and are dropped; a press the immediate-mode GUI captures is not pushed at all. Push from the
/// thread that runs the frames.
///
/// With a feed installed, the feed's events replace the live queue (whatever platforms push is
/// dropped), so playback cannot be disturbed. A frame allocates nothing while its events fit in
/// kQueueReserve (a recorder's own storage aside).
class InputSystem final : public FrameSystem {
 public:
  static constexpr size_t kQueueReserve = 64;  ///< events a frame holds before the queue grows

  InputSystem();
  /// Uninstalls the system if it is Current().
  ~InputSystem() override;
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  /// The system of the running app run; nullptr when there is none.
  static InputSystem* Current() { return current; }
  /// Installs the run's system (nullptr uninstalls). Not owned.
  static void SetCurrent(InputSystem* system) { current = system; }

  /// Queues a touch for the next frame. `position` is in screen pixels, origin bottom-left, y up
  /// (see FromTopLeft()).
  void PushTouch(TouchPhase phase, Vec2 position, int fingerId = 0);
  /// Queues a key press (`down`) or release for the next frame.
  void PushKey(KeyCode key, bool down);
  /// Queues a turn of the mouse wheel for the next frame (see InputEvent::wheel).
  void PushWheel(Vec2 notches);
  /// Queues any event for the next frame.
  void Push(const InputEvent& event);

  /// FrameStage::Input: applies the queued (or fed) events; this frame's state is then fixed.
  void PollInput() override;

  /// Every applied event goes to `recorder` too (nullptr: none). Not owned.
  void SetRecorder(InputRecorder* target) { recorder = target; }
  /// Takes each frame's events from `feed` instead of the queue (nullptr: the queue). Not owned.
  void SetFeed(InputFeed* source) { feed = source; }

  /// The primary touch went down this frame.
  bool TouchDown() const { return touchDown; }
  /// The primary touch is held: from the frame it went down until the frame before it went up;
  /// a touch that went down and up within one frame is held in that frame.
  bool TouchHeld() const { return touchHeld || touchDown; }
  /// The primary touch went up this frame.
  bool TouchUp() const { return touchUp; }
  /// The primary touch's last position (the mouse's when hovering), screen pixels, origin
  /// bottom-left, y up. Kept after the touch ends; (0, 0) before any touch.
  Vec2 TouchPosition() const { return touchPosition; }

  /// The wheel notches turned this frame, summed (0 when the wheel was still).
  Vec2 WheelDelta() const { return wheelDelta; }

  /// The key went down this frame.
  bool KeyDown(KeyCode key) const { return Test(keysDown, key); }
  /// The key is held (counting the frame it went down, as for touches).
  bool KeyHeld(KeyCode key) const { return Test(keysHeld, key) || Test(keysDown, key); }
  /// The key went up this frame.
  bool KeyUp(KeyCode key) const { return Test(keysUp, key); }
  /// The key with this name (see KeyFromName) went down this frame. An unknown name is false,
  /// with one warning per name per run.
  bool KeyDown(std::string_view name);

  /// Lets go of everything and empties the queue (the app lost focus, or a test's fresh start).
  void Reset();

  /// A platform position with the origin top-left and y down, turned into this system's
  /// convention for a screen of Screen::height pixels.
  static Vec2 FromTopLeft(Vec2 topLeftPixels);

 private:
  using KeySet = std::bitset<kKeyCodeCount>;
  static bool Test(const KeySet& set, KeyCode key);
  void Apply(const InputEvent& event);
  void ApplyTouch(const InputEvent& event);
  void ApplyKey(const InputEvent& event);

  static inline InputSystem* current = nullptr;

  std::vector<InputEvent> pending;   // pushed since the last PollInput
  std::vector<InputEvent> applying;  // this frame's events; swapped with `pending`
  InputRecorder* recorder = nullptr;
  InputFeed* feed = nullptr;

  bool touchDown = false;
  bool touchHeld = false;  // held at the end of the last event applied
  bool touchUp = false;
  int primaryFinger = -1;  // the finger that is the primary touch; -1 when none is held
  Vec2 touchPosition{0.0f};
  Vec2 wheelDelta{0.0f};
  KeySet keysDown, keysHeld, keysUp;
  std::vector<std::string> warnedNames;  // unknown key names already reported
};

/// What game code reads: this frame's input of the running app run. Every call is false (or
/// (0, 0)) when no run is installed.
class Input {
 public:
  /// The primary touch (first finger, or the primary mouse button) went down this frame.
  static bool GetTouchDown();
  /// The primary touch is held, counting the frame it went down.
  static bool GetTouch();
  /// The primary touch went up this frame.
  static bool GetTouchUp();
  /// The primary touch's position: screen pixels, origin at the bottom-left corner, y up, so
  /// (0, 0) is bottom-left and (Screen::width, Screen::height) top-right.
  static Vec2 TouchPosition();
  /// The mouse wheel's turn this frame in notches (+y away from the user); (0, 0) when still.
  static Vec2 WheelDelta();

  /// The key went down this frame.
  static bool GetKeyDown(KeyCode key);
  /// The key named `name` (case-insensitive, see KeyFromName) went down this frame.
  static bool GetKeyDown(std::string_view name);
  /// The key is held, counting the frame it went down.
  static bool GetKey(KeyCode key);
  /// The key went up this frame.
  static bool GetKeyUp(KeyCode key);
};

}  // namespace sr
