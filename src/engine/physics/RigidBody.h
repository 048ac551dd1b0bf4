#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace sr {

template <class T>
class TypeBuilder;

/// Constraint flags of a rigid body; combine them with |. A locked position axis also cancels
/// gravity and added acceleration along it.
inline constexpr int kFreezePositionX = 2;
inline constexpr int kFreezePositionY = 4;
inline constexpr int kFreezePositionZ = 8;
inline constexpr int kFreezeRotationX = 16;
inline constexpr int kFreezeRotationY = 32;
inline constexpr int kFreezeRotationZ = 64;
inline constexpr int kFreezePosition = 14;   ///< all three position axes
inline constexpr int kFreezeRotation = 112;  ///< all three rotation axes
inline constexpr int kFreezeAll = 126;

/// Makes its object (and the colliders on it and below it) move under physics. A kinematic body
/// is moved only by code, through its transform; a dynamic one is moved by the simulation, which
/// writes its placement back into the transform after each step.
class RigidBody final : public Component {
 public:
  RigidBody();
  ~RigidBody() override;

  static void Describe(TypeBuilder<RigidBody>& type);

  /// Mass in kg; values below 1e-4 are treated as 1e-4.
  float Mass() const { return mass; }
  void SetMass(float value);
  /// Moved only by code; no gravity, no velocity, not pushed by contacts.
  bool IsKinematic() const { return isKinematic; }
  void SetKinematic(bool value);
  /// Whether the world's gravity pulls this body.
  bool UseGravity() const { return useGravity; }
  void SetUseGravity(bool value);
  /// Combination of the kFreeze* flags.
  int Constraints() const { return constraints; }
  void SetConstraints(int flags);
  /// Linear velocity, world units per second; read back from the simulation after each step.
  Vec3 Velocity() const { return velocity; }
  void SetVelocity(Vec3 value) { velocity = value; }
  /// Angular velocity, radians per second about world axes.
  Vec3 AngularVelocity() const { return angularVelocity; }
  void SetAngularVelocity(Vec3 value) { angularVelocity = value; }
  /// Adds an acceleration (independent of mass) for the next physics step only, units/s².
  void AddAcceleration(Vec3 acceleration);

 private:
  void OnPresenceChanged() override;

  friend class PhysicsWorld;
  friend struct PhysicsWorldImpl;
  friend struct PhysicsRegistry;

  bool settingsChanged = true;  // mass, kinematic, gravity or constraints need pushing
  int32_t proxy = -1;           // body slot in the world, -1 while not in it
  int32_t parked = -1;          // its slot while out of the world, Bullet objects kept; -1: none
  bool isKinematic = false;     //
  bool useGravity = true;       //
  float mass = 1.0f;            // kg
  int constraints = 0;          // kFreeze* flags
  Vec3 velocity{0.0f};          // units/s
  Vec3 angularVelocity{0.0f};   // rad/s
  Vec3 pendingAcceleration{0};  // units/s², cleared after each step
  size_t registryIndex = 0;
  size_t touchedIndex = static_cast<size_t>(-1);  // place in the registry's touched list
};

}  // namespace sr
