/*
 * Puts five behaviour classes into the global type registry, each under a string equal to its
 * class name; scene and template data has to use exactly that string to name the class.
 */
#include "floating_text/FloatingTextTypes.h"

#include "engine/data/TypeRegistry.h"
#include "floating_text/ClickingOn3DObject.h"
#include "floating_text/FloatingTextManager.h"
#include "floating_text/FloatingTextSelfer.h"
#include "floating_text/NumberUIManager.h"
#include "floating_text/ScrollItemManager.h"

namespace spellrun {

void RegisterFloatingTextTypes() {
  sr::TypeRegistry& registry = sr::TypeRegistry::Global();
  registry.Register<ClickingOn3DObject>("ClickingOn3DObject");
  registry.Register<FloatingTextManager>("FloatingTextManager");
  registry.Register<FloatingTextSelfer>("FloatingTextSelfer");
  registry.Register<NumberUIManager>("NumberUIManager");
  registry.Register<ScrollItemManager>("ScrollItemManager");
}

}  // namespace spellrun
