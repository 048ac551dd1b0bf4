#pragma once

#include <vector>

#include "engine/core/FrameSystem.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/ui/PointerEvents.h"

namespace sr {

class Camera;
class Canvas;
class Scene;
class SceneObject;

/// What a screen point hits in the UI.
struct UiHit {
  SceneObject* object = nullptr;  ///< the topmost raycast target under the point; nullptr: none
  Canvas* canvas = nullptr;       ///< the root canvas it belongs to
  Camera* camera = nullptr;       ///< that canvas's camera; nullptr for an overlay
};

/// The UI event system of one app run: a frame system that, in the frame's UI-event stage, lays out
/// every root canvas and turns the primary touch of Input into pointer events for UI elements.
///
/// A down goes to the topmost hit element (see Raycast) or, bubbling up, the nearest ancestor
/// with an enabled IPointerDownHandler. Drags go to the nearest IDragHandler at or above the hit
/// element, and the up to the down's receiver (or, if there was none, the click receiver) —
/// wherever the pointer is by then. A click goes out when the up lands over the same click
/// receiver as the down. Receivers that have been destroyed, deactivated or disabled since the
/// down get nothing more from that press.
///
/// When a press moves kDragThreshold pixels and its drag receiver is another object than its
/// down receiver (a list entry's button inside a scroll view), the drag receiver takes the press
/// over: the down receiver gets its up at once, no click follows, and the final up goes to the
/// drag receiver.
///
/// A point that hits no UI element is cast into the world: the main camera's ray through it finds
/// the nearest collider (triggers too) in the physics world, and that object takes the place of
/// a UI element above, so its behaviours receive down, drag, up and click as UI elements do (an
/// object needs a collider to receive taps). The mouse wheel goes to the nearest IScrollHandler
/// at or above the UI element under the pointer.
class UiEventSystem final : public FrameSystem {
 public:
  explicit UiEventSystem(Scene& scene);
  /// Uninstalls the system if it is Current().
  ~UiEventSystem() override;
  UiEventSystem(const UiEventSystem&) = delete;
  UiEventSystem& operator=(const UiEventSystem&) = delete;

  /// The system of the running app run; nullptr when there is none.
  static UiEventSystem* Current() { return current; }
  /// Installs the run's system (nullptr uninstalls). Not owned.
  static void SetCurrent(UiEventSystem* system) { current = system; }

  /// FrameStage::UiEvents: lays out the canvases, then this frame's primary touch: a down starts a
  /// press, a held touch that moved drags, an up ends the press.
  void DeliverUiEvents() override;

  /// Starts a press at `screen` (pixels, bottom-left origin). A press still open is ended first.
  void PointerDown(Vec2 screen);
  /// Moves the pressed pointer; nothing happens without a press or without movement.
  void PointerMove(Vec2 screen);
  /// Ends the press at `screen`; nothing happens without a press.
  void PointerUp(Vec2 screen);

  static constexpr float kDragThreshold = 10.0f;  ///< pixels a press moves before it is a drag

  /// The topmost raycast target under a screen point, over every canvas layer (see
  /// IsCanvasLayer): overlay canvases above camera-space ones, then higher sortOrder, then the
  /// later canvas in the hierarchy; within a layer later siblings and children are above earlier
  /// ones and their parents. Elements under a RectMask2D are hit only inside it.
  UiHit Raycast(Vec2 screen) const;
  /// The object whose collider the main camera's ray through a screen point meets first (within
  /// its far plane), or nullptr without a hit, a main camera or a physics world.
  SceneObject* RaycastWorld(Vec2 screen) const;
  /// Lays out every active root canvas now.
  void UpdateLayouts();

  /// True when the last pointer-down hit a UI element (until the next down).
  bool IsPointerOverUi() const { return pointerOverUi; }
  /// True between a down and its up.
  bool IsPressed() const { return pressed; }
  /// The object that received the open press's down (nullptr if none or gone).
  SceneObject* PressTarget() const { return pressTarget.Get(); }

 private:
  void CollectRootCanvases(std::vector<Canvas*>& out) const;
  PointerEvent MakeEvent(Vec2 screen) const;
  // What a press at `screen` lands on: the UI element hit, else the world's object.
  SceneObject* PointerTarget(Vec2 screen, UiHit& hit) const;
  void Scroll(Vec2 screen, Vec2 notches);

  static inline UiEventSystem* current = nullptr;

  Scene& scene;
  bool pressed = false;
  bool pointerOverUi = false;
  bool dragging = false;  // the open press has moved kDragThreshold
  Vec2 pressPosition{0.0f};
  Vec2 lastPosition{0.0f};
  Ref<SceneObject> pressRaycast;  // the element hit by the down
  Ref<SceneObject> pressTarget;   // down and up
  Ref<SceneObject> dragTarget;
  Ref<SceneObject> clickTarget;
  Ref<Camera> pressCamera;
  mutable std::vector<Canvas*> canvases;  // scratch for Raycast and UpdateLayouts
};

}  // namespace sr
