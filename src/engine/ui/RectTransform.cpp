#include "engine/ui/RectTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/ui/Canvas.h"

namespace sr {

bool UiRect::Contains(Vec2 point) const {
  const Vec2 max = Max();
  return point.x >= min.x && point.x < max.x && point.y >= min.y && point.y < max.y;
}

void RectTransform::Describe(TypeBuilder<RectTransform>& type) {
  type.Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("sizeDelta", &RectTransform::sizeDelta)
      .Field("anchoredPosition", &RectTransform::anchoredPosition);
}

void RectTransform::OnCreate() {
  EnsureLaidOut();
}

void RectTransform::SetAnchorMin(Vec2 value) {
  anchorMin = value;
  ApplyLayout();
}

void RectTransform::SetAnchorMax(Vec2 value) {
  anchorMax = value;
  ApplyLayout();
}

void RectTransform::SetPivot(Vec2 value) {
  pivot = value;
  ApplyLayout();
}

void RectTransform::SetSizeDelta(Vec2 value) {
  sizeDelta = value;
  ApplyLayout();
}

void RectTransform::SetAnchoredPosition(Vec2 value) {
  anchoredPosition = value;
  // Children sit relative to this pivot, so moving it moves them without a new layout.
  ApplyOwnPosition();
}

Vec2 RectTransform::Size() const {
  if (const Canvas* canvas = DrivingCanvas()) return canvas->CanvasSize();
  const RectTransform* parentRect = ParentRect();
  return SizeIn(parentRect != nullptr ? parentRect->Size() : Vec2(0.0f));
}

Vec2 RectTransform::SizeIn(Vec2 parentSize) const {
  return glm::max(parentSize * (anchorMax - anchorMin) + sizeDelta, Vec2(0.0f));
}

UiRect RectTransform::Rect() const {
  const Vec2 size = Size();
  return UiRect{-pivot * size, size};
}

std::array<Vec3, 4> RectTransform::GetWorldCorners() const {
  const UiRect rect = Rect();
  const Vec2 max = rect.Max();
  const Transform& t = GetTransform();
  return {t.TransformPoint(Vec3(rect.min.x, rect.min.y, 0.0f)),
          t.TransformPoint(Vec3(rect.min.x, max.y, 0.0f)),
          t.TransformPoint(Vec3(max.x, max.y, 0.0f)),
          t.TransformPoint(Vec3(max.x, rect.min.y, 0.0f))};
}

RectTransform* RectTransform::ParentRect() const {
  const Transform* parent = GetTransform().Parent();
  return parent != nullptr ? parent->GetObject().GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::DrivingCanvas() const {
  Canvas* canvas = GetComponent<Canvas>();
  return canvas != nullptr && canvas->IsRootCanvas() ? canvas : nullptr;
}

void RectTransform::ApplyLayout() {
  const RectTransform* parentRect = ParentRect();
  if (parentRect != nullptr) {
    const UiRect parent = parentRect->Rect();
    LayOut(&parent, BelowCanvas());
  } else {
    LayOut(nullptr, BelowCanvas());
  }
}

void RectTransform::EnsureLaidOut() {
  const Canvas* canvas = DrivingCanvas();
  if (!LaidOutFromParent(ParentRect(), canvas)) {
    ApplyLayout();
  } else if (canvas == nullptr) {
    MoveTo(AnchorIn(laidOutIn));
  }
}

// A layout places an element from its parent's rect and its own values alone, so the parent's
// rect as its own last layout left it stands for the current one: every change to a rect's
// values lays out its subtree at once, and a resized root canvas is laid out whole at the next
// UI event stage. Own values written past the setters (the inspector) show as a rect that no
// longer follows from them.
bool RectTransform::LaidOutFromParent(const RectTransform* parentRect,
                                      const Canvas* drivingCanvas) const {
  if (!laidOut) return false;
  if (drivingCanvas != nullptr) return laidOutRect.size == drivingCanvas->CanvasSize();
  const UiRect parent = parentRect != nullptr ? parentRect->laidOutRect : UiRect{};
  if ((parentRect != nullptr && !parentRect->laidOut) || parent.min != laidOutIn.min ||
      parent.size != laidOutIn.size)
    return false;
  const Vec2 size = SizeIn(parent.size);
  return laidOutRect.size == size && laidOutRect.min == -pivot * size;
}

bool RectTransform::BelowCanvas() const {
  for (const Transform* t = GetTransform().Parent(); t != nullptr; t = t->Parent()) {
    if (t->GetObject().GetComponent<Canvas>() != nullptr) return true;
  }
  return false;
}

// Hands each child this rect as computed here, so a layout costs one visit per element rather
// than a walk up to the canvas for every size and anchor it needs.
void RectTransform::LayOut(const UiRect* parent, bool belowCanvas) {
  Vec2 size;
  // With no canvas above, a canvas here is a root one and drives the rect.
  const Canvas* canvas = belowCanvas ? nullptr : GetComponent<Canvas>();
  if (canvas != nullptr) {
    size = canvas->CanvasSize();
  } else {
    size = SizeIn(parent != nullptr ? parent->size : Vec2(0.0f));
    MoveTo(parent != nullptr ? AnchorIn(*parent) : Vec2(0.0f));
  }
  const UiRect own{-pivot * size, size};
  laidOut = true;
  laidOutIn = parent != nullptr ? *parent : UiRect{};
  laidOutRect = own;
  const bool childrenBelowCanvas = belowCanvas || canvas != nullptr;
  for (const Transform* child : GetTransform().Children()) {
    if (auto* childRect = child->GetObject().GetComponent<RectTransform>())
      childRect->LayOut(&own, childrenBelowCanvas);
  }
}

Vec2 RectTransform::AnchorIn(const UiRect& parent) const {
  const Vec2 anchor = anchorMin + (anchorMax - anchorMin) * pivot;
  return parent.min + anchor * parent.size;
}

Vec2 RectTransform::AnchorReference() const {
  const RectTransform* parentRect = ParentRect();
  return parentRect != nullptr ? AnchorIn(parentRect->Rect()) : Vec2(0.0f);
}

void RectTransform::SetWorldPosition(Vec3 world) {
  Transform& t = GetTransform();
  t.SetPosition(world);
  if (DrivingCanvas() != nullptr) return;
  anchoredPosition = Vec2(t.LocalPosition()) - AnchorReference();
}

void RectTransform::PlaceAt(SceneObject& object, Vec3 world) {
  if (RectTransform* rect = object.GetComponent<RectTransform>()) {
    rect->SetWorldPosition(world);
  } else {
    object.GetTransform().SetPosition(world);
  }
}

void RectTransform::ApplyOwnPosition() {
  if (DrivingCanvas() != nullptr) return;
  MoveTo(AnchorReference());
}

void RectTransform::MoveTo(Vec2 reference) {
  Transform& t = GetTransform();
  const Vec3 current = t.LocalPosition();
  const Vec3 wanted(reference + anchoredPosition, current.z);
  // Leave the transform untouched when nothing moved, so its change flag stays meaningful.
  if (wanted != current) t.SetLocalPosition(wanted);
}

}  // namespace sr
