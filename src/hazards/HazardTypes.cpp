/*
 * Enters nine behaviours in the process-wide type registry, each under the string that scenes and
 * templates name it by. A new behaviour of this folder needs an include and a line here before
 * data can name it. Bat has its own entry, while its base WalkingEnemy has none here.
 */
#include "hazards/HazardTypes.h"

#include "engine/data/TypeRegistry.h"
#include "hazards/Bat.h"
#include "hazards/ImpulsePushableItem.h"
#include "hazards/MoneyCollectible.h"
#include "hazards/OnEndpointTriggerDestroyer.h"
#include "hazards/OnStaticTrapTriggerDestroy.h"
#include "hazards/Orc.h"
#include "hazards/Spider.h"
#include "hazards/TrapAnimationController.h"
#include "hazards/TrapType.h"

namespace spellrun {

void RegisterHazardTypes() {
  sr::TypeRegistry& registry = sr::TypeRegistry::Global();
  registry.Register<ImpulsePushableItem>("ImpulsePushableItem");
  registry.Register<TrapType>("TrapType");
  registry.Register<OnStaticTrapTriggerDestroy>("OnStaticTrapTriggerDestroy");
  registry.Register<TrapAnimationController>("TrapAnimationController");
  registry.Register<OnEndpointTriggerDestroyer>("OnEndpointTriggerDestroyer");
  registry.Register<MoneyCollectible>("MoneyCollectible");
  registry.Register<Orc>("Orc");
  registry.Register<Spider>("Spider");
  registry.Register<Bat>("Bat");
}

}  // namespace spellrun
