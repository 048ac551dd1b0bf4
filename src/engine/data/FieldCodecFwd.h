#pragma once

// What a header needs to name the data machinery without the JSON library: the JSON type (only
// declared), the codec template a header specialises for its own field types, and TypeBuilder
// for a behaviour's Describe. The codecs' bodies and TypeBuilder itself (FieldCodec.h,
// TypeRegistry.h) are for the .cpp files that read data.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace sr {

class Object;
class ReadContext;

template <class T>
struct JsonAllocator;

/// nlohmann's JSON with the data layer's allocator (JsonArena.h): what data files parse into.
using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, double, JsonAllocator>;

/// Maps a copied object or component back to the original it was copied from.
using CloneMap = std::unordered_map<const Object*, Object*>;

/// How one field type is read from JSON and copied into a clone. Specialise it for new field
/// types; Read reports faults through the context and leaves the field as it was.
template <class F, class Enable = void>
struct FieldCodec;

/// The Copy of a codec for plain values.
template <class F>
struct PlainCopy {
  static void Copy(F& dst, const F& src, const CloneMap&) { dst = src; }
};

template <class T>
class TypeBuilder;

}  // namespace sr
