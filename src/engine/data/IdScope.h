#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/data/FieldCodecFwd.h"

namespace sr {

/// The local ids of one data file: objects and components by id, and for each template
/// instance the ids inside that template, reached with paths such as "10/3" (id 3 inside the
/// instance whose id is 10).
class IdScope {
 public:
  struct Instance {
    const IdScope* scope = nullptr;  ///< the ids of the template the instance copies
    CloneMap copies;                 ///< template object → this file's copy of it
  };

  /// Records `object` under `id`; false if the id is taken.
  bool Add(int64_t id, Object& object);
  /// Records that `id` is an instance of a template whose ids are `scope`.
  void AddInstance(int64_t id, const IdScope& scope, CloneMap copies);
  /// Forgets every id.
  void Clear();
  /// The object or component a path of ids names, or nullptr.
  Object* Resolve(const std::vector<int64_t>& path, size_t start = 0) const;

 private:
  std::unordered_map<int64_t, Object*> objects;
  std::unordered_map<int64_t, Instance> instances;
};

/// Reads a reference: a positive integer id, or a string of ids joined by '/'. Returns false
/// (and leaves `path` empty) for anything else; null and 0 read as "no reference" with `path`
/// empty and true.
bool ParseIdPath(const Json& value, std::vector<int64_t>& path);

}  // namespace sr
