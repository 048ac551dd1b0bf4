#pragma once

// What the UI event system tells UI elements about the pointer, and the interfaces through which
// it tells them. A behaviour inherits the interfaces of the events it wants:
//   class Joystick : public Behaviour, public IPointerDownHandler, public IDragHandler,
//                    public IPointerUpHandler { ... };

#include "engine/math/Math.h"

namespace sr {

class Camera;
class SceneObject;

/// One pointer event. Positions are screen pixels, origin bottom-left, y up. The pointers are
/// borrowed for the handler's call only.
struct PointerEvent {
  Vec2 position{0.0f};       ///< where the pointer is now
  Vec2 pressPosition{0.0f};  ///< where this press went down
  Vec2 delta{0.0f};          ///< movement since the previous event of this press
  const Camera* pressEventCamera =
      nullptr;  ///< camera of the canvas hit at the down; nullptr: overlay
  SceneObject* pressRaycast =
      nullptr;             ///< the element hit at the down (the handler may be above it)
  Vec2 scrollDelta{0.0f};  ///< a wheel event: notches turned, +y away from the user
};

/// Receives the down of a press that hit this object or an element below it.
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  /// The pointer went down on this object (or on an element below it without a down handler).
  virtual void OnPointerDown(const PointerEvent& event) = 0;
};

/// Receives the moves of a press that went down on this object, wherever the pointer goes.
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  /// The held pointer moved.
  virtual void OnDrag(const PointerEvent& event) = 0;
};

/// Receives the end of a press whose down this object received, wherever the pointer is.
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  /// The pointer went up.
  virtual void OnPointerUp(const PointerEvent& event) = 0;
};

/// Receives a press that went down and up on this object.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  /// The pointer went down and up over this object, in any path between.
  virtual void OnPointerClick(const PointerEvent& event) = 0;
};

/// Receives the mouse wheel turned while the pointer is over this object or an element below it.
class IScrollHandler {
 public:
  virtual ~IScrollHandler() = default;
  /// The wheel turned by event.scrollDelta notches with the pointer at event.position.
  virtual void OnScroll(const PointerEvent& event) = 0;
};

}  // namespace sr
