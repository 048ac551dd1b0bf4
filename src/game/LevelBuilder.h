#pragma once

// The building blocks and options the level-building tools use while a level is assembled: the
// foundation and base tile to place, the level-settings objects to choose from with their
// weights, and the mesh placed objects snap to. Data only; nothing at run time reads it. Sits on
// the scene object named StageEditorScripts::LEVEL_BUILDER_OBJECT_NAME.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/FieldCodecFwd.h"

namespace spellrun {

/// The level-building tools' blocks and options, all set in the scene or by the tools.
class LevelBuilder final : public sr::Behaviour {
 public:
  sr::Ref<sr::SceneObject> foundation;                  ///< the foundation building block
  sr::Ref<sr::SceneObject> baseTile;                    ///< the base tile building block
  std::vector<sr::Ref<sr::SceneObject>> levelSettings;  ///< level-settings objects to choose from
  int currentLevelIndex = 0;                            ///< the level being built
  std::vector<int> levelSettingsWeights;                ///< a weight per levelSettings entry
  sr::Ref<sr::SceneObject> snapMesh;                    ///< the mesh placed objects snap to
  bool UseSnapMesh = true;                              ///< snapping is on
  float SnapMeshHeight = 0.0f;                          ///< height used with the snap mesh, m

  /// The fields above, in their order, by their own names.
  static void Describe(sr::TypeBuilder<LevelBuilder>& type);
};

}  // namespace spellrun
