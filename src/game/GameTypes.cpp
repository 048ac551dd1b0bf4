#include "game/GameTypes.h"

#include "enchanting/Car.h"
#include "enchanting/CastPointer.h"
#include "enchanting/EnchantHighlight.h"
#include "engine/data/TypeRegistry.h"
#include "game/GameController.h"
#include "game/GameStateListener.h"
#include "game/LevelSettings.h"
#include "game/SessionCounter.h"
#include "hazards/ImpulsePushableItem.h"
#include "hazards/MoneyCollectible.h"
#include "hazards/OnEndpointTriggerDestroyer.h"
#include "hazards/OnStaticTrapTriggerDestroy.h"
#include "hazards/TrapAnimationController.h"
#include "hazards/TrapType.h"
#include "player/FloatingJoystick.h"
#include "player/Joystick.h"
#include "player/PlayerController.h"
#include "presentation/AudioPlayer.h"
#include "presentation/CameraController.h"
#include "presentation/GameObjectPool.h"
#include "ui/LevelMenuController.h"
#include "ui/MainMenuController.h"

namespace spellrun {

void RegisterGameTypes() {
  sr::TypeRegistry& registry = sr::TypeRegistry::Global();
  registry.Register<GameController>("GameController");
  registry.Register<LevelSettings>("LevelSettings");
  registry.Register<GameStateListener>("GameStateListener");
  registry.Register<SessionCounter>("SessionCounter");
  registry.Register<AudioPlayer>("AudioPlayer");
  registry.Register<MainMenuController>("MainMenuController");
  registry.Register<LevelMenuController>("LevelMenuController");
  registry.Register<Joystick>("Joystick");
  registry.Register<FloatingJoystick>("FloatingJoystick");
  registry.Register<PlayerController>("PlayerController");
  registry.Register<CastPointer>("CastPointer");
  registry.Register<EnchantHighlight>("EnchantHighlight");
  registry.Register<Car>("Car");
  registry.Register<ImpulsePushableItem>("ImpulsePushableItem");
  registry.Register<TrapType>("TrapType");
  registry.Register<OnStaticTrapTriggerDestroy>("OnStaticTrapTriggerDestroy");
  registry.Register<TrapAnimationController>("TrapAnimationController");
  registry.Register<OnEndpointTriggerDestroyer>("OnEndpointTriggerDestroyer");
  registry.Register<MoneyCollectible>("MoneyCollectible");
  registry.Register<CameraController>("CameraController");
  registry.Register<GameObjectPool>("GameObjectPool");
}

}  // namespace spellrun
