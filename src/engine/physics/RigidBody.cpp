#include "engine/physics/RigidBody.h"

#include <algorithm>

#include "engine/data/TypeRegistry.h"
#include "engine/physics/PhysicsRegistry.h"

namespace sr {

RigidBody::RigidBody() {
  HearPresence();
  PhysicsRegistry::Add(*this);
}

RigidBody::~RigidBody() {
  PhysicsRegistry::Remove(*this);
}

void RigidBody::Describe(TypeBuilder<RigidBody>& type) {
  type.Field("mass", &RigidBody::mass)
      .Field("isKinematic", &RigidBody::isKinematic)
      .Field("useGravity", &RigidBody::useGravity)
      .Field("constraints", &RigidBody::constraints)
      .Field("velocity", &RigidBody::velocity);
}

void RigidBody::SetMass(float value) {
  mass = std::max(value, 1e-4f);
  settingsChanged = true;
  PhysicsRegistry::Touch(*this);
}

void RigidBody::SetKinematic(bool value) {
  isKinematic = value;
  settingsChanged = true;
  PhysicsRegistry::Touch(*this);
}

void RigidBody::SetUseGravity(bool value) {
  useGravity = value;
  settingsChanged = true;
  PhysicsRegistry::Touch(*this);
}

void RigidBody::SetConstraints(int flags) {
  constraints = flags;
  settingsChanged = true;
  PhysicsRegistry::Touch(*this);
}

// A kinematic body's acceleration is dropped at the next step, so that one turned dynamic later
// does not inherit it: the world must see the body then.
void RigidBody::AddAcceleration(Vec3 acceleration) {
  pendingAcceleration += acceleration;
  PhysicsRegistry::Touch(*this);
}

void RigidBody::OnPresenceChanged() {
  PhysicsRegistry::Touch(*this);
}

}  // namespace sr
