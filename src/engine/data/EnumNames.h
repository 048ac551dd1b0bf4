#pragma once

// Names for the values of an enumeration, so data can say "RotatingSpikes" instead of 1. An
// enumeration opts in with a function found next to it (a hidden friend for a class member):
//   static constexpr sr::EnumName<Type> TypeNames[] = {{"Grinder", Type::Grinder}, ...};
//   friend constexpr std::span<const sr::EnumName<Type>> EnumNames(Type) { return TypeNames; }
// Its fields then read a name or, as before, a number.

#include <concepts>
#include <span>
#include <string_view>

namespace sr {

/// One value of an enumeration and its name in data.
template <class E>
struct EnumName {
  std::string_view name;
  E value;
};

/// True for enumerations that name their values (see above).
template <class E>
concept NamedEnum = requires(E value) {
  { EnumNames(value) } -> std::convertible_to<std::span<const EnumName<E>>>;
};

/// The name of `value`, or an empty view for a value without one.
template <NamedEnum E>
constexpr std::string_view NameOf(E value) {
  for (const EnumName<E>& entry : EnumNames(value)) {
    if (entry.value == value) return entry.name;
  }
  return {};
}

}  // namespace sr
