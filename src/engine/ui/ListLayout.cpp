/*
 * Places active child rects by walking them in order with a running length, then sizes its own
 * rect from that length. Arrange runs at start and on every late frame, so it calls setters only
 * for values that differ; each of them lays out or moves rects.
 */
#include "engine/ui/ListLayout.h"

#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace sr {

void ListLayout::Describe(TypeBuilder<ListLayout>& type) {
  type.Field("horizontal", &ListLayout::horizontal)
      .Field("spacing", &ListLayout::spacing)
      .Field("padding", &ListLayout::padding)
      .Field("fitContent", &ListLayout::fitContent);
}

void ListLayout::OnStart() {
  Arrange();
}

void ListLayout::OnLateFrame() {
  Arrange();
}

void ListLayout::Arrange() {
  RectTransform* own = GetComponent<RectTransform>();
  if (own == nullptr) return;
  const int axis = horizontal ? 0 : 1;
  float length = padding;
  bool first = true;
  for (const Transform* child : GetTransform().Children()) {
    SceneObject& object = child->GetObject();
    RectTransform* rect = object.GetComponent<RectTransform>();
    // Skipped before the spacing is added, so an inactive child leaves no gap.
    if (rect == nullptr || !object.ActiveSelf()) continue;
    if (!first) length += spacing;
    first = false;
    // Each child hangs from the start edge: the top for a column, the left for a row.
    const float start = horizontal ? 0.0f : 1.0f;
    Vec2 anchorMin = rect->AnchorMin(), anchorMax = rect->AnchorMax(), pivot = rect->Pivot();
    anchorMin[axis] = anchorMax[axis] = pivot[axis] = start;
    if (rect->AnchorMin() != anchorMin) rect->SetAnchorMin(anchorMin);
    if (rect->AnchorMax() != anchorMax) rect->SetAnchorMax(anchorMax);
    if (rect->Pivot() != pivot) rect->SetPivot(pivot);
    Vec2 position = rect->AnchoredPosition();
    // y points up, so a column counts downwards: padding 10, spacing 5 and children 40 tall give
    // -10, then -55.
    position[axis] = horizontal ? length : -length;
    if (position != rect->AnchoredPosition()) rect->SetAnchoredPosition(position);
    // The anchors now coincide on this axis, so this size does not depend on the parent's, which
    // may change below.
    length += rect->Size()[axis];
  }
  length += padding;
  if (!fitContent) return;
  // Grows away from its pivot's side as the anchors allow: sizeDelta carries the length.
  Vec2 size = own->SizeDelta();
  // The share the anchors take from the parent: size 300 with sizeDelta -20 gives 320, so a length
  // of 500 needs sizeDelta 180.
  const float span = own->Size()[axis] - size[axis];
  size[axis] = length - span;
  if (size != own->SizeDelta()) own->SetSizeDelta(size);
}

}  // namespace sr
