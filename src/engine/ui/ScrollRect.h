#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/math/Math.h"
#include "engine/ui/PointerEvents.h"

namespace sr {

class RectTransform;

/// A scroll view: moves its content rect inside a viewport rect by drag and by the mouse wheel.
/// Dragged past an end, the content follows the finger less and less (rubber band); let go, it
/// springs back within about `elasticity` seconds, and a flick glides on, slowing by
/// decelerationRate. The wheel scrolls within the ends. Counts real time, so slow motion does not
/// slow it. Put it on the viewport (with a RectMask2D and a raycast-target graphic, so presses
/// between the entries reach it); the content must be a child of the viewport. Buttons inside
/// keep their clicks: a press that moves UiEventSystem::kDragThreshold becomes a drag of the view.
class ScrollRect final : public Behaviour,
                         public IPointerDownHandler,
                         public IDragHandler,
                         public IPointerUpHandler,
                         public IScrollHandler {
 public:
  Ref<RectTransform> content;       ///< what moves; a child of the viewport
  Ref<RectTransform> viewport;      ///< the window it is seen through; none: this object's rect
  bool horizontal = false;          ///< scrolls sideways
  bool vertical = true;             ///< scrolls up and down
  float elasticity = 0.1f;          ///< seconds to spring back after an overshoot
  bool inertia = true;              ///< a flick keeps gliding after the finger lifts
  float decelerationRate = 0.135f;  ///< share of the glide speed left after one second, 0..1
  float scrollSensitivity = 60.0f;  ///< canvas units per wheel notch

  static void Describe(TypeBuilder<ScrollRect>& type);

  /// The content's speed, canvas units per second (its gliding after a flick).
  Vec2 Velocity() const { return velocity; }
  /// True while a finger drags the content.
  bool IsDragging() const { return dragging; }
  /// How far the content would have to move to sit within the viewport's ends again (0 on an
  /// axis where it does), canvas units of the viewport.
  Vec2 OverscrollOffset() const;
  /// Where the view stands: 0 at the start (top, or left), 1 at the end, per axis; 0 where the
  /// content fits the view.
  Vec2 NormalizedPosition() const;
  /// Moves the content to a normalized position (see NormalizedPosition), clamped to 0..1.
  void SetNormalizedPosition(Vec2 position);

  void OnPointerDown(const PointerEvent& event) override;
  void OnDrag(const PointerEvent& event) override;
  void OnPointerUp(const PointerEvent& event) override;
  void OnScroll(const PointerEvent& event) override;
  /// The spring back and the glide, after every drag of the frame.
  void OnLateFrame() override;

 private:
  struct Bounds {
    Vec2 min{0.0f}, max{0.0f};
  };
  RectTransform* View() const;
  // The content's rect in the viewport's space, moved by `delta`, widened to the view's size
  // around its pivot where it is smaller.
  Bounds ContentBounds(Vec2 delta) const;
  Bounds ViewBounds() const;
  Vec2 OffsetFor(Vec2 delta) const;
  void Place(Vec2 position);
  Vec2 Mask(Vec2 moved, Vec2 unmoved) const;

  bool dragging = false;
  Vec2 pointerStart{0.0f};  // viewport space
  Vec2 contentStart{0.0f};
  Vec2 previousPosition{0.0f};
  Vec2 velocity{0.0f};
};

}  // namespace sr
