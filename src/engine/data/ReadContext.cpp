/*
 * Assigns the targets of the references queued while a file was read, once its objects have been
 * built.
 */
#include "engine/data/ReadContext.h"

namespace sr {

void ReadContext::ResolveReferences(const IdScope& scope) {
  for (Reference& reference : references) {
    Object* target = scope.Resolve(reference.ids);
    if (target == nullptr) {
      std::string written;
      // A path of the ids 5 and 7 is reported as "5/7".
      for (int64_t id : reference.ids) {
        if (!written.empty()) written += '/';
        written += std::to_string(id);
      }
      Error(reference.path, "no object or component has id " + written);
      continue;
    }
    std::string fault = reference.assign(target);
    if (!fault.empty()) Error(reference.path, std::move(fault));
  }
  references.clear();
}

}  // namespace sr
