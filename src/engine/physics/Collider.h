#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace sr {

template <class T>
class TypeBuilder;
class RigidBody;

/// The shape of a collider.
enum class ColliderShape { Box, Sphere, Capsule };

/// A shape that takes part in contacts. Without a rigid body on its object or an ancestor it is
/// static (code may still move it; it is found at its new place in the next step). A trigger
/// reports enter/stay/exit and pushes nothing; a solid collider blocks dynamic bodies and reports
/// collision begin/end. A disabled collider, or one on an inactive object, is out of the world;
/// leaving that way sends no exit event.
class Collider : public Component {
 public:
  ~Collider() override;

  /// Whether the collider takes part in contacts. Default: true.
  bool IsEnabled() const { return enabled; }
  void SetEnabled(bool value);
  /// Reports trigger events and blocks nothing. Default: false.
  bool IsTrigger() const { return isTrigger; }
  void SetTrigger(bool value);
  /// Centre of the shape in the object's own axes (scaled with it).
  Vec3 Center() const { return center; }
  void SetCenter(Vec3 value);
  ColliderShape Shape() const { return shape; }

  /// The rigid body this collider moves with: on its object or the nearest active ancestor.
  RigidBody* AttachedRigidBody() const;
  /// Order of creation in the app run; contact events are ordered by it.
  uint64_t Sequence() const { return sequence; }

 protected:
  explicit Collider(ColliderShape kind);
  void MarkShapeChanged();
  void OnPresenceChanged() override;

  bool enabled = true;     //
  bool isTrigger = false;  //

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorldImpl;
  friend struct PhysicsRegistry;

  bool shapeChanged = true;  // size, centre or trigger flag changed since last mirrored
  int32_t proxy = -1;        // collider slot in the world, -1 while not in it
  int32_t parked = -1;       // its slot while out of the world, Bullet object kept; -1: none
  ColliderShape shape;
  uint64_t sequence = 0;
  size_t registryIndex = 0;
  size_t touchedIndex = static_cast<size_t>(-1);  // place in the registry's touched list

 protected:
  Vec3 center{0.0f};  // object units
};

/// An axis-aligned box in the object's axes.
class BoxCollider final : public Collider {
 public:
  BoxCollider() : Collider(ColliderShape::Box) {}
  static void Describe(TypeBuilder<BoxCollider>& type);

  /// Full edge lengths in object units. Default: 1 × 1 × 1.
  Vec3 Size() const { return size; }
  void SetSize(Vec3 value);

 private:
  Vec3 size{1.0f};
};

/// A sphere; the object's largest scale axis scales its radius.
class SphereCollider final : public Collider {
 public:
  SphereCollider() : Collider(ColliderShape::Sphere) {}
  static void Describe(TypeBuilder<SphereCollider>& type);

  /// Radius in object units. Default: 0.5.
  float Radius() const { return radius; }
  void SetRadius(float value);

 private:
  float radius = 0.5f;
};

/// A capsule along one of the object's axes.
class CapsuleCollider final : public Collider {
 public:
  CapsuleCollider() : Collider(ColliderShape::Capsule) {}
  static void Describe(TypeBuilder<CapsuleCollider>& type);

  /// Radius in object units. Default: 0.5.
  float Radius() const { return radius; }
  void SetRadius(float value);
  /// Total length, caps included, in object units. Default: 2.
  float Height() const { return height; }
  void SetHeight(float value);
  /// Axis of the capsule: 0 = x, 1 = y, 2 = z. Default: 1.
  int Direction() const { return direction; }
  void SetDirection(int axis);

 private:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;
};

/// Registers RigidBody, BoxCollider, SphereCollider and CapsuleCollider with the type registry.
void RegisterPhysicsTypes();

}  // namespace sr
