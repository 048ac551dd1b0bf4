#pragma once

// The shared pool of particle effects: at start it builds `poolSize` parked, inactive instances
// of each of the eight effect kinds from `templates` and then hands them out on request. An
// instance is free while its object is inactive, so effect templates must deactivate themselves
// when their burst is over (ParticleSystem::deactivateOnFinish). A kind whose instances are all
// busy grows by one; `spareInstances` copies made while the scene loads serve those growths, so
// that a burst of pushes in play makes no copy. Sits on the scene object named "GameObjectPool";
// callers use the static GetParticleSystem, then activate and play the result.

#include <array>
#include <string_view>
#include <vector>

#include "common/EffectKinds.h"
#include "engine/core/Behaviour.h"
#include "engine/core/NamedService.h"
#include "engine/core/Ref.h"
#include "engine/data/TemplateRef.h"
#include "engine/math/Math.h"

namespace sr {
class ParticleSystem;
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

/// Pooled particle effects by kind, found by the scene-object name "GameObjectPool".
class GameObjectPool final : public sr::Behaviour {
 public:
  static constexpr int BOOM_PS_INDEX = effects::BOOM_PS_INDEX;
  static constexpr int WHAM_YELLOW_PS_INDEX = effects::WHAM_YELLOW_PS_INDEX;
  static constexpr int SLASH_PS_INDEX = effects::SLASH_PS_INDEX;
  static constexpr int PUSH_PS_INDEX = effects::PUSH_PS_INDEX;
  static constexpr int SMASH_PS_INDEX = effects::SMASH_PS_INDEX;
  static constexpr int POW_PS_INDEX = effects::POW_PS_INDEX;
  static constexpr int POOF_PS_INDEX = effects::POOF_PS_INDEX;
  static constexpr int POP_PS_INDEX = effects::POP_PS_INDEX;

  static constexpr std::string_view GAMEOBJECT_POOL_OBJECT_NAME = "GameObjectPool";

  /// The kinds built at start, in order; its length is the number of kinds.
  static constexpr std::array<int, 8> PS_INDECES = {0, 1, 2, 3, 4, 5, 6, 7};
  /// Nominal playing time of each kind, s. Informational: the templates end themselves.
  static constexpr std::array<float, 8> PS_DURATION = {2, 2, 2, 2, 2, 2, 2, 2};
  /// Uniform scale given to each kind's instances built at start (grown ones keep the template's).
  static constexpr std::array<float, 8> PS_SCALE = {3, 3, 3, 1, 3, 3, 3, 3};
  /// Units above the requested point (world up) at which the positional request places a kind.
  static constexpr std::array<float, 8> PS_HEIGHT_ADJUSTMENT = {3, 3, 3, 2, 3, 3, 3, 3};
  /// The most instances data may ask for per kind; more would only be memory never played.
  static constexpr int kMaxPoolSize = 64;
  /// Where every instance is created, far outside any level.
  static inline const sr::Vec3 FarStoragePosition{-100.0f, -100.0f, -100.0f};

  /// The service resolved by the last request; empty (or stale after a scene load) until then.
  static inline sr::NamedService<GameObjectPool> pool{GAMEOBJECT_POOL_OBJECT_NAME};

  std::vector<sr::TemplateRef> templates;  ///< effect template per kind, in kind order (8)
  int poolSize = 0;                        ///< instances built per kind at start, 0..kMaxPoolSize
  std::vector<int> spareInstances;  ///< per kind, copies made at load for growth (0..kMaxPoolSize)

  /// The scene-set fields: templates, poolSize, spareInstances.
  static void Describe(sr::TypeBuilder<GameObjectPool>& type);

  /// A free instance of kind `index` from the service (resolved by name when absent or stale),
  /// activated when `setActive`; nullptr without a service (logged once) or for a bad kind.
  static sr::ParticleSystem* GetParticleSystem(int index, bool setActive = false);
  /// As above, then placed PS_HEIGHT_ADJUSTMENT[index] units above `position` (world); it is not
  /// scaled, played or activated beyond `setActive`.
  static sr::ParticleSystem* GetParticleSystem(int index, sr::Vec3 position,
                                               bool setActive = false);

  /// The first inactive instance of kind `index` (activated when `setActive`), else a new one
  /// (a spare made at load, or a fresh copy) kept and returned with the template's own scale,
  /// active state and the far storage position.
  /// nullptr for a bad kind (logged), or for a kind whose template is empty, fails to load or
  /// yields no particle system (logged once per kind; such a kind is not tried again).
  sr::ParticleSystem* GetPS(int index, bool setActive = false);

  /// Number of instances the pool holds for kind `index` (0 for a bad kind).
  size_t InstanceCount(int index) const;

  /// Makes the spare copies, as the scene loads rather than in play.
  void OnEnterScene() override;
  /// Builds poolSize parked, scaled, inactive instances of every kind.
  void OnStart() override;

 private:
  void BuildPool();
  sr::ParticleSystem* TakeSpare(size_t kind);
  sr::ParticleSystem* CreateInstance(int index);
  bool IsKnownKind(int index) const;
  bool FirstFault(size_t kind);

  std::vector<std::vector<sr::Ref<sr::ParticleSystem>>> listOfPSLists;  // per kind; only grows
  struct Spare {
    sr::Ref<sr::ParticleSystem> instance;
    bool templateActive = false;  // the state a fresh copy would have
  };
  // Per kind: copies made at load, parked in the scene but in no list, each taken by one growth.
  std::vector<std::vector<Spare>> spares;
  std::vector<bool> reportedKinds;  // kinds whose broken template has been logged
  bool built = false;               // listOfPSLists exists
};

}  // namespace spellrun
