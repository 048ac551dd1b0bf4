/*
 * Moves the bat one step per Walk call, sweeping in x between two limits while it advances in z,
 * and decides which traps kill it.
 */
#include "hazards/Bat.h"

#include "engine/data/TypeRegistry.h"

namespace spellrun {

void Bat::Describe(sr::TypeBuilder<Bat>& type) {
  type.Field("SpeedZ", &Bat::SpeedZ)
      .Field("SpeedX", &Bat::SpeedX)
      .Field("IsMovingSelf", &Bat::IsMovingSelf)
      .Field("xMin", &Bat::xMin)
      .Field("xMax", &Bat::xMax);
}

void Bat::Walk(float dt) {
  sr::Transform& transform = GetTransform();
  sr::Vec3 position = transform.Position();
  float x = position.x + dt * SpeedX * (movingRight ? 1.0f : -1.0f);
  // A bat outside the range that heads back towards it simply moves on.
  if (movingRight && x >= xMax) {
    // The overshoot is dropped, not mirrored: from x = 7.9 with SpeedX 2 and dt 0.1 the step
    // reaches 8.1, so the bat is put at 8 and turns.
    x = xMax;
    movingRight = false;
  } else if (!movingRight && x <= xMin) {
    x = xMin;
    movingRight = true;
  }
  position.x = x;
  transform.SetPosition(position + sr::Vec3(0.0f, 0.0f, -1.0f) * SpeedZ * dt);
}

bool Bat::DiesOnTrap(TrapType::Type kind) const {
  return kind != TrapType::Type::Grinder;
}

}  // namespace spellrun
