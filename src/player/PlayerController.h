#pragma once

// The running character. Once play starts it runs along +z by itself and steers with the
// movement joystick's raw axis; a drag nearly straight up enters slow motion and hands the
// finger to the cast joystick and the enchant pointer, lifting the finger enchants what is lit,
// and a drag nearly straight down jumps along an exact parabola. Its trigger contacts collect
// money, push objects ahead, kill it, boost it with a toy car and end the level.
// Needs on its object: the tag "Player", a rigid body (constraints 116, gravity off), one
// collider, and an Animator with the bool parameters Active, Jump, JumpMirrored, Win, Lose.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/GameFlow.h"
#include "common/Runner.h"
#include "common/Tags.h"
#include "enchanting/DoorRider.h"
#include "engine/core/NamedService.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace sr {
class Animator;
class Collider;
class ParticleSystem;
class RigidBody;
class SceneObject;
class Transform;
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

class CameraController;
class CastPointer;
class FloatingJoystick;

/// The character: gestures, running, slow motion, jumps, car boosts, contacts, win and loss.
class PlayerController final : public Runner, public DoorRider {
 public:
  /// Where the character is in its run.
  enum class PlayerState : int32_t {
    WaitingForStart = 0,  ///< before its first frame; replaced by Moving at once
    Moving = 1,           ///< running and steering
    Slomo = 2,            ///< slow motion: running straight, the pointer moves
    Jump = 3,             ///< in the air
    Lost = 4,             ///< the level is lost
    Won = 5,              ///< the level is won
  };

  static constexpr std::string_view WALL_LEFT_TAG = tags::WallLeft;
  static constexpr std::string_view WALL_RIGHT_TAG = tags::WallRight;
  static constexpr std::string_view PLAYER_TAG = tags::Player;  ///< the character's own tag
  static constexpr std::string_view ENEMY_TAG = tags::Enemy;
  static constexpr std::string_view TRAP_TAG = tags::Trap;
  static constexpr std::string_view ANIMATOR_ACTIVE_KEY = "Active";
  static constexpr std::string_view ANIMATOR_JUMP_KEY = "Jump";
  static constexpr std::string_view ANIMATOR_JUMP_MIRRORED_KEY = "JumpMirrored";
  static constexpr std::string_view ANIMATOR_WIN_KEY = "Win";
  static constexpr std::string_view ANIMATOR_LOSE_KEY = "Lose";
  /// Running: height and every rotation locked (4 + 16 + 32 + 64).
  static constexpr int constraintsNormal = 116;
  /// Jumping: only the rotations locked.
  static constexpr int constraintsJump = 112;

  // Data fields, in Describe order, set by the scene and the character template. A car boost
  // scales forwardSpeed and sidewaysSpeed while it runs and sets IsSpeedDoubledFromCar.
  sr::Ref<FloatingJoystick> JoystickMovement;  ///< steering joystick; the game controller
  sr::Ref<FloatingJoystick> JoystickCast;      ///< pointer joystick; the game controller
  float forwardSpeed = 5.0f;                   ///< units/s of game time along +z
  float sidewaysSpeed = 5.0f;                  ///< units/s along x at full raw deflection
  float forwardSpeedJump = 10.0f;              ///< units/s forward during a swipe jump
  float forwardSpeedDoor = 20.0f;              ///< units/s forward during a door jump
  float rotationSpeedBase = 1.0f;              ///< turn speed factor (1: any turn takes 1 s)
  float distMoveToCastOrJumpThreshold = 0.1f;  ///< swipe radius, joystick-axis units
  float jumpApexHeightNormal = 5.0f;           ///< units, apex of a swipe jump
  float jumpApexHeightDoor = 15.0f;            ///< units, apex of a door jump
  float floorHeight = 0.0f;                    ///< units, where a jump lands
  sr::Ref<spellrun::CastPointer> CastPointer;  ///< the enchant pointer; the game controller
  std::string jumpClip;               ///< Animator state whose clip length is the jump's duration
  sr::Ref<sr::Transform> handForCar;  ///< holds a collected car (template)
  sr::Vec3 carScale{0.0f};            ///< held car's local scale (template)
  sr::Vec3 carOffset{0.0f};           ///< held car's local position (template)
  sr::Quat carRotation = glm::identity<sr::Quat>();  ///< held car's local rotation (template)
  bool IsSpeedDoubledFromCar = false;                ///< at least one car boost is running
  float PushSpeed = 15.0f;                           ///< units/s given to pushed objects
  float CarSpeedMultiplier = 2.0f;                   ///< speed factor of one car boost
  sr::Ref<sr::ParticleSystem> losePS;                ///< played on losing (template)
  sr::Ref<sr::ParticleSystem> winPS;                 ///< played on winning (template)

  /// The data fields above, by name.
  static void Describe(sr::TypeBuilder<PlayerController>& type);

  // Run-time state, public because other behaviours read it; not data.
  PlayerState CurrentPlayerState = PlayerState::WaitingForStart;  ///< current state
  sr::Vec3 additionalGravity{0.0f};  ///< units/s², set by each jump, added in each of its steps
  bool IsInDoorCollider = false;     ///< inside a door's trigger (read by the door)
  bool IsJumping = false;            ///< a jump is in progress (read by the door)

