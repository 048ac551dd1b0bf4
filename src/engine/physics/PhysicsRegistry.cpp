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

void PhysicsRegistry::Add(Collider& collider) {
  collider.registryIndex = colliders.size();
  colliders.push_back(&collider);
}

void PhysicsRegistry::Remove(Collider& collider) {
  if (collider.proxy >= 0 && world != nullptr) ReleaseColliderSlot(*world, collider);
  RemoveFrom(colliders, collider, collider.registryIndex);
}

void PhysicsRegistry::Add(RigidBody& body) {
  body.registryIndex = bodies.size();
  bodies.push_back(&body);
}

void PhysicsRegistry::Remove(RigidBody& body) {
  if (body.proxy >= 0 && world != nullptr) ReleaseBodySlot(*world, body);
  RemoveFrom(bodies, body, body.registryIndex);
}

}  // namespace sr
