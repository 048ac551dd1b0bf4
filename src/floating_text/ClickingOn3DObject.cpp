/*
 * Looks up the FloatingTextManager by name at start and asks it for one floating number per click;
 * without a manager, a click does nothing.
 */
#include "floating_text/ClickingOn3DObject.h"

#include "engine/core/NamedService.h"
#include "engine/data/TypeRegistry.h"
#include "floating_text/FloatingTextManager.h"

namespace spellrun {

void ClickingOn3DObject::Describe(sr::TypeBuilder<ClickingOn3DObject>&) {}

void ClickingOn3DObject::OnStart() {
  AccFTM = sr::FindService<FloatingTextManager>(FloatingTextManager::OBJECT_NAME);
}

void ClickingOn3DObject::OnPointerClick(const sr::PointerEvent&) {
  // Any value but 2 selects the world-space spawn point.
  if (FloatingTextManager* manager = AccFTM.Get()) manager->CreateFloater(3);
}

}  // namespace spellrun
