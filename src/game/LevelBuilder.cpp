/*
 * Binds data names to the members of LevelBuilder and does nothing else. A member can be renamed
 * freely as long as its string stays, since the string is what saved scenes refer to.
 */
#include "game/LevelBuilder.h"

#include "engine/data/TypeRegistry.h"

namespace spellrun {

void LevelBuilder::Describe(sr::TypeBuilder<LevelBuilder>& type) {
  type.Field("foundation", &LevelBuilder::foundation)
      .Field("baseTile", &LevelBuilder::baseTile)
      .Field("levelSettings", &LevelBuilder::levelSettings)
      .Field("currentLevelIndex", &LevelBuilder::currentLevelIndex)
      .Field("levelSettingsWeights", &LevelBuilder::levelSettingsWeights)
      .Field("snapMesh", &LevelBuilder::snapMesh)
      .Field("UseSnapMesh", &LevelBuilder::UseSnapMesh)
      .Field("SnapMeshHeight", &LevelBuilder::SnapMeshHeight);
}

}  // namespace spellrun
