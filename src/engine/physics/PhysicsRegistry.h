#pragma once

// Internal to engine/physics: the live rigid bodies and colliders, which the world walks each
// step. Components join when built and leave when destroyed; the world's slots follow.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sr {

class Collider;
class RigidBody;
struct PhysicsWorldImpl;

struct PhysicsRegistry {
  static inline std::vector<Collider*> colliders;
  static inline std::vector<RigidBody*> bodies;
  static inline PhysicsWorldImpl* world = nullptr;  // the one world, if any
  static inline uint64_t bodyEpoch = 1;  // bumped when a body joins or leaves the simulation

  static void Add(Collider& collider);
  static void Remove(Collider& collider);
  static void Add(RigidBody& body);
  static void Remove(RigidBody& body);

 private:
  template <class T>
  static void RemoveFrom(std::vector<T*>& list, T& item, size_t index);
};

/// Called by the registry when a component with a world slot is destroyed.
void ReleaseColliderSlot(PhysicsWorldImpl& world, Collider& collider);
void ReleaseBodySlot(PhysicsWorldImpl& world, RigidBody& body);

}  // namespace sr
