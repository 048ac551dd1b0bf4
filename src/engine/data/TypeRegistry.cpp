/*
 * Looks up component types by name or C++ type, and their fields and methods by name; a miss gives
 * null, which callers have to test for.
 */
#include "engine/data/TypeRegistry.h"

namespace sr {

const FieldAccess* TypeInfo::FindField(std::string_view fieldName) const {
  for (const auto& field : fields) {
    if (field->Name() == fieldName) return field.get();
  }
  return nullptr;
}

const BoundMethod* TypeInfo::FindMethod(std::string_view methodName) const {
  for (const auto& method : methods) {
    if (method->name == methodName) return method.get();
  }
  return nullptr;
}

TypeRegistry& TypeRegistry::Global() {
  static TypeRegistry registry;
  return registry;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = byName.find(std::string(name));
  return it != byName.end() ? it->second : nullptr;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
  auto it = byType.find(type);
  return it != byType.end() ? it->second : nullptr;
}

const TypeInfo& TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
  const TypeInfo& added = *info;
  // `added` refers to the heap object, not to `info`, so it and the map pointers stay valid after
  // the move below and when `types` grows.
  byName[added.Name()] = &added;
  byType.emplace(added.Type(), &added);
  types.push_back(std::move(info));
  return added;
}

}  // namespace sr
