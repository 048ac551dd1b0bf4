/*
 * Holds the collider components' state and reports each change of it to the physics registry. The
 * setters never call Bullet: they store a value and put the collider on the registry's touched
 * list, which the world works through the next time it mirrors the scene. A changed shape is then
 * rebuilt, whereas a mere touch only has the collider looked at again.
 */
#include "engine/physics/Collider.h"

#include <algorithm>

#include "engine/core/RunStatic.h"
#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/PhysicsRegistry.h"
#include "engine/physics/RigidBody.h"

namespace sr {
namespace {

RunStatic<uint64_t> nextSequence(uint64_t{1});

}  // namespace

// Runs before the derived part exists, which works because the registry only stores the pointer
// here; dimensions are read when the world mirrors.
Collider::Collider(ColliderShape kind) : shape(kind), sequence((*nextSequence)++) {
  HearPresence();
  PhysicsRegistry::Add(*this);
}

Collider::~Collider() {
  PhysicsRegistry::Remove(*this);
}

// An unchanged value returns early, as each touch also outdates every cached contact listener.
void Collider::SetEnabled(bool value) {
  if (enabled == value) return;
  enabled = value;
  PhysicsRegistry::Touch(*this);
}

// Needs a rebuild, since a trigger is a ghost object while a solid is a static object or a
// compound's child.
void Collider::SetTrigger(bool value) {
  if (isTrigger == value) return;
  isTrigger = value;
  MarkShapeChanged();
}

void Collider::SetCenter(Vec3 value) {
  center = value;
  MarkShapeChanged();
}

// Both steps are needed: the flag forces the rebuild, the touch gets the collider visited.
void Collider::MarkShapeChanged() {
  shapeChanged = true;
  PhysicsRegistry::Touch(*this);
}

void Collider::OnPresenceChanged() {
  PhysicsRegistry::Touch(*this);
}

RigidBody* Collider::AttachedRigidBody() const {
  return GetObject().GetComponentInParent<RigidBody>();
}

void BoxCollider::Describe(TypeBuilder<BoxCollider>& type) {
  type.Field("enabled", &BoxCollider::enabled)
      .Field("isTrigger", &BoxCollider::isTrigger)
      .Field("center", &BoxCollider::center)
      .Field("size", &BoxCollider::size);
}

void BoxCollider::SetSize(Vec3 value) {
  size = glm::max(value, Vec3(0.0f));
  MarkShapeChanged();
}

void SphereCollider::Describe(TypeBuilder<SphereCollider>& type) {
  type.Field("enabled", &SphereCollider::enabled)
      .Field("isTrigger", &SphereCollider::isTrigger)
      .Field("center", &SphereCollider::center)
      .Field("radius", &SphereCollider::radius);
}

void SphereCollider::SetRadius(float value) {
  radius = std::max(value, 0.0f);
  MarkShapeChanged();
}

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& type) {
  type.Field("enabled", &CapsuleCollider::enabled)
      .Field("isTrigger", &CapsuleCollider::isTrigger)
      .Field("center", &CapsuleCollider::center)
      .Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction);
}

void CapsuleCollider::SetRadius(float value) {
  radius = std::max(value, 0.0f);
  MarkShapeChanged();
}

// A height below two radii is kept; with height 0.5 and radius 0.5 the straight part becomes
// max(0, 0.5 - 1) = 0, leaving a sphere.
void CapsuleCollider::SetHeight(float value) {
  height = std::max(value, 0.0f);
  MarkShapeChanged();
}

// The axis later indexes the scale vector, so 5 becomes 2 and -1 becomes 0.
void CapsuleCollider::SetDirection(int axis) {
  direction = std::clamp(axis, 0, 2);
  MarkShapeChanged();
}

void RegisterPhysicsTypes() {
  TypeRegistry& registry = TypeRegistry::Global();
  registry.Register<RigidBody>("RigidBody");
  registry.Register<BoxCollider>("BoxCollider");
  registry.Register<SphereCollider>("SphereCollider");
  registry.Register<CapsuleCollider>("CapsuleCollider");
}

}  // namespace sr
