#pragma once

// Marks a trap and says which of the three kinds it is. The trap's colliders carry the tag
// "Trap" and sit on this object or below it; whatever touches one finds the kind by walking up
// from the touching collider (RecursiveFindTrap). Needs nothing else on its object.

#include <cstdint>
#include <span>

#include "engine/core/Behaviour.h"
#include "engine/data/EnumNames.h"

namespace sr {
class Transform;
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

/// The kind of a trap, read by whatever a trap destroys or kills.
class TrapType final : public sr::Behaviour {
 public:
  /// The three trap kinds. Data may hold other values; readers treat them like Grinder.
  enum class Type : int32_t {
    Grinder = 0,         ///< rolling cylinder with teeth
    RotatingSpikes = 1,  ///< spinning hub with cones
    BigSpikeyWalls = 2,  ///< slabs with cones that close in
  };
  /// Type's values by name, as data may give them.
  static constexpr sr::EnumName<Type> TypeNames[] = {{"Grinder", Type::Grinder},
                                                     {"RotatingSpikes", Type::RotatingSpikes},
                                                     {"BigSpikeyWalls", Type::BigSpikeyWalls}};
  friend constexpr std::span<const sr::EnumName<Type>> EnumNames(Type) { return TypeNames; }

  Type type = Type::Grinder;  ///< set in the scene

  /// The data field: type (a name from TypeNames, or an integer).
  static void Describe(sr::TypeBuilder<TrapType>& builder);

  /// The first TrapType found on `transform`'s object or, failing that, on its nearest ancestor
  /// that has one, whether active or not; nullptr when the top of the hierarchy is passed.
  static TrapType* RecursiveFindTrap(const sr::Transform& transform);
};

}  // namespace spellrun
