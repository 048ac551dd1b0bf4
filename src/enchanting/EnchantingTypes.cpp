/*
 * Enters eight behaviours into the global type registry, each under a fixed string name, which has
 * to happen before scene data that names them is read.
 */
#include "enchanting/EnchantingTypes.h"

#include "enchanting/Atm.h"
#include "enchanting/Banana.h"
#include "enchanting/Car.h"
#include "enchanting/CastPointer.h"
#include "enchanting/Cow.h"
#include "enchanting/Door.h"
#include "enchanting/EnchantHighlight.h"
#include "enchanting/Toilet.h"
#include "engine/data/TypeRegistry.h"

namespace spellrun {

void RegisterEnchantingTypes() {
  sr::TypeRegistry& registry = sr::TypeRegistry::Global();
  // The strings are what scenes and templates refer to, so renaming a class must leave its string
  // unchanged.
  registry.Register<CastPointer>("CastPointer");
  registry.Register<EnchantHighlight>("EnchantHighlight");
  registry.Register<Door>("Door");
  registry.Register<Banana>("Banana");
  registry.Register<Atm>("Atm");
  registry.Register<Cow>("Cow");
  registry.Register<Car>("Car");
  registry.Register<Toilet>("Toilet");
}

}  // namespace spellrun
