#include "engine/physics/RigidBody.h"

#include <algorithm>

#include "engine/data/TypeRegistry.h"
#include "engine/physics/PhysicsRegistry.h"

namespace sr {

RigidBody::RigidBody() {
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
}

void RigidBody::SetKinematic(bool value) {
  isKinematic = value;
  settingsChanged = true;
}

void RigidBody::SetUseGravity(bool value) {
  useGravity = value;
  settingsChanged = true;
}

void RigidBody::SetConstraints(int flags) {
  constraints = flags;
  settingsChanged = true;
}

}  // namespace sr
