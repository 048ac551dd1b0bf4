/*
 * Exposes one field and one method to scene data, so a button can request the scene whose name the
 * field holds.
 */
#include "dressing/FittingRoomExit.h"

#include "engine/core/Scene.h"
#include "engine/data/TypeRegistry.h"

namespace spellrun {

void FittingRoomExit::Describe(sr::TypeBuilder<FittingRoomExit>& type) {
  type.Field("sceneName", &FittingRoomExit::sceneName).Method("Leave", &FittingRoomExit::Leave);
}

void FittingRoomExit::Leave() {
  GetObject().GetScene().LoadScene(sceneName);
}

}  // namespace spellrun
