#include "enchanting/EnchantingTypes.h"

#include "enchanting/Car.h"
#include "enchanting/CastPointer.h"
#include "enchanting/EnchantHighlight.h"
#include "engine/data/TypeRegistry.h"

namespace spellrun {

void RegisterEnchantingTypes() {
  sr::TypeRegistry& registry = sr::TypeRegistry::Global();
  registry.Register<CastPointer>("CastPointer");
  registry.Register<EnchantHighlight>("EnchantHighlight");
  registry.Register<Car>("Car");
}

}  // namespace spellrun
