/*
 * Enters six behaviours in the process-wide type registry, each under the string that scene and
 * template data name it by. The strings belong to the data: a class may be renamed in code, but
 * its string has to stay.
 */
#include "game/GameTypes.h"

#include "engine/data/TypeRegistry.h"
#include "game/GameController.h"
#include "game/GameStateListener.h"
#include "game/LevelBuilder.h"
#include "game/LevelSettings.h"
#include "game/SessionCounter.h"
#include "game/StageEditorScripts.h"

namespace spellrun {

void RegisterGameTypes() {
  sr::TypeRegistry& registry = sr::TypeRegistry::Global();
  registry.Register<GameController>("GameController");
  registry.Register<LevelSettings>("LevelSettings");
  registry.Register<GameStateListener>("GameStateListener");
  registry.Register<SessionCounter>("SessionCounter");
  registry.Register<StageEditorScripts>("StageEditorScripts");
  registry.Register<LevelBuilder>("LevelBuilder");
}

}  // namespace spellrun
