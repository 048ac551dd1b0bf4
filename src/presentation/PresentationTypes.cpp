/*
 * Ties four behaviour classes to the strings by which scenes and templates name them, so a class
 * can be renamed freely but changing its string breaks data that uses it.
 */
#include "presentation/PresentationTypes.h"

#include "engine/data/TypeRegistry.h"
#include "presentation/AudioPlayer.h"
#include "presentation/CameraController.h"
#include "presentation/GameObjectPool.h"
#include "presentation/SlowMotionGrade.h"

namespace spellrun {

void RegisterPresentationTypes() {
  sr::TypeRegistry& registry = sr::TypeRegistry::Global();
  registry.Register<AudioPlayer>("AudioPlayer");
  registry.Register<CameraController>("CameraController");
  registry.Register<GameObjectPool>("GameObjectPool");
  registry.Register<SlowMotionGrade>("SlowMotionGrade");
}

}  // namespace spellrun
