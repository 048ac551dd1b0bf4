/*
 * Turns its object along a sine of game time around the yaw it had at start. OnStart must record
 * that yaw and the time before the first frame is computed.
 */
#include "dressing/Turntable.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"

namespace spellrun {

void Turntable::Describe(sr::TypeBuilder<Turntable>& type) {
  type.Field("swingDegrees", &Turntable::swingDegrees).Field("period", &Turntable::period);
}

void Turntable::OnStart() {
  startTime = sr::Time::time;
  startYaw = GetObject().GetTransform().LocalEulerAngles().y;
}

void Turntable::OnFrame() {
  if (period <= 0.0f) return;
  constexpr double kTwoPi = 6.283185307179586;
  // With the defaults (50 degrees, 8 s) the yaw is 50 above the start at 2 s, back at 4 s, 50
  // below at 6 s.
  const double phase = kTwoPi * (sr::Time::time - startTime) / static_cast<double>(period);
  const float yaw = startYaw + swingDegrees * static_cast<float>(std::sin(phase));
  sr::Transform& transform = GetObject().GetTransform();
  // Pitch and roll are read afresh and written back, so just the yaw is overridden.
  const sr::Vec3 euler = transform.LocalEulerAngles();
  transform.SetLocalEulerAngles(sr::Vec3(euler.x, yaw, euler.z));
}

}  // namespace spellrun
