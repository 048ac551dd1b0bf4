#pragma once

#include <array>

#include "engine/core/Behaviour.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/math/Math.h"

namespace sr {

class Canvas;
class SceneObject;

/// An axis-aligned rectangle in some 2D space: the lower-left corner and the size.
struct UiRect {
  Vec2 min{0.0f};   ///< lower-left corner
  Vec2 size{0.0f};  ///< width and height, never negative for a laid-out rect

  /// The upper-right corner.
  Vec2 Max() const { return min + size; }
  /// The middle.
  Vec2 Center() const { return min + size * 0.5f; }
  /// True for points with min <= p < max on both axes, so that touching rects share no point.
  bool Contains(Vec2 point) const;
};

/// The 2D layout of a UI element, relative to the rect of its parent's RectTransform.
///
/// The anchors are fractions of the parent rect; the element's size is the span between its
/// anchors plus sizeDelta, and its pivot (a fraction of its own rect) sits anchoredPosition away
/// from the anchor reference point (the point between the anchors picked by the pivot). All
/// lengths are canvas units.
///
/// The object's Transform keeps the world placement: the rect writes the Transform's local x and
/// y (the pivot's place in the parent's local space, whose origin is the parent's pivot) whenever
/// a layout value changes, and leaves local z, rotation and scale to the object. The rect of a
/// root canvas is driven by its Canvas instead: it covers the whole screen. A parent without a
/// RectTransform counts as an empty rect at its origin.
class RectTransform final : public Behaviour {
 public:
  static void Describe(TypeBuilder<RectTransform>& type);
  /// Lays out the loaded values (see EnsureLaidOut).
  void OnCreate() override;

  /// Lower-left anchor, a fraction of the parent rect. Default (0.5, 0.5).
  Vec2 AnchorMin() const { return anchorMin; }
  /// Upper-right anchor, a fraction of the parent rect. Default (0.5, 0.5).
  Vec2 AnchorMax() const { return anchorMax; }
  /// The point of this rect that the position places, a fraction of it. Default (0.5, 0.5).
  Vec2 Pivot() const { return pivot; }
  /// Size minus the span between the anchors, canvas units. Default (100, 100).
  Vec2 SizeDelta() const { return sizeDelta; }
  /// The pivot's offset from the anchor reference point, canvas units. Default (0, 0).
  Vec2 AnchoredPosition() const { return anchoredPosition; }
  /// Setters lay out this element and everything below it at once.
  void SetAnchorMin(Vec2 value);
  /// See SetAnchorMin.
  void SetAnchorMax(Vec2 value);
  /// See SetAnchorMin.
  void SetPivot(Vec2 value);
  /// See SetAnchorMin.
  void SetSizeDelta(Vec2 value);
  /// Moves this element (and with it its children).
  void SetAnchoredPosition(Vec2 value);
  /// Puts the pivot at a world point, as moving the element by hand: the transform goes there and
  /// anchoredPosition follows (local z too), so later layouts keep it there.
  void SetWorldPosition(Vec3 world);
  /// Moves any object to a world point: a UI element through SetWorldPosition, anything else
  /// through its transform.
  static void PlaceAt(SceneObject& object, Vec3 world);

  /// The rect in the object's local space (origin at the pivot), canvas units.
  UiRect Rect() const;
  /// The rect's width and height, canvas units.
  Vec2 Size() const;
  /// The corners in world space: bottom-left, top-left, top-right, bottom-right.
  std::array<Vec3, 4> GetWorldCorners() const;

  /// The parent object's RectTransform, or nullptr.
  RectTransform* ParentRect() const;
  /// The root Canvas on this same object, which drives this rect; nullptr for other rects.
  Canvas* DrivingCanvas() const;
  /// Writes the Transform's local position from the layout, then lays out the children's rects
  /// (their positions depend on this rect's size and pivot).
  void ApplyLayout();
  /// ApplyLayout, unless this element was last laid out from the rect its parent has now (a tree
  /// activated at once is laid out by its topmost element): then only its own position is put
  /// back where the layout placed it, in case something moved the transform since.
  void EnsureLaidOut();

 private:
  void ApplyOwnPosition();
  // `belowCanvas`: some ancestor holds a Canvas, so no element below can be a root canvas.
  void LayOut(const UiRect* parent, bool belowCanvas);
  bool BelowCanvas() const;
  // The size this element takes in a parent rect of `parentSize`.
  Vec2 SizeIn(Vec2 parentSize) const;
  // Whether the last layout was made from the parent's current rect and the canvas's size.
  bool LaidOutFromParent(const RectTransform* parentRect, const Canvas* drivingCanvas) const;
  // Puts the pivot at `reference` + anchoredPosition in the parent's space.
  void MoveTo(Vec2 reference);
  // The point of the parent rect that anchoredPosition counts from, in its local space.
  Vec2 AnchorReference() const;
  Vec2 AnchorIn(const UiRect& parent) const;

  Vec2 anchorMin{0.5f};         ///< lower-left anchor, fraction of the parent rect
  Vec2 anchorMax{0.5f};         ///< upper-right anchor, fraction of the parent rect
  Vec2 pivot{0.5f};             ///< fraction of this rect; the point the position places
  Vec2 sizeDelta{100.0f};       ///< size minus the span between the anchors, canvas units
  Vec2 anchoredPosition{0.0f};  ///< pivot minus the anchor reference point, canvas units

  // What the last layout was made from, so that an element created right after its parent laid
  // it out is not laid out again.
  bool laidOut = false;
  UiRect laidOutIn;    // the parent's rect it was handed (empty without a parent rect)
  UiRect laidOutRect;  // this rect, as handed to the children
};

}  // namespace sr
