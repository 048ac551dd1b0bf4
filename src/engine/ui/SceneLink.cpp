/*
 * Registers a scene name and a Load method, which passes that name to the scene owning the object.
 */
#include "engine/ui/SceneLink.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"

namespace sr {

void SceneLink::Describe(TypeBuilder<SceneLink>& type) {
  type.Field("sceneName", &SceneLink::sceneName).Method("Load", &SceneLink::Load);
}

void SceneLink::Load() {
  GetObject().GetScene().LoadScene(sceneName);
}

}  // namespace sr
