#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace sr {

/// Whether a rotation or translation is given in the object's own axes or the world's.
enum class Space { Self, World };

/// Placement of a scene object: local position, rotation and scale relative to its parent, and
/// the ordered list of its children. World values are cached and recomputed only after a change
/// somewhere up the chain.
class Transform final : public Component {
 public:
  Vec3 LocalPosition() const { return localPosition; }
  Quat LocalRotation() const { return localRotation; }
  Vec3 LocalScale() const { return localScale; }
  /// Local rotation as Euler degrees (z, then x, then y), each in [0, 360).
  Vec3 LocalEulerAngles() const;
  void SetLocalPosition(Vec3 position);
  void SetLocalRotation(Quat rotation);
  void SetLocalScale(Vec3 scale);
  void SetLocalEulerAngles(Vec3 degrees);

  /// World position.
  Vec3 Position() const;
  /// World rotation.
  Quat Rotation() const;
  /// World rotation as Euler degrees, each in [0, 360).
  Vec3 EulerAngles() const;
  /// World scale as the product of the scales up the chain (exact without skew).
  Vec3 LossyScale() const;
  void SetPosition(Vec3 position);
  void SetRotation(Quat rotation);
  void SetEulerAngles(Vec3 degrees);
  void SetPositionAndRotation(Vec3 position, Quat rotation);

  /// The object's +z, +x and +y axes in world space.
  Vec3 Forward() const;
  Vec3 Right() const;
  Vec3 Up() const;
  /// Turns the object so that its +z points along `direction` (world), keeping +y up.
  void SetForward(Vec3 direction);
  /// Turns the object so that its +z points at `worldPoint`.
  void LookAt(Vec3 worldPoint, Vec3 up = kUp);
  /// Rotates by `degrees` about `axis`, taken in the object's own axes or the world's.
  void Rotate(Vec3 axis, float degrees, Space relativeTo = Space::Self);
  /// Rotates by Euler degrees (z, then x, then y).
  void Rotate(Vec3 eulerDegrees, Space relativeTo = Space::Self);
  /// Moves by `delta`, taken in the object's own axes or the world's.
  void Translate(Vec3 delta, Space relativeTo = Space::Self);

  /// Local to world, and back.
  const Mat4& LocalToWorldMatrix() const;
  Mat4 WorldToLocalMatrix() const;
  Vec3 TransformPoint(Vec3 localPoint) const;
  Vec3 InverseTransformPoint(Vec3 worldPoint) const;
  Vec3 TransformDirection(Vec3 localDirection) const;
  Vec3 InverseTransformDirection(Vec3 worldDirection) const;

  /// The parent, or nullptr for a root.
  Transform* Parent() const { return parent; }
  /// Moves this object under `newParent` (nullptr: to the root). With `worldPositionStays` the
  /// object keeps its world placement; otherwise it keeps its local values. Refuses (and logs)
  /// a parent that is this object or one of its descendants.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  const std::vector<Transform*>& Children() const { return children; }
  size_t ChildCount() const { return children.size(); }
  /// Makes room for `count` children, so that parenting objects here in play takes no memory.
  void ReserveChildren(size_t count) { children.reserve(count); }
  Transform* GetChild(size_t index) const { return children[index]; }
  /// Position among the parent's children (or among the scene's roots).
  size_t SiblingIndex() const;
  /// The direct child with this name, or a path of names separated by '/'; nullptr if none.
  Transform* Find(std::string_view path) const;
  /// True when `ancestor` is this transform or one above it.
  bool IsChildOf(const Transform& ancestor) const;
  /// The topmost transform above this one (this one for a root).
  Transform& Root();

  ~Transform() override;

  /// Set whenever the world placement changes; systems that mirror transforms clear it.
  bool hasChanged = true;

  /// Transforms whose hasChanged went from false to true since the last ForgetMoved, each once
  /// and in no particular order. A system that clears hasChanged (physics) reads this instead of
  /// visiting every transform; a transform leaves the list when it is destroyed.
  static const std::vector<Transform*>& Moved() { return moved; }
  /// Empties Moved(); hasChanged flags are left as they are.
  static void ForgetMoved();

 private:
  friend class SceneObject;
  friend class Scene;
  static constexpr size_t kNotMoved = static_cast<size_t>(-1);
  static inline std::vector<Transform*> moved;

  void MarkDirty();
  void UpdateWorld() const;
  void AttachChild(Transform& child, size_t index);
  void DetachChild(Transform& child);

  Vec3 localPosition{0.0f};
  Quat localRotation = glm::identity<Quat>();
  Vec3 localScale{1.0f};
  Transform* parent = nullptr;
  std::vector<Transform*> children;

  mutable Mat4 world{1.0f};
  mutable Quat worldRotation = glm::identity<Quat>();
  mutable Vec3 worldScale{1.0f};
  mutable bool dirty = true;
  size_t movedIndex = kNotMoved;  // place in `moved`
};

}  // namespace sr
