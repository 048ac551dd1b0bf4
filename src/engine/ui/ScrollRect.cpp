#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/UiEventSystem.h"

namespace sr {
namespace {

// How far the content follows a finger that pulls it `overshoot` past an end: ever less, never
// more than the view's size.
float RubberDelta(float overshoot, float viewSize) {
  if (viewSize <= 0.0f) return 0.0f;
  const float follow = (1.0f - 1.0f / (std::abs(overshoot) * 0.55f / viewSize + 1.0f)) * viewSize;
  return std::copysign(follow, overshoot);
}

constexpr float kStillSpeed = 1.0f;    // canvas units per second below which the glide stops
constexpr float kSnapDistance = 0.5f;  // canvas units from an end at which the spring lets go

}  // namespace

void ScrollRect::Describe(TypeBuilder<ScrollRect>& type) {
  type.Field("content", &ScrollRect::content)
      .Field("viewport", &ScrollRect::viewport)
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("vertical", &ScrollRect::vertical)
      .Field("elasticity", &ScrollRect::elasticity)
      .Field("inertia", &ScrollRect::inertia)
      .Field("decelerationRate", &ScrollRect::decelerationRate)
      .Field("scrollSensitivity", &ScrollRect::scrollSensitivity);
}

RectTransform* ScrollRect::View() const {
  if (RectTransform* rect = viewport.Get()) return rect;
  return GetComponent<RectTransform>();
}

ScrollRect::Bounds ScrollRect::ViewBounds() const {
  const RectTransform* view = View();
  if (view == nullptr) return {};
  const UiRect rect = view->Rect();
  return {rect.min, rect.Max()};
}

ScrollRect::Bounds ScrollRect::ContentBounds(Vec2 delta) const {
  const RectTransform* view = View();
  const RectTransform* moving = content.Get();
  if (view == nullptr || moving == nullptr) return {};
  Bounds bounds{Vec2(1.0e30f), Vec2(-1.0e30f)};
  for (const Vec3& corner : moving->GetWorldCorners()) {
    const Vec2 p = Vec2(view->GetTransform().InverseTransformPoint(corner)) + delta;
    bounds.min = glm::min(bounds.min, p);
    bounds.max = glm::max(bounds.max, p);
  }
  const Bounds viewBounds = ViewBounds();
  const Vec2 size = bounds.max - bounds.min;
  const Vec2 viewSize = viewBounds.max - viewBounds.min;
  const Vec2 pivot = moving->Pivot();
  for (int axis = 0; axis < 2; ++axis) {
    const float extra = viewSize[axis] - size[axis];
    if (extra <= 0.0f) continue;
    bounds.min[axis] -= extra * pivot[axis];
    bounds.max[axis] += extra * (1.0f - pivot[axis]);
  }
  return bounds;
}

Vec2 ScrollRect::OffsetFor(Vec2 delta) const {
  const Bounds c = ContentBounds(delta);
  const Bounds v = ViewBounds();
  Vec2 offset(0.0f);
  const bool axes[2] = {horizontal, vertical};
  for (int axis = 0; axis < 2; ++axis) {
    if (!axes[axis]) continue;
    // Beyond a hair of rounding, so a view at rest does not creep.
    constexpr float kEpsilon = 1.0e-3f;
    if (c.min[axis] > v.min[axis] + kEpsilon) {
      offset[axis] = v.min[axis] - c.min[axis];
    } else if (c.max[axis] < v.max[axis] - kEpsilon) {
      offset[axis] = v.max[axis] - c.max[axis];
    }
  }
  return offset;
}

Vec2 ScrollRect::OverscrollOffset() const {
  return content == nullptr ? Vec2(0.0f) : OffsetFor(Vec2(0.0f));
}

Vec2 ScrollRect::Mask(Vec2 moved, Vec2 unmoved) const {
  return Vec2(horizontal ? moved.x : unmoved.x, vertical ? moved.y : unmoved.y);
}

void ScrollRect::Place(Vec2 position) {
  RectTransform* moving = content.Get();
  if (moving == nullptr) return;
  position = Mask(position, moving->AnchoredPosition());
  if (position != moving->AnchoredPosition()) moving->SetAnchoredPosition(position);
}

Vec2 ScrollRect::NormalizedPosition() const {
  const RectTransform* moving = content.Get();
  if (moving == nullptr) return Vec2(0.0f);
  const Bounds c = ContentBounds(Vec2(0.0f));
  const Bounds v = ViewBounds();
  Vec2 result(0.0f);
  const Vec2 travel = (c.max - c.min) - (v.max - v.min);
  // x runs from the content's left edge at the view's left; y from its top edge at the top.
  if (travel.x > 0.0f) result.x = (v.min.x - c.min.x) / travel.x;
  if (travel.y > 0.0f) result.y = (c.max.y - v.max.y) / travel.y;
  return result;
}

void ScrollRect::SetNormalizedPosition(Vec2 position) {
  RectTransform* moving = content.Get();
  if (moving == nullptr) return;
  const Vec2 target = glm::clamp(position, Vec2(0.0f), Vec2(1.0f));
  const Bounds c = ContentBounds(Vec2(0.0f));
  const Bounds v = ViewBounds();
  const Vec2 travel = glm::max((c.max - c.min) - (v.max - v.min), Vec2(0.0f));
  const Vec2 now = NormalizedPosition();
  // Content moving left or down shows what lies further right or lower.
  const Vec2 delta((now.x - target.x) * travel.x, (target.y - now.y) * travel.y);
  Place(moving->AnchoredPosition() + delta);
  velocity = Vec2(0.0f);
}

void ScrollRect::OnPointerDown(const PointerEvent&) {
  // A finger on a gliding list catches it.
  velocity = Vec2(0.0f);
}

void ScrollRect::OnDrag(const PointerEvent& event) {
  RectTransform* moving = content.Get();
  const RectTransform* view = View();
  if (moving == nullptr || view == nullptr) return;
  Vec2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, event.position,
                                                                event.pressEventCamera, local))
    return;
  if (!dragging) {
    // A short wobble of a tap on an entry does not move the list.
    if (glm::distance(event.position, event.pressPosition) < UiEventSystem::kDragThreshold) return;
    dragging = true;
    pointerStart = local;
    contentStart = moving->AnchoredPosition();
    previousPosition = contentStart;
    velocity = Vec2(0.0f);
    return;
  }
  Vec2 position = contentStart + (local - pointerStart);
  const Vec2 offset = OffsetFor(position - moving->AnchoredPosition());
  position += offset;
  const Bounds v = ViewBounds();
  for (int axis = 0; axis < 2; ++axis) {
    if (offset[axis] != 0.0f)
      position[axis] -= RubberDelta(offset[axis], v.max[axis] - v.min[axis]);
  }
  Place(position);
}

