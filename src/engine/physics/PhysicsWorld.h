#pragma once

#include <cstddef>
#include <memory>

#include "engine/core/FrameSystem.h"
#include "engine/math/Math.h"

namespace sr {

class Collider;
struct PhysicsWorldImpl;

/// The first collider a ray meets.
struct RaycastHit {
  Collider* collider = nullptr;  ///< borrowed for the caller's call; nullptr: nothing was hit
  Vec3 point{0.0f};              ///< where the ray meets its surface, world units
  Vec3 normal{0.0f};             ///< the surface's outward normal there
  float distance = 0.0f;         ///< from the ray's origin, world units
};

/// The physics simulation of an app run, over Bullet. Add it to the scene as a frame system; in
/// each fixed step it mirrors into Bullet what code changed (colliders added, disabled or
/// resized, transforms moved, rigid-body settings and velocities), runs one step, writes dynamic
/// bodies back into their transforms, and sends contact events.
///
/// Contacts: a pair of colliders touches when Bullet finds them closer than kContactSlop. A pair
/// counts only when one of its colliders moves with a rigid body; two colliders of one body never
/// pair. A pair with a trigger in it sends OnTriggerEnter once, OnTriggerStay on every following
/// step while it still touches, and OnTriggerExit on the first step it no longer does. A solid
/// pair with a dynamic body in it sends OnCollisionBegin and OnCollisionEnd. Events are sent in
/// the order of the pairs' collider creation sequences; for each pair first to the lower
/// collider's behaviours, then to the other's. They reach the active, enabled behaviours on the
/// collider's object, then those on its rigid body's object when that is an ancestor. A collider
/// that is disabled, deactivated or destroyed leaves every pair silently; one whose object is
/// only pending destruction stays in the simulation until the end of the frame, but sends and
/// receives no more events.
class PhysicsWorld final : public FrameSystem {
 public:
  static constexpr float kContactSlop = 0.02f;  ///< touching below this distance, units

  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// The world of the running app, or nullptr. Only one world exists at a time.
  static PhysicsWorld* Current() { return current; }

  /// Gravity pulling every body whose UseGravity is on, units/s². Default: (0, -9.81, 0).
  Vec3 Gravity() const;
  void SetGravity(Vec3 gravity);

  /// One fixed step: mirror, simulate, write back, send contact events.
  void SimulatePhysics(float step) override;
  /// Builds the Bullet side of what just entered the scene, so the next step finds it ready;
  /// what is inactive or disabled is made too and kept out of the world until it goes live.
  void ObjectsEntered(SceneObject& root) override;

  /// The nearest enabled collider, solid or trigger, that the ray from `origin` along `direction`
  /// meets within `maxDistance`; false (and `hit` emptied) when there is none. Colliders are
  /// found where code has put them, even before the next step.
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit);

  /// Colliders in the simulation now.
  size_t ColliderCount() const;
  /// Touching pairs found in the last step (events counted, as above).
  size_t PairCount() const;

  /// What the world's looks at the scene have cost since it was made: it should grow with what
  /// enters, changes or moves, not with what is already there.
  struct Work {
    uint64_t colliderVisits = 0;  ///< colliders mirrored, changed or not
    uint64_t boxUpdates = 0;      ///< Bullet boxes refreshed outside a step
    uint64_t bodySlotVisits = 0;  ///< body slots walked while making room for what entered
  };
  const Work& WorkDone() const;

 private:
  static inline PhysicsWorld* current = nullptr;
  std::unique_ptr<PhysicsWorldImpl> impl;
};

}  // namespace sr
