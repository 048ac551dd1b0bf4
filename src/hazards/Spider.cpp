/*
 * Registers the spider's speed and self-walking flag as data fields for scenes.
 */
#include "hazards/Spider.h"

#include "engine/data/TypeRegistry.h"

namespace spellrun {

void Spider::Describe(sr::TypeBuilder<Spider>& type) {
  type.Field("Speed", &Spider::Speed).Field("IsMovingSelf", &Spider::IsMovingSelf);
}

}  // namespace spellrun
