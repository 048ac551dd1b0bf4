#pragma once

// The enchant pointer: a small physical marker that the cast joystick steers over the level
// while the game is in slow motion; highlight markers light up when its collider enters their
// triggers. Each time it is enabled (slow motion begins) it places itself at the character plus
// startOffset. Needs on its object: the tag "EnchantPointer", a rigid body (gravity off) and a
// collider; the object starts inactive.

#include <string_view>

#include "common/JoystickAxes.h"
#include "common/Runner.h"
#include "common/Tags.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace sr {
class RigidBody;
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

/// Moves with the cast joystick's axes over the level's floor plane.
class CastPointer final : public sr::Behaviour {
 public:
  static constexpr std::string_view ENCHANT_POINTER_TAG = tags::EnchantPointer;  ///< its tag

  sr::Ref<JoystickAxes> joystickCast;  ///< the cast joystick, a FloatingJoystick (scene)
  float speed = 0.0f;                  ///< units/s of game time at full deflection (scene)
  sr::Vec3 startOffset{0.0f};          ///< from the character, where it appears (scene)
  sr::Ref<Runner> PlayerController;    ///< the character, a PlayerController; the game controller

  /// The scene-set fields: joystickCast, speed, startOffset, PlayerController.
  static void Describe(sr::TypeBuilder<CastPointer>& type);

  /// Places itself at the character plus startOffset and takes its rigid body.
  void OnEnable() override;
  /// Velocity (h × speed, 0, v × speed) from the cast joystick's axes.
  void OnPhysicsStep() override;

 private:
  sr::Ref<sr::RigidBody> rb;         // looked up each time it is enabled
  bool reportedMissingBody = false;  // the missing body has been logged
};

}  // namespace spellrun
