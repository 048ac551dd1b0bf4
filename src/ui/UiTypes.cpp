#include "ui/UiTypes.h"

#include "engine/data/TypeRegistry.h"
#include "ui/GUIController.h"
#include "ui/LevelMenuController.h"
#include "ui/MainMenuController.h"

namespace spellrun {

void RegisterUiTypes() {
  sr::TypeRegistry& registry = sr::TypeRegistry::Global();
  registry.Register<MainMenuController>("MainMenuController");
  registry.Register<LevelMenuController>("LevelMenuController");
  registry.Register<GUIController>("GUIController");
}

}  // namespace spellrun
