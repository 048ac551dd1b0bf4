/*
 * Ties each behaviour class to the name string under which the global type registry finds it; a
 * string changed here no longer matches data saved under the old one.
 */
#include "dressing/DressingTypes.h"

#include "dressing/BlinkController.h"
#include "dressing/FittingRoom.h"
#include "dressing/HairController.h"
#include "dressing/Turntable.h"
#include "dressing/Wardrobe.h"
#include "engine/data/TypeRegistry.h"

namespace spellrun {

void RegisterDressingTypes() {
  sr::TypeRegistry& registry = sr::TypeRegistry::Global();
  registry.Register<Wardrobe>("Wardrobe");
  registry.Register<FittingRoom>("FittingRoom");
  registry.Register<HairController>("HairController");
  registry.Register<BlinkController>("BlinkController");
  registry.Register<Turntable>("Turntable");
}

}  // namespace spellrun
