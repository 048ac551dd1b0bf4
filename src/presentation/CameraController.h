#pragma once

// Places the main camera each frame, after all other frame work, relative to what it follows:
// the running character or, in slow motion, the enchant pointer. Mostly it follows rigidly at
// offsetNormal; after a change of follow mode it may run a transition (a smooth phase of
// critically damped smoothing for a given real time, then a catch-up that moves straight at the
// target until within a threshold). Sits on the main camera; its orientation is set once.

#include <cstdint>

#include "common/Runner.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace sr {
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

/// The main camera's follow behaviour: rigid, smooth, then catch-up.
class CameraController final : public sr::Behaviour {
 public:
  /// What the camera follows, and which base smoothing time a transition uses.
  enum class FollowMode : int32_t {
    PlayerToCast = 0,  ///< the enchant pointer, rigidly
    CastToPlayer = 1,  ///< the character, after the pointer
    JumpToPlayer = 2,  ///< the character, during and after a jump (any other value acts so)
  };

  sr::Vec3 offsetNormal{0.0f};                          ///< camera position - followed position
  sr::Vec3 offsetCast{0.0f};                            ///< (read by nothing)
  sr::Quat rotationNormal = glm::identity<sr::Quat>();  ///< orientation applied at start
  sr::Quat rotationCast = glm::identity<sr::Quat>();    ///< (read by nothing)
  sr::Ref<Runner> PlayerController;                     ///< the character; SetupCamera
  sr::Ref<sr::Behaviour> CastPointer;                   ///< the enchant pointer; SetupCamera
  float baseSmoothDampCastToPlayer = 0.5f;              ///< s, base smoothing, CastToPlayer
  float baseSmoothDampJumpToPlayer = 0.5f;  ///< s, base smoothing, JumpToPlayer (÷ speed rate)
  float smoothToRigidMotionDistanceThreshold = 0.1f;  ///< units: catch-up ends at or below
  float slowToFastDampDistanceThreshold = 5.0f;       ///< units (read by nothing)
  float smoothAcceleratorRate = 2.0f;  ///< smoothing time ÷ (accelerator timer × this)
  float targetAdditionalHeightFromPlayerHeight = 0.1f;  ///< transition offset × (1 + y × this)
  float targetAdditionalHeightFromDistance = 1.0f;      ///< catch-up target raised by d × this
  float moveTowardsAdditionalSpeedFromDistance = 1.0f;  ///< catch-up speed × (1 + d × this)
  bool Active = false;                                  ///< the camera is placed only while true

  /// The scene-set fields above (PlayerController and CastPointer are set by SetupCamera).
  static void Describe(sr::TypeBuilder<CameraController>& type);

  /// Takes the character (a PlayerController) and the pointer (a CastPointer), sets the catch-up
  /// base speed to twice the character's forwardSpeed, and Active. Leaves the mode and the
  /// transition alone. Null arguments are kept as absent (the camera then has nothing to follow
  /// in the modes that need them).
  void SetupCamera(Runner* _playerController, sr::Behaviour* _castPointer, bool active);
  /// Switches mode: PlayerToCast follows rigidly at once; the others start a transition with a
  /// smooth phase of `smoothOnlyTime` real seconds (none when <= 0). The smoothing velocity is
  /// kept.
  void SetFollow(FollowMode _followMode, float smoothOnlyTime);
  /// The character's speed changed by `rate`: the jump smoothing time ÷ rate, the catch-up base
  /// speed × rate.
  void PlayerSpeedChanged(float rate);

  /// The current follow mode.
  FollowMode CurrentFollowMode() const { return followMode; }
  /// True during a transition (smooth or catch-up); false while following rigidly.
  bool IsTransitioning() const { return isTransitioning; }
  /// Within a transition: true in the catch-up phase, false in the smooth phase.
  bool IsDampInFastRange() const { return isDampInFastRange; }
  /// The catch-up base speed, units per real second.
  float MoveTowardsMinSpeed() const { return moveTowardsMinSpeed; }

  /// Applies rotationNormal; follows the character (CastToPlayer), rigidly.
  void OnStart() override;
  /// Places the camera (rigid, smooth or catch-up) while Active.
  void OnLateFrame() override;

 private:
  sr::Transform* Followed() const;
  void Transition(const sr::Transform& followed, float baseSmoothTime);

  bool followCast = false;                  // (read by nothing)
  sr::Vec3 targetPosition{0.0f};            // the target computed this frame
  sr::Vec3 vel{0.0f};                       // smoothing velocity; never reset
  float baseSmoothDampPlayerToCast = 0.5f;  // s, base smoothing, PlayerToCast
  float moveTowardsMinSpeed = 5.0f;         // units/s of real time, catch-up base speed
  bool isTransitioning = false;             // false: rigid following
  bool isDampInFastRange = false;           // false: smooth phase, true: catch-up
  float smoothOnlyTimer = 0.0f;             // real s left of the smooth phase
  float smoothAcceleratorTimer = 1.0f;      // real s since SetFollow, plus 1
  float distance = 0.0f;                    // camera-to-target in the last catch-up frame
  FollowMode followMode = FollowMode::PlayerToCast;
};

}  // namespace spellrun
