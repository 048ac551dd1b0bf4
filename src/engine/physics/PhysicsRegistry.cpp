#include "engine/physics/PhysicsRegistry.h"

#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

namespace sr {
// Swap-remove keeps removal O(1); the world walks the lists in their order, which follows
// creation and destruction and so repeats run to run.
template <class T>
void PhysicsRegistry::RemoveFrom(std::vector<T*>& list, T& item, size_t index) {
  if (index >= list.size() || list[index] != &item) return;
  list[index] = list.back();
  list[index]->registryIndex = index;
  list.pop_back();
}

template <class T>
void PhysicsRegistry::TouchIn(std::vector<T*>& list, T& item) {
  if (item.touchedIndex != kNotTouched) return;
  if (list.capacity() == 0) list.reserve(256);
  item.touchedIndex = list.size();
  list.push_back(&item);
}

template <class T>
void PhysicsRegistry::UntouchIn(std::vector<T*>& list, T& item) {
  if (item.touchedIndex == kNotTouched) return;
  list[item.touchedIndex] = list.back();
  list[item.touchedIndex]->touchedIndex = item.touchedIndex;
  list.pop_back();
  item.touchedIndex = kNotTouched;
}

void PhysicsRegistry::Add(Collider& collider) {
  collider.registryIndex = colliders.size();
  colliders.push_back(&collider);
  TouchIn(touchedColliders, collider);
}

void PhysicsRegistry::Remove(Collider& collider) {
  if ((collider.proxy >= 0 || collider.parked >= 0) && world != nullptr)
    ReleaseColliderSlot(*world, collider);
  UntouchIn(touchedColliders, collider);
  RemoveFrom(colliders, collider, collider.registryIndex);
}

void PhysicsRegistry::Add(RigidBody& body) {
  body.registryIndex = bodies.size();
  bodies.push_back(&body);
  TouchIn(touchedBodies, body);
}

void PhysicsRegistry::Remove(RigidBody& body) {
  if ((body.proxy >= 0 || body.parked >= 0) && world != nullptr) ReleaseBodySlot(*world, body);
  UntouchIn(touchedBodies, body);
  RemoveFrom(bodies, body, body.registryIndex);
}

void PhysicsRegistry::Touch(Collider& collider) {
  // Even when already listed: what event delivery knows of the collider may be out of date.
  ++colliderTouches;
  TouchIn(touchedColliders, collider);
}

void PhysicsRegistry::Touch(RigidBody& body) {
  TouchIn(touchedBodies, body);
}

}  // namespace sr
