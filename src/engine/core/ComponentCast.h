#pragma once

#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace sr {

/// How one concrete component type converts to each type looked up in it: the offset of that
/// base inside it, learnt from a dynamic_cast the first time the pair meets. A dynamic_cast
/// walks the class hierarchy comparing type names, and the scene's lookups (GetComponent and
/// its relatives) would pay that for every component they pass.
struct CastTable {
  static constexpr int32_t kUnknown = INT32_MIN;   ///< not asked yet
  static constexpr int32_t kNone = INT32_MIN + 1;  ///< does not convert
  static constexpr size_t kTargets = 256;  ///< lookup types with a slot; later ones always cast

  int32_t offsets[kTargets];  ///< by target id; kUnknown until asked
};

/// The table of a concrete type, made the first time that type is asked about.
CastTable& CastTableOf(const std::type_info& concrete);

/// A new id for a type components are looked up as.
size_t NextCastTargetId();

/// The id of T as a lookup target, fixed for the whole process.
template <class T>
size_t CastTargetId() {
  static const size_t id = NextCastTargetId();
  return id;
}

}  // namespace sr
