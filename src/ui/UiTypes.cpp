/*
 * Ties each UI behaviour class to the text by which the type registry knows it. The strings are
 * spelled like the classes, but nothing links the two: renaming a class leaves its string valid,
 * while changing a string breaks data that still uses the old one.
 */
#include "ui/UiTypes.h"

#include "engine/data/TypeRegistry.h"
#include "ui/CastPointerMarker.h"
#include "ui/DelayedFadeIn.h"
#include "ui/GUIController.h"
#include "ui/LevelMenuController.h"
#include "ui/MainMenuController.h"
#include "ui/RunHud.h"
#include "ui/SettingsMenuController.h"
#include "ui/ShopMenuController.h"
#include "ui/ShowPodiumModel.h"
#include "ui/TutorialCanvasController.h"

namespace spellrun {

void RegisterUiTypes() {
  // Bound by reference, so the entries go into the one shared registry.
  sr::TypeRegistry& registry = sr::TypeRegistry::Global();
  registry.Register<MainMenuController>("MainMenuController");
  registry.Register<LevelMenuController>("LevelMenuController");
  registry.Register<GUIController>("GUIController");
  registry.Register<ShopMenuController>("ShopMenuController");
  registry.Register<ShowPodiumModel>("ShowPodiumModel");
  registry.Register<ShowPodiumPlaceholder>("ShowPodiumPlaceholder");
  registry.Register<SettingsMenuController>("SettingsMenuController");
  registry.Register<TutorialCanvasController>("TutorialCanvasController");
  registry.Register<DelayedFadeIn>("DelayedFadeIn");
  registry.Register<RunHud>("RunHud");
  registry.Register<CastPointerMarker>("CastPointerMarker");
}

}  // namespace spellrun
