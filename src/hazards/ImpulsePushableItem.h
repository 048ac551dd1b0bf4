#pragma once

// The motion model of everything that can be knocked about (enchantable objects, money, walking
// enemies). A launch gives a velocity and a motion time; the item then slides in a straight line,
// moved through its transform each frame, its speed falling linearly to zero. Trigger entries
// make a moving item bounce off obstacles, push lighter items, or trade motions with moving ones,
// each time with the pooled push effect and a push sound. Needs on its object: a trigger collider
// and a rigid body (kinematic, so trigger events reach it). Owners hook in through the callbacks.

#include <cstdint>
#include <functional>
#include <span>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/EnumNames.h"
#include "engine/math/Math.h"

namespace sr {
class Collider;
class RigidBody;
class SceneObject;
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

/// Impulse motion: launch, linear slow-down, bounce, push, hand-over and exchange.
class ImpulsePushableItem final : public sr::Behaviour {
 public:
  /// How StartMovement turns the item.
  enum class RotationOnTriggerBehaviour : int32_t {
    None = 0,          ///< orientation left unchanged
    FaceForward = 1,   ///< forward set along the new velocity
    FaceBackward = 2,  ///< forward set against the new velocity
  };
  /// RotationOnTriggerBehaviour's values by name, as data may give them.
  static constexpr sr::EnumName<RotationOnTriggerBehaviour> RotationOnTriggerBehaviourNames[] = {
      {"None", RotationOnTriggerBehaviour::None},
      {"FaceForward", RotationOnTriggerBehaviour::FaceForward},
      {"FaceBackward", RotationOnTriggerBehaviour::FaceBackward}};
  friend constexpr std::span<const sr::EnumName<RotationOnTriggerBehaviour>> EnumNames(
      RotationOnTriggerBehaviour) {
    return RotationOnTriggerBehaviourNames;
  }

  /// The timer value at which the item moves at the full Velocity, s.
  static constexpr float MAX_MOVE_TIME = 5.0f;

  bool IsPushable = true;   ///< may be pushed, and may take over a motion in an exchange
  sr::Vec3 Velocity{0.0f};  ///< launch velocity of the current motion, units/s (game time)
  bool IsMoving = false;    ///< from StartMovement until the motion ends
  float Timer = 0.0f;       ///< remaining motion time, s (game time)
  int MassIndex = 0;        ///< pushes only items whose rank is not higher
  RotationOnTriggerBehaviour RotationBehaviour = RotationOnTriggerBehaviour::None;

  /// After every trigger entry except the pointer's: (other's object, other's item or nullptr
  /// when absent or not looked up, whether this item handed its motion over and stopped).
  std::function<void(sr::SceneObject& other, ImpulsePushableItem* otherItem,
                     bool pushedOtherAndStoppedMoving)>
      onTriggerCallback;
  /// When a motion starts from rest (before IsMoving turns true).
  std::function<void()> StartMovingCallback;
  /// When a motion ends: time-out, StopMovement, or a hand-over to another item.
  std::function<void()> StopMovingCallback;
  /// Asked before this moving item pushes `other`; false vetoes the push. Absent: always push.
  std::function<bool(ImpulsePushableItem& other)> OnPushableTriggerDoesAffectOther;
  /// When the predicate above vetoed a push.
  std::function<void()> OnPushableTriggerNotAffectOtherAction;

  /// The data fields: IsPushable, Velocity, IsMoving, Timer, MassIndex, RotationBehaviour.
  static void Describe(sr::TypeBuilder<ImpulsePushableItem>& type);

  /// Launches or re-launches: stamps this frame, takes `velocity` and `timer`, calls the start
  /// callback when it was at rest, and faces the item as RotationBehaviour says.
  void StartMovement(sr::Vec3 velocity, float timer);
  /// Ends the motion at once, clears velocity and timer, and calls the stop callback (even when
  /// already at rest).
  void StopMovement();
  /// The bounce rule: x negated when x is not zero, else z negated and x kept at 0.
  static sr::Vec3 ReflectVelocity(sr::Vec3 velocity);

  /// Looks up the rigid body.
  void OnStart() override;
  /// Moves by Δt × Velocity × Timer / MAX_MOVE_TIME and counts the timer down.
  void OnFrame() override;
  /// Bounce, push, hand-over or exchange, effect and sound, then onTriggerCallback.
  void OnTriggerEnter(sr::Collider& other) override;

 private:
  void ResolveContact(ImpulsePushableItem* otherItem, bool& pushedOtherAndStoppedMoving);
  void PushOther(ImpulsePushableItem& otherItem, bool& pushedOtherAndStoppedMoving);
  void ShowPush(const sr::SceneObject& other) const;

  sr::Ref<sr::RigidBody> rb;     // looked up at start; the motion does not use it
  int64_t lastPushedFrame = -1;  // frame of the last StartMovement; guards same-frame contacts
};

}  // namespace spellrun
