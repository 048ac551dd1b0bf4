#pragma once

// What the level-building tools work with: the tags they give and look for, the name of the
// scene object that carries the LevelBuilder, the placement bounds, and the tools' scratch state
// (the builder, foundation and snap mesh in use, the last placement). Nothing the running game
// does reads any of it; it is kept so that scenes and templates made with the tools load as
// they were made. Everything is static: the behaviour itself holds nothing.

#include <array>
#include <string_view>

#include "common/Tags.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/RunStatic.h"
#include "engine/core/SceneObject.h"

namespace spellrun {

class GameController;
class LevelBuilder;

/// The level-building tools' tags, names, bounds and scratch state.
class StageEditorScripts final : public sr::Behaviour {
 public:
  static constexpr std::string_view SPLINE_TAG = tags::Spline;          ///< spline objects
  static constexpr std::string_view FOUNDATION_TAG = tags::Foundation;  ///< a level's foundation
  static constexpr std::string_view BASE_TILE_TAG = tags::BaseTile;     ///< base tiles
  static constexpr float BASE_TILE_Z = 50.0f;                           ///< base tiles' z, m
  /// Tags of the objects the tools parent when placing them.
  static constexpr std::array<std::string_view, 8> PARENTING_TAGS = {
      tags::Enemy,  tags::Cow,  tags::Car,    tags::Atm,
      tags::Banana, tags::Door, tags::Toilet, tags::Money};
  static inline sr::RunStatic<sr::Ref<LevelBuilder>> levelBuilder;  ///< the builder in use
  /// Name of the scene object that carries the LevelBuilder.
  static constexpr std::string_view LEVEL_BUILDER_OBJECT_NAME = "LevelBuilder";
  static inline sr::RunStatic<sr::Ref<sr::SceneObject>> foundation;  ///< the current foundation
  /// The game controller of the edited scene.
  static inline sr::RunStatic<sr::Ref<GameController>> gameController;
  static constexpr float LAMBDA_MIN = 0.3f;                ///< lower bound of lambda
  static constexpr float LAMBDA_MAX = 0.7f;                ///< upper bound of lambda
  static constexpr float FOLLOWER_POSITION_MIN = 0.2f;     ///< lower bound of a follower position
  static constexpr float FOLLOWER_POSITION_MAX = 0.9f;     ///< upper bound of a follower position
  static inline sr::RunStatic<bool> foundationNew{false};  ///< a new foundation has been made
  /// The last placement made two objects.
  static inline sr::RunStatic<bool> lastInstantiatedDuo{false};
  /// First object of the last placement.
  static inline sr::RunStatic<sr::Ref<sr::SceneObject>> lastInstantiated1;
  /// Second object of the last placement.
  static inline sr::RunStatic<sr::Ref<sr::SceneObject>> lastInstantiated2;
  /// The mesh that placed objects snap to.
  static inline sr::RunStatic<sr::Ref<sr::SceneObject>> snapMesh;
};

}  // namespace spellrun
