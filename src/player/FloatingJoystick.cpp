#include "player/FloatingJoystick.h"

#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace spellrun {

using sr::SetObjectActive;

void FloatingJoystick::Describe(sr::TypeBuilder<FloatingJoystick>& type) {
  DescribeJoystick(type);
  type.Field("isHidden", &FloatingJoystick::isHidden)
      .Field("sendEventJoystick", &FloatingJoystick::sendEventJoystick);
}

template <class Send>
void FloatingJoystick::Forward(const Send& send) {
  Joystick* target = sendEventJoystick.Get();
  if (target == nullptr || target == this) return;
  forwarding = true;
  send(*target);
  forwarding = false;
}

void FloatingJoystick::OnStart() {
  Joystick::OnStart();
  SetObjectActive(background.Get(), false);
}

// An event that comes back through a ring of event targets is dropped, so each joystick handles
// it once.
void FloatingJoystick::OnPointerDown(const sr::PointerEvent& event) {
  if (forwarding) return;
  isPressed = true;
  if (sr::RectTransform* back = background.Get())
    back->SetAnchoredPosition(ScreenPointToAnchoredPosition(event.position));
  if (!isHidden) SetObjectActive(background.Get(), true);
  // Joystick's down runs this class's drag, which already forwards a drag to the target.
  Joystick::OnPointerDown(event);
  Forward([&](Joystick& target) { target.OnPointerDown(event); });
}

void FloatingJoystick::OnDrag(const sr::PointerEvent& event) {
  if (forwarding) return;
  Joystick::OnDrag(event);
  // Measured against the previous centre first, so a hidden joystick reads the last step only.
  if (isHidden) {
    if (sr::RectTransform* back = background.Get())
      back->SetAnchoredPosition(ScreenPointToAnchoredPosition(event.position));
  }
  Forward([&](Joystick& target) { target.OnDrag(event); });
}

void FloatingJoystick::OnPointerUp(const sr::PointerEvent& event) {
  if (forwarding) return;
  isPressed = false;
  SetObjectActive(background.Get(), false);
  Joystick::OnPointerUp(event);
  // A hidden joystick keeps the finger for its target: the target's owner ends that press.
  if (!isHidden) Forward([&](Joystick& target) { target.OnPointerUp(event); });
}

void FloatingJoystick::SetIsHidden(bool value) {
  isHidden = value;
  SetObjectActive(background.Get(), !value && isPressed);
}

}  // namespace spellrun