void ScrollRect::OnPointerUp(const PointerEvent&) {
  dragging = false;
}

void ScrollRect::OnScroll(const PointerEvent& event) {
  RectTransform* moving = content.Get();
  if (moving == nullptr) return;
  Vec2 notches = event.scrollDelta;
  // A plain wheel turns a sideways-only list.
  if (horizontal && !vertical && notches.x == 0.0f) notches.x = -notches.y;
  // Turning the wheel away from the user shows what lies above: the content moves down.
  Vec2 position = moving->AnchoredPosition() + Vec2(-notches.x, -notches.y) * scrollSensitivity;
  position += OffsetFor(position - moving->AnchoredPosition());
  velocity = Vec2(0.0f);
  Place(position);
}

void ScrollRect::OnLateFrame() {
  RectTransform* moving = content.Get();
  const float dt = Time::unscaledDeltaTime;
  if (moving == nullptr || !(dt > 0.0f)) return;
  Vec2 position = moving->AnchoredPosition();
  if (!dragging) {
    const Vec2 offset = OffsetFor(Vec2(0.0f));
    if (offset != Vec2(0.0f) || velocity != Vec2(0.0f)) {
      const bool axes[2] = {horizontal, vertical};
      for (int axis = 0; axis < 2; ++axis) {
        if (!axes[axis]) {
          velocity[axis] = 0.0f;
        } else if (offset[axis] != 0.0f) {
          Vec3 speed(velocity[axis], 0.0f, 0.0f);
          position[axis] = SmoothDamp(Vec3(position[axis], 0.0f, 0.0f),
                                      Vec3(position[axis] + offset[axis], 0.0f, 0.0f), speed,
                                      std::max(elasticity, 1.0e-3f), dt)
                               .x;
          velocity[axis] = std::abs(speed.x) < kStillSpeed ? 0.0f : speed.x;
          // The spring's tail would creep on for ever: the last fraction of a unit snaps.
          if (velocity[axis] == 0.0f && std::abs(offset[axis]) < kSnapDistance)
            position[axis] = moving->AnchoredPosition()[axis] + offset[axis];
        } else if (inertia) {
          velocity[axis] *= std::pow(Clamp01(decelerationRate), dt);
          if (std::abs(velocity[axis]) < kStillSpeed) velocity[axis] = 0.0f;
          position[axis] += velocity[axis] * dt;
        } else {
          velocity[axis] = 0.0f;
        }
      }
      Place(position);
    }
  } else if (inertia) {
    // The finger's recent speed, smoothed over about a tenth of a second.
    const Vec2 moved = (position - previousPosition) / dt;
    velocity = Mask(glm::mix(velocity, moved, std::min(1.0f, dt * 10.0f)), Vec2(0.0f));
  }
  previousPosition = moving->AnchoredPosition();
}

}  // namespace sr
