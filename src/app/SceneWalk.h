#pragma once

// Small helpers the data checks share: walking an object tree and the world boxes of its box
// colliders.

#include <functional>
#include <limits>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"

namespace sr {

/// Calls visit(object, activeInTree) for `root` and everything below it, parents first.
inline void Walk(const SceneObject& root,
                 const std::function<void(const SceneObject&, bool)>& visit, bool active = true) {
  active = active && root.ActiveSelf();
  visit(root, active);
  for (const Transform* child : root.GetTransform().Children())
    Walk(child->GetObject(), visit, active);
}

/// An axis-aligned world box; empty (min above max) until something is added.
struct Box {
  Vec3 min{std::numeric_limits<float>::max()};
  Vec3 max{std::numeric_limits<float>::lowest()};
};

/// The world box around a box collider, from its eight corners (any rotation).
inline Box WorldBox(const BoxCollider& collider) {
  Box box;
  const Vec3 half = collider.Size() * 0.5f;
  for (int corner = 0; corner < 8; ++corner) {
    const Vec3 sign((corner & 1) != 0 ? 1.0f : -1.0f, (corner & 2) != 0 ? 1.0f : -1.0f,
                    (corner & 4) != 0 ? 1.0f : -1.0f);
    const Vec3 point = collider.GetTransform().TransformPoint(collider.Center() + sign * half);
    box.min = glm::min(box.min, point);
    box.max = glm::max(box.max, point);
  }
  return box;
}

}  // namespace sr
