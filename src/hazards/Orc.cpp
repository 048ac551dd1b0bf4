/*
 * Registers the orc's two scene-set fields, both inherited from its walking bases.
 */
#include "hazards/Orc.h"

#include "engine/data/TypeRegistry.h"

namespace spellrun {

void Orc::Describe(sr::TypeBuilder<Orc>& type) {
  type.Field("Speed", &Orc::Speed).Field("IsMovingSelf", &Orc::IsMovingSelf);
}

}  // namespace spellrun
