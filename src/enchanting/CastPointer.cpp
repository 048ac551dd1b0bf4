#include "enchanting/CastPointer.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/RigidBody.h"

namespace spellrun {

void CastPointer::Describe(sr::TypeBuilder<CastPointer>& type) {
  type.Field("joystickCast", &CastPointer::joystickCast)
      .Field("speed", &CastPointer::speed)
      .Field("startOffset", &CastPointer::startOffset)
      .Field("PlayerController", &CastPointer::PlayerController);
}

void CastPointer::OnEnable() {
  // Without a character (a scene still being built) it stays where it was.
  if (const Runner* player = PlayerController.Get())
    GetTransform().SetPosition(player->GetTransform().Position() + startOffset);
  rb = GetComponent<sr::RigidBody>();
  if (rb == nullptr && !reportedMissingBody) {
    sr::Log::Warning("CastPointer on '", GetObject().Name(), "' has no RigidBody; it cannot move");
    reportedMissingBody = true;
  }
}

void CastPointer::OnPhysicsStep() {
  sr::RigidBody* body = rb.Get();
  if (body == nullptr) return;
  const JoystickAxes* joystick = joystickCast.Get();
  const float h = joystick != nullptr ? joystick->Horizontal() : 0.0f;
  const float v = joystick != nullptr ? joystick->Vertical() : 0.0f;
  // The joystick's up is the level's forward: the pointer moves over the floor plane only.
  body->SetVelocity(sr::Vec3(h * speed, 0.0f, v * speed));
}

}  // namespace spellrun
