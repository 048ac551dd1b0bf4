#include "hazards/TrapType.h"

#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"

namespace spellrun {

void TrapType::Describe(sr::TypeBuilder<TrapType>& builder) {
  builder.Field("type", &TrapType::type);
}

TrapType* TrapType::RecursiveFindTrap(const sr::Transform& transform) {
  // Plain GetComponent per level rather than GetComponentInParent: a trap whose root was
  // switched off still has a kind.
  for (const sr::Transform* t = &transform; t != nullptr; t = t->Parent()) {
    if (TrapType* trap = t->GetObject().GetComponent<TrapType>()) return trap;
  }
  return nullptr;
}

}  // namespace spellrun
