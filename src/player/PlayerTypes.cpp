/*
 * Ties each behaviour class of this folder to the string it goes by in data, all in the registry
 * that Global returns.
 */
#include "player/PlayerTypes.h"

#include "engine/data/TypeRegistry.h"
#include "player/FloatingJoystick.h"
#include "player/Joystick.h"
#include "player/PlayerController.h"

namespace spellrun {

void RegisterPlayerTypes() {
  sr::TypeRegistry& registry = sr::TypeRegistry::Global();
  registry.Register<Joystick>("Joystick");
  registry.Register<FloatingJoystick>("FloatingJoystick");
  registry.Register<PlayerController>("PlayerController");
}

}  // namespace spellrun
