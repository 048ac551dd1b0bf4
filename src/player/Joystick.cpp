/*
 * Turns a finger's screen position into a stored input vector of length 1 at most and moves the
 * handle to match. OnPointerDown and OnDrag recompute the vector from scratch, HandleInput applies
 * the dead zone and the length limit, and OnPointerUp clears it. The getters read that vector and
 * optionally snap it to -1, 0 or 1. OnStart has to run first, since it centres the pivots and
 * finds the canvas on which the drag's measurements rest.
 */
#include "player/Joystick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace spellrun {
namespace {

constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kAngleEpsilon = 1e-15f;        // shorter inputs count as pointing straight up
constexpr float kNormaliseEpsilon = 1e-5f;     // shorter vectors normalise to zero
constexpr float kHorizontalDeadAngle = 22.5f;  // degrees from straight up or down
constexpr float kVerticalDeadLow = 67.5f;      // degrees from straight up: the sideways band
constexpr float kVerticalDeadHigh = 112.5f;

sr::Vec2 Normalised(sr::Vec2 v) {
  const float length = glm::length(v);
  return length > kNormaliseEpsilon ? v / length : sr::Vec2(0.0f);
}

// Component-wise a / b; a zero-sized background gives no input instead of infinities.
sr::Vec2 SafeDivide(sr::Vec2 a, sr::Vec2 b) {
  return {b.x != 0.0f ? a.x / b.x : 0.0f, b.y != 0.0f ? a.y / b.y : 0.0f};
}

// Zero would give -1, so Snap returns before calling this for a zero value.
float Sign(float value) {
  return value > 0.0f ? 1.0f : -1.0f;
}

}  // namespace

void Joystick::Describe(sr::TypeBuilder<Joystick>& type) {
  DescribeJoystick(type);
}

void Joystick::OnStart() {
  handleRange = std::fabs(handleRange);
  deadZone = std::fabs(deadZone);
  baseRect = GetComponent<sr::RectTransform>();
  canvas = GetObject().GetComponentInParent<sr::Canvas>(true);
  // Without a canvas the joystick still works: OnDrag then uses no camera and a scale of 1.
  if (canvas == nullptr) sr::Log::Error("The Joystick is not placed inside a canvas");

  const sr::Vec2 center(0.5f);
  // OnDrag takes the background's position as its centre, which holds only with the pivot in the
  // middle.
  if (sr::RectTransform* back = background.Get()) back->SetPivot(center);
  if (sr::RectTransform* knob = handle.Get()) {
    knob->SetAnchorMin(center);
    knob->SetAnchorMax(center);
    knob->SetPivot(center);
    knob->SetAnchoredPosition(sr::Vec2(0.0f));
  }
}

void Joystick::OnPointerDown(const sr::PointerEvent& event) {
  OnDrag(event);
}

void Joystick::OnDrag(const sr::PointerEvent& event) {
  // A nested canvas draws and scales with its root, so the root decides camera and scale.
  sr::Canvas* root = canvas != nullptr ? &canvas->RootCanvas() : nullptr;
  cam = root != nullptr ? root->RenderCamera() : nullptr;
  const sr::RectTransform* back = background.Get();
  // Without a background there is nothing to measure against, so the previous input stays as it
  // was.
  if (back == nullptr) return;
  const sr::Vec2 centre =
      sr::RectTransformUtility::WorldToScreenPoint(cam.Get(), back->GetTransform().Position());
  const sr::Vec2 radius = back->Size() / 3.0f;
  const float scaleFactor = root != nullptr ? root->ScaleFactor() : 1.0f;
  // The radius is in canvas units and the finger in pixels, hence the scale. With a 300-unit
  // background and scale 2, a finger 100 pixels right of the centre gives 100 / (100 * 2) = 0.5.
  input = SafeDivide(event.position - centre, radius * scaleFactor);
  // The unused axis is cleared before the length is taken, so sideways drift on a vertical
  // joystick cannot carry it past the dead zone.
  if (axisOptions == AxisOptions::Horizontal) input.y = 0.0f;
  if (axisOptions == AxisOptions::Vertical) input.x = 0.0f;
  HandleInput(glm::length(input), Normalised(input), radius, cam.Get());
  if (sr::RectTransform* knob = handle.Get())
    knob->SetAnchoredPosition(input * radius * handleRange);
}

