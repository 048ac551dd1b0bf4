#include "presentation/PresentationTypes.h"

#include "engine/data/TypeRegistry.h"
#include "presentation/AudioPlayer.h"

namespace spellrun {

void RegisterPresentationTypes() {
  sr::TypeRegistry::Global().Register<AudioPlayer>("AudioPlayer");
}

}  // namespace spellrun