  /// The game-start callback: the character becomes active and its run animation starts.
  void GameStart();
  /// Turns the facing towards the steering direction `newDir` (-1, 0 or +1); a turn from a
  /// settled facing takes 1 / rotationSpeedBase seconds of game time whatever its size.
  void HorDirectionToRotation(float newDir);
  /// The door's request: jumps at once with the door's apex and speed, without checks.
  void DoorJump() override;
  /// For the door: in state Moving.
  bool IsRunningOnFoot() const override;
  /// For the door: IsInDoorCollider, not IsJumping, not IsSpeedDoubledFromCar.
  bool CanBeLaunchedByDoor() const override;
  /// Ends the level for the character: tells the game controller, switches contacts off, and
  /// takes the final pose now or, in the air, when the jump lands.
  void ManageEndgameState(bool win);
  /// Final pose: stops, goes kinematic, Won, "Win" animation, winPS.
  void Win();
  /// Final pose: stops, goes kinematic, Lost, "Lose" animation, losePS.
  void Lose();

  /// forwardSpeed: what the camera's catch-up is paced by.
  float RunSpeed() const override { return forwardSpeed; }
  /// True once the game-start callback ran; until then touches, steps and contacts are ignored.
  bool IsActive() const { return active; }
  /// The jump duration at normal speed, s (the jump clip's length, from start on).
  float FullJumpDuration() const { return fullJumpDuration; }
  /// The steering direction last set by the facing logic; it also aims pushes.
  float RotationStateTarget() const { return rotationStateTarget; }

  /// Takes its components, wires the joysticks, registers for the game start.
  void OnStart() override;
  /// Touch gestures, slow motion and the facing.
  void OnFrame() override;
  /// The run, steering and jump acceleration.
  void OnPhysicsStep() override;
  /// Wall flags for steering.
  void OnCollisionBegin(sr::Collider& other) override;
  void OnCollisionEnd(sr::Collider& other) override;
  /// Money, pushes, deadly contacts, door jumps, car boosts, the finish.
  void OnTriggerEnter(sr::Collider& other) override;
  /// Door-trigger flag.
  void OnTriggerStay(sr::Collider& other) override;
  void OnTriggerExit(sr::Collider& other) override;

 private:
  void CheckTuning();
  sr::Routine Jump(float jumpApexHeight, float horSpeed, bool doorInduced);
  sr::Routine DoubleSpeed(sr::Ref<sr::SceneObject> car);
  void HandleGestures();
  void EnterSlomo();
  void ReleaseSlomo();
  void EnchantHighlighted();
  void StartSwipeJump();
  sr::Vec3 PushVelocity() const;
  bool Push(sr::Collider& other);
  void ReactToTagged(sr::Collider& other);
  void FinalPose(PlayerState state, std::string_view animatorKey, sr::ParticleSystem* effect);
  void SetAnimatorBool(std::string_view key, bool value);
  void SetJoysticksHidden(bool movementHidden, bool castHidden);

  bool jumpConsecutiveLastNormal = false;  // the next jump plays JumpMirrored
  bool isSwiping = false;                  // a touch went down while active, not yet released
  sr::Vec3 initialSwipePosition{0.0f};     // screen pixels where that touch went down
  bool isRunning = false;                  // (read by nothing)
  sr::Ref<sr::RigidBody> rb;
  sr::Quat rotationForward = glm::identity<sr::Quat>();                    // facing straight ahead
  sr::Quat rotationRight = sr::EulerDegrees(sr::Vec3(0.0f, 45.0f, 0.0f));  // steering right
  sr::Quat rotationLeft = sr::EulerDegrees(sr::Vec3(0.0f, -45.0f, 0.0f));  // steering left
  float rotationState = 0.0f;                            // facing: -1 left, 0 ahead, +1 right
  float rotationStateTarget = 0.0f;                      // facing being turned to
  float rotationSpeedCurrent = 0.0f;                     // state units/s; 0 when no turn is running
  float rotationSpeedCurrentDirection = 0.0f;            // sign of the turn in progress
  float horRawOnPreviousFrame = 0.0f;                    // raw axis at the previous facing update
  float fullJumpDuration = 1.0f;                         // s, the jump clip's length
  sr::Ref<spellrun::CameraController> CameraController;  // the main camera's follow
  bool collidingWithWallRight = false;
  bool collidingWithWallLeft = false;
  sr::Ref<sr::Animator> animator;
  int carActiveAmount = 0;                    // car boosts running
  bool active = false;                        // set by the game-start broadcast, never cleared
  bool changeStateAfterJumpEnd = false;       // the level ended in the air
  bool changeStateAfterJumpEndToWin = false;  // ... and was won
  sr::Ref<sr::Collider> coll;

  // The game controller, as the character sees it.
  static inline sr::NamedService<GameFlow> gameController{GameFlow::GAME_CONTROLLER_OBJECT_NAME};
};

}  // namespace spellrun
