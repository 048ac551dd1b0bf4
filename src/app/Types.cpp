/*
 * Gathers the type registrations of the engine and the game folders into one call, which the
 * browser program's main() makes before it opens the platform and loads the start scene.
 */
#include "app/App.h"
#include "app/Demo.h"
#include "dressing/DressingTypes.h"
#include "enchanting/EnchantingTypes.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UiTypes.h"
#include "floating_text/FloatingTextTypes.h"
#include "game/GameTypes.h"
#include "hazards/HazardTypes.h"
#include "player/PlayerTypes.h"
#include "presentation/PresentationTypes.h"
#include "ui/UiTypes.h"

namespace sr {

void RegisterTypes() {
  RegisterDemoTypes();
  RegisterAnimTypes();
  RegisterAudioTypes();
  RegisterUiTypes();
  RegisterRenderTypes();
  RegisterPhysicsTypes();
  // Each game folder registers its own behaviours, bottom of the stack first.
  spellrun::RegisterDressingTypes();
  spellrun::RegisterFloatingTextTypes();
  spellrun::RegisterPresentationTypes();
  spellrun::RegisterHazardTypes();
  spellrun::RegisterEnchantingTypes();
  spellrun::RegisterPlayerTypes();
  spellrun::RegisterGameTypes();
  // Needs its qualifier: inside namespace sr a bare RegisterUiTypes() is the engine's function
  // called above, so the game's own registration would be skipped.
  spellrun::RegisterUiTypes();
}

}  // namespace sr
