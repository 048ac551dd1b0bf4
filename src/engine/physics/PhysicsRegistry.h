#pragma once

// Internal to engine/physics: the live rigid bodies and colliders, and those touched since the
// world last looked (built, enabled or disabled, reshaped, reconfigured, activated or
// deactivated, marked for destruction). Each step the world visits the touched ones, the moved
// transforms and its dynamic bodies, never the whole list. Components join when built and leave
// when destroyed; the world's slots follow.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sr {

class Collider;
class RigidBody;
struct PhysicsWorldImpl;

inline constexpr size_t kNotTouched = static_cast<size_t>(-1);

struct PhysicsRegistry {
  static inline std::vector<Collider*> colliders;
  static inline std::vector<RigidBody*> bodies;
  static inline PhysicsWorldImpl* world = nullptr;  // the one world, if any
  static inline uint64_t bodyEpoch = 1;  // bumped when a body joins or leaves the simulation
  static inline std::vector<Collider*> touchedColliders;  // each once, in no order
  static inline std::vector<RigidBody*> touchedBodies;
  static inline uint64_t colliderTouches = 0;  // moves on with every Touch of a collider

  static void Add(Collider& collider);
  static void Remove(Collider& collider);
  static void Add(RigidBody& body);
  static void Remove(RigidBody& body);
  /// Asks the world to look at the component again at its next step.
  static void Touch(Collider& collider);
  static void Touch(RigidBody& body);
  /// Empties a touched list into `out` (cleared first), so that touches made while the world
  /// works on them wait for the next look.
  template <class T>
  static void TakeTouched(std::vector<T*>& list, std::vector<T*>& out);

 private:
  template <class T>
  static void RemoveFrom(std::vector<T*>& list, T& item, size_t index);
  template <class T>
  static void TouchIn(std::vector<T*>& list, T& item);
  template <class T>
  static void UntouchIn(std::vector<T*>& list, T& item);
};

template <class T>
void PhysicsRegistry::TakeTouched(std::vector<T*>& list, std::vector<T*>& out) {
  out.clear();
  out.swap(list);
  for (T* item : out)
    item->touchedIndex = kNotTouched;
  // The swap handed over the list's room; give it back some, so touching does not allocate.
  if (list.capacity() < out.capacity()) list.reserve(out.capacity());
}

/// Called by the registry when a component with a world slot (live or parked) is destroyed.
void ReleaseColliderSlot(PhysicsWorldImpl& world, Collider& collider);
void ReleaseBodySlot(PhysicsWorldImpl& world, RigidBody& body);

}  // namespace sr
