#pragma once

// The highlight marker of an enchantable object. When the enchant pointer enters its trigger the
// marker lights its glow and lists itself in the static registry CurrentlyHighlighted; when the
// pointer leaves, the glow goes off and the entry goes. Releasing the cast enchants everything
// listed, then ClearHighlights empties the registry. Needs on its object: a trigger collider, the
// component of its kind (Door, Banana, ...) and a glow particle system in `highlightPS`.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/RunStatic.h"
#include "engine/data/EnumNames.h"

namespace sr {
class Collider;
class ParticleSystem;
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

/// Lights up under the enchant pointer and keeps the registry of highlighted objects.
class EnchantHighlight final : public sr::Behaviour {
 public:
  /// Which kind's Enchant() the release handling calls, on this marker's object.
  enum class EnchantType : int32_t {
    Door = 0,
    Banana = 1,
    Atm = 2,
    Cow = 3,
    Car = 4,
    Toilet = 5,
  };
  /// EnchantType's values by name, as data may give them.
  static constexpr sr::EnumName<EnchantType> EnchantTypeNames[] = {
      {"Door", EnchantType::Door}, {"Banana", EnchantType::Banana},
      {"Atm", EnchantType::Atm},   {"Cow", EnchantType::Cow},
      {"Car", EnchantType::Car},   {"Toilet", EnchantType::Toilet}};
  friend constexpr std::span<const sr::EnumName<EnchantType>> EnumNames(EnchantType) {
    return EnchantTypeNames;
  }

  sr::Ref<sr::ParticleSystem> highlightPS;      ///< the glow shown while highlighted (scene)
  EnchantType enchantType = EnchantType::Door;  ///< kind of the object (scene)
  bool IsEnchanted = false;  ///< set by the release handling; then the pointer is ignored for good

  /// The scene-set fields: highlightPS, enchantType, IsEnchanted.
  static void Describe(sr::TypeBuilder<EnchantHighlight>& type);

  /// The registry, in insertion order with duplicates; created empty when absent. Entries may
  /// be dead (compare with nullptr). Enchanting an entry may destroy a marker, which removes it
  /// from this list: walk a copy.
  static std::vector<sr::Ref<EnchantHighlight>>& CurrentlyHighlighted();
  /// The registry copied into a list kept for walking it while enchanting changes the registry;
  /// valid until the next call. Creates the registry when absent, like CurrentlyHighlighted.
  static const std::vector<sr::Ref<EnchantHighlight>>& CopyOfHighlighted();
  /// Appends `enchantHighlight` (no duplicate check), creating the registry when absent.
  static void AddToCurrentlyHighlighted(EnchantHighlight& enchantHighlight);
  /// Removes the first entry of `enchantHighlight`, creating the registry when absent; nothing
  /// else changes when it is not listed.
  static void RemoveFromCurrentlyHighlighted(EnchantHighlight& enchantHighlight);
  /// Stops the glow of every listed marker that is alive and active in the hierarchy, then
  /// empties the registry; does nothing (and creates nothing) when no registry exists.
  static void ClearHighlights();
  /// Whether the registry has been created in this app run.
  static bool HasHighlightRegistry();

  /// Stops the glow and deactivates its object; nothing without a glow.
  void StopHighlightPS();

  /// Makes room for this marker in the registry and in its copies, so that lighting and
  /// enchanting in play take no memory.
  void OnEnterScene() override;
  /// The pointer entering: glow on, listed (unless enchanted).
  void OnTriggerEnter(sr::Collider& other) override;
  /// The pointer leaving: glow off, one entry removed (unless enchanted).
  void OnTriggerExit(sr::Collider& other) override;
  /// A destroyed marker never stays listed.
  void OnDestroy() override;

 private:
  static bool IsPointer(const sr::Collider& other);

  using Registry = std::vector<sr::Ref<EnchantHighlight>>;
  // Room for the markers in the scene, taken as they enter it.
  struct RegistryRoom {
    size_t markers = 0;  // markers counted in and not yet destroyed
    Registry spare;      // becomes the registry, with its room, when that is first needed
    Registry clearWalk;  // ClearHighlights' copy
    Registry copy;       // CopyOfHighlighted's copy
  };
  static void MakeRoom(size_t entries);

  bool missingGlowReported = false;  // a marker without a glow says so once
  bool counted = false;              // counted in RegistryRoom::markers

  // Absent until first needed; ClearHighlights must not create it.
  static inline sr::RunStatic<std::optional<Registry>> currentlyHighlighted;
  static inline sr::RunStatic<RegistryRoom> room;
};

}  // namespace spellrun
