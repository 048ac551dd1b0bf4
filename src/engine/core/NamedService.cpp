/*
 * Looks a name up in the current scene, if there is one.
 */
#include "engine/core/NamedService.h"

#include "engine/core/Scene.h"

namespace sr {

SceneObject* FindServiceObject(std::string_view objectName) {
  return Scene::HasCurrent() ? Scene::Current().Find(objectName) : nullptr;
}

}  // namespace sr
