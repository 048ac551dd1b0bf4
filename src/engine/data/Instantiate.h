#pragma once

#include "engine/core/SceneObject.h"
#include "engine/data/IdScope.h"
#include "engine/data/TemplateRef.h"
#include "engine/math/Math.h"

namespace sr {

/// A detached copy of `source` and everything below it: registered fields are copied, and
/// references to objects inside the copied tree point at their copies. `copies` receives the
/// original → copy map.
SceneObject& CloneTree(Scene& scene, const SceneObject& source, CloneMap& copies);

/// Copies a template into the current scene at a world position and rotation, under `parent`
/// (nullptr: as a root); its behaviours are created as it becomes active. nullptr (logged) if
/// the template cannot be loaded.
SceneObject* Instantiate(const TemplateRef& asset, Vec3 position, Quat rotation,
                         Transform* parent = nullptr);
/// Copies an object (a template's or one in the scene) in the same way.
SceneObject* Instantiate(const SceneObject& original, Vec3 position, Quat rotation,
                         Transform* parent = nullptr);

}  // namespace sr
