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
  ApplyLayout();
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
  const Vec2 parentSize = parentRect != nullptr ? parentRect->Size() : Vec2(0.0f);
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
  if (const RectTransform* parentRect = ParentRect()) {
    const UiRect parent = parentRect->Rect();
    LayOut(&parent);
  } else {
    LayOut(nullptr);
  }
}

// Hands each child this rect as computed here, so a layout costs one visit per element rather
// than a walk up to the canvas for every size and anchor it needs.
void RectTransform::LayOut(const UiRect* parent) {
  Vec2 size;
  if (const Canvas* canvas = DrivingCanvas()) {
    size = canvas->CanvasSize();
  } else {
    const Vec2 parentSize = parent != nullptr ? parent->size : Vec2(0.0f);
    size = glm::max(parentSize * (anchorMax - anchorMin) + sizeDelta, Vec2(0.0f));
    MoveTo(parent != nullptr ? AnchorIn(*parent) : Vec2(0.0f));
  }
  const UiRect own{-pivot * size, size};
  for (const Transform* child : GetTransform().Children()) {
    if (auto* childRect = child->GetObject().GetComponent<RectTransform>()) childRect->LayOut(&own);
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
