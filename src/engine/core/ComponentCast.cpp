#include "engine/core/ComponentCast.h"

#include <algorithm>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace sr {

CastTable& CastTableOf(const std::type_info& concrete) {
  // Derived from the program's types alone, so one set serves every app run. Never destroyed:
  // a component looked up during the program's exit still finds its table.
  static auto* const tables = new std::unordered_map<std::type_index, std::unique_ptr<CastTable>>;
  std::unique_ptr<CastTable>& table = (*tables)[std::type_index(concrete)];
  if (table == nullptr) {
    table = std::make_unique<CastTable>();
    std::fill(std::begin(table->offsets), std::end(table->offsets), CastTable::kUnknown);
  }
  return *table;
}

size_t NextCastTargetId() {
  static size_t next = 0;
  return next++;
}

}  // namespace sr