void Joystick::HandleInput(float magnitude, sr::Vec2 normalised, sr::Vec2 radius,
                           const sr::Camera* camera) {
  (void)radius;
  (void)camera;
  // A length equal to the dead zone still gives zero. Beyond it the input is not rescaled: with a
  // dead zone of 0.2, a length of 0.21 stays 0.21, while 1.5 is cut to 1.
  if (magnitude > deadZone) {
    if (magnitude > 1.0f) input = normalised;
  } else {
    input = sr::Vec2(0.0f);
  }
}

void Joystick::OnPointerUp(const sr::PointerEvent& event) {
  (void)event;
  input = sr::Vec2(0.0f);
  if (sr::RectTransform* knob = handle.Get()) knob->SetAnchoredPosition(sr::Vec2(0.0f));
}

float Joystick::Horizontal() const {
  return snapX ? Snap(input.x, AxisOptions::Horizontal) : input.x;
}

float Joystick::Vertical() const {
  return snapY ? Snap(input.y, AxisOptions::Vertical) : input.y;
}

// Snaps whatever snapX says, while Horizontal and Direction follow the flag.
float Joystick::HorizontalRaw() const {
  return Snap(input.x, AxisOptions::Horizontal);
}

float Joystick::VerticalRaw() const {
  return Snap(input.y, AxisOptions::Vertical);
}

sr::Vec2 Joystick::Direction() const {
  return {Horizontal(), Vertical()};
}

void Joystick::SetHandleRange(float value) {
  handleRange = std::fabs(value);
}

void Joystick::SetDeadZone(float value) {
  deadZone = std::fabs(value);
}

sr::Vec2 Joystick::ScreenPointToAnchoredPosition(sr::Vec2 screenPosition) const {
  const sr::RectTransform* area = baseRect.Get();
  const sr::RectTransform* back = background.Get();
  sr::Vec2 local(0.0f);
  if (area == nullptr || back == nullptr ||
      !sr::RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, screenPosition,
                                                                    cam.Get(), local)) {
    return sr::Vec2(0.0f);
  }
  const sr::Vec2 size = area->Size();
  // Moves the origin from the area's pivot to the background's anchor. In an 800 by 600 area with
  // a central pivot and the anchor at (0, 0), local (-100, 50) becomes (300, 350).
  return local - back->AnchorMax() * size + area->Pivot() * size;
}

// Snapping keys off the input's angle from straight up, so a diagonal finger gives both axes.
float Joystick::Snap(float value, AxisOptions snapAxis) const {
  if (value == 0.0f) return 0.0f;
  // On a single-axis joystick the other component is already zero and has returned above, so the
  // sign alone is enough.
  if (axisOptions != AxisOptions::Both) return Sign(value);
  const float length = glm::length(input);
  const float angle =
      length < kAngleEpsilon
          ? 0.0f
          : std::acos(std::clamp(glm::dot(input, sr::Vec2(0.0f, 1.0f)) / length, -1.0f, 1.0f)) *
                kRadiansToDegrees;
  // The angle runs from 0 to 180 on either side, so one test serves left and right. Input (0.2,
  // 0.9) lies about 12.5 degrees from up and gives 0 here but 1 vertically; (0.5, 0.5) lies at 45
  // and gives 1 on both axes.
  if (snapAxis == AxisOptions::Horizontal) {
    if (angle < kHorizontalDeadAngle || angle > 180.0f - kHorizontalDeadAngle) return 0.0f;
    return Sign(value);
  }
  if (angle > kVerticalDeadLow && angle < kVerticalDeadHigh) return 0.0f;
  return Sign(value);
}

}  // namespace spellrun
