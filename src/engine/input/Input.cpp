/*
 * Turns raw touch, key and wheel events into input state that holds for one frame. The push
 * methods only append to the pending queue; PollInput swaps that queue out, or asks a feed for
 * events instead, and runs the batch through Apply in order. Held keys and the primary finger
 * carry over between polls and decide which later events count. The Input functions look up the
 * installed system on each call and fall back to false or zero without one.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"

namespace sr {

InputEvent InputEvent::Touch(TouchPhase phase, Vec2 position, int fingerId) {
  InputEvent event;
  event.kind = Kind::Touch;
  event.phase = phase;
  event.position = position;
  event.fingerId = fingerId;
  return event;
}

InputEvent InputEvent::Key(KeyCode key, bool down) {
  InputEvent event;
  event.kind = Kind::Key;
  event.key = key;
  event.down = down;
  return event;
}

InputEvent InputEvent::Wheel(Vec2 notches) {
  InputEvent event;
  event.kind = Kind::Wheel;
  event.wheel = notches;
  return event;
}

InputSystem::InputSystem() {
  pending.reserve(kQueueReserve);
  applying.reserve(kQueueReserve);
}

InputSystem::~InputSystem() {
  // A newer system may have been installed since, and destroying this one must leave it in place.
  if (current == this) current = nullptr;
}

void InputSystem::PushTouch(TouchPhase phase, Vec2 position, int fingerId) {
  pending.push_back(InputEvent::Touch(phase, position, fingerId));
}

void InputSystem::PushKey(KeyCode key, bool down) {
  pending.push_back(InputEvent::Key(key, down));
}

void InputSystem::PushWheel(Vec2 notches) {
  pending.push_back(InputEvent::Wheel(notches));
}

void InputSystem::Push(const InputEvent& event) {
  pending.push_back(event);
}

// Both buffers keep their capacity across the swap, so a steady frame allocates nothing.
void InputSystem::PollInput() {
  const int64_t frame = Time::frameCount;
  applying.clear();
  if (feed != nullptr) {
    // Live events are thrown away each frame, so they don't pile up and burst out once the feed is
    // removed.
    pending.clear();
    feed->Feed(frame, applying);
  } else {
    applying.swap(pending);
  }
  // Only the one-frame state is cleared; touchHeld, keysHeld, primaryFinger and touchPosition must
  // survive, or a key held across frames would seem released.
  touchDown = false;
  touchUp = false;
  wheelDelta = Vec2(0.0f);
  keysDown.reset();
  keysUp.reset();
  for (const InputEvent& event : applying) {
    Apply(event);
    // The recorder also gets events that Apply ignored, such as a second finger's. Anything it
    // pushes lands in pending, so this loop over applying stays valid.
    if (recorder != nullptr) recorder->OnApplied(frame, event);
  }
  applying.clear();
}

bool InputSystem::KeyDown(std::string_view name) {
  const KeyCode key = KeyFromName(name);
  if (key != KeyCode::None) return KeyDown(key);
  const bool warned = std::find(warnedNames.begin(), warnedNames.end(), name) != warnedNames.end();
  if (!warned) {
    warnedNames.emplace_back(name);
    Log::Warning("input: no key is named '", name, "'; see KeyCode.h for the names");
  }
  return false;
}

// No up flags are raised for what was held, and a key release that arrives later is ignored
// because keysHeld is empty. The last touchPosition stays.
void InputSystem::Reset() {
  pending.clear();
  applying.clear();
  touchDown = touchHeld = touchUp = false;
  primaryFinger = -1;
  wheelDelta = Vec2(0.0f);
  keysDown.reset();
  keysHeld.reset();
  keysUp.reset();
}

Vec2 InputSystem::FromTopLeft(Vec2 topLeftPixels) {
  // On a screen 1080 pixels high, y = 100 from the top becomes 980 from the bottom.
  return {topLeftPixels.x, static_cast<float>(Screen::height) - topLeftPixels.y};
}

bool InputSystem::Test(const KeySet& set, KeyCode key) {
  // bitset::test throws on an index past its size, so such codes are answered with false first.
  const auto index = static_cast<size_t>(key);
  return index < set.size() && set.test(index);
}

void InputSystem::Apply(const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::Touch:
      ApplyTouch(event);
      return;
    case InputEvent::Kind::Key:
      ApplyKey(event);
      return;
    case InputEvent::Kind::Wheel:
      wheelDelta += event.wheel;
      return;
  }
}

void InputSystem::ApplyTouch(const InputEvent& event) {
  switch (event.phase) {
    case TouchPhase::Down:
      if (primaryFinger >= 0 || event.fingerId < 0) return;
      primaryFinger = event.fingerId;
      touchDown = true;
      touchHeld = true;
      touchPosition = event.position;
      return;
    case TouchPhase::Move:
      // The mouse moves with its button up too; the pointer follows it then.
      if (event.fingerId == primaryFinger || (primaryFinger < 0 && event.fingerId == 0))
        touchPosition = event.position;
      return;
    case TouchPhase::Up:
      // If finger 1 went down before finger 2, lifting 1 frees primaryFinger, yet 2 stays ignored
      // until it goes down again.
      if (event.fingerId != primaryFinger) return;
      primaryFinger = -1;
      touchUp = true;
      touchHeld = false;
      touchPosition = event.position;
      return;
  }
}

void InputSystem::ApplyKey(const InputEvent& event) {
  const auto index = static_cast<size_t>(event.key);
  if (event.key == KeyCode::None || index >= kKeyCodeCount) return;
  if (event.down) {
    if (keysHeld.test(index)) return;  // auto-repeat
    keysDown.set(index);
    keysHeld.set(index);
  } else {
    // A release of a key pressed before the run (or before focus came back) is not news.
    if (!keysHeld.test(index)) return;
    // keysDown is left alone, so a press and release in one batch set both flags, and KeyHeld
    // still answers true for that frame.
    keysUp.set(index);
    keysHeld.reset(index);
  }
}

bool Input::GetTouchDown() {
  const InputSystem* system = InputSystem::Current();
  return system != nullptr && system->TouchDown();
}

bool Input::GetTouch() {
  const InputSystem* system = InputSystem::Current();
  return system != nullptr && system->TouchHeld();
}

bool Input::GetTouchUp() {
  const InputSystem* system = InputSystem::Current();
  return system != nullptr && system->TouchUp();
}

Vec2 Input::TouchPosition() {
  const InputSystem* system = InputSystem::Current();
  return system != nullptr ? system->TouchPosition() : Vec2(0.0f);
}

Vec2 Input::WheelDelta() {
  const InputSystem* system = InputSystem::Current();
  return system != nullptr ? system->WheelDelta() : Vec2(0.0f);
}

bool Input::GetKeyDown(KeyCode key) {
  const InputSystem* system = InputSystem::Current();
  return system != nullptr && system->KeyDown(key);
}

bool Input::GetKeyDown(std::string_view name) {
  // Not const, unlike the others: the lookup by name may add to warnedNames.
  InputSystem* system = InputSystem::Current();
  return system != nullptr && system->KeyDown(name);
}

bool Input::GetKey(KeyCode key) {
  const InputSystem* system = InputSystem::Current();
  return system != nullptr && system->KeyHeld(key);
}

bool Input::GetKeyUp(KeyCode key) {
  const InputSystem* system = InputSystem::Current();
  return system != nullptr && system->KeyUp(key);
}

}  // namespace sr
