#pragma once

// What the three walking enemies share. From the game-start broadcast on an enemy walks towards
// -z by itself (each kind walks its own way); pushed through its ImpulsePushableItem it stops
// walking until the push ends, then faces -z and walks on; bumping into an enemy ahead of it
// (greater z) it waits 2 s of game time; it dies on traps (the trap's kind picks the effect and
// sound), katanas and armed bananas, turning invisible at once and destroyed 2 s later.
// Needs on its object: the tag "Enemy", a trigger collider, a kinematic rigid body, an
// ImpulsePushableItem, an Animator with the bool parameters of its kind, renderers (here or
// below).

#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "hazards/TrapType.h"

namespace sr {
class Animator;
class Collider;
class Renderer;
class Transform;
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

class ImpulsePushableItem;

/// A walking enemy; Orc, Spider and Bat say how it walks and what kills it.
class WalkingEnemy : public sr::Behaviour {
 public:
  static constexpr std::string_view ANIMATOR_PUSHED_KEY = "Pushed";  ///< true while pushed
  static constexpr std::string_view ANIMATOR_ACTIVE_KEY = "Active";  ///< true from the start on
  static constexpr std::string_view ANIMATOR_WAIT_KEY = "Wait";      ///< true while pausing
  static constexpr float DIE_SECONDS = 2.0f;   ///< s of game time from death to destruction
  static constexpr float WAIT_SECONDS = 2.0f;  ///< s of game time of a pause

  bool IsMovingSelf = true;  ///< walks by itself; false while pushed

  /// Whether the game-start broadcast has reached it.
  bool IsActive() const { return active; }
  /// Whether it is pausing after bumping into an enemy ahead.
  bool IsWaiting() const { return wait; }

  /// Faces -z, hooks into its pushable item, takes its parts, registers for the game start.
  void OnStart() override;
  /// Walks while active, moving by itself and not waiting.
  void OnFrame() override;
  /// Traps, katanas, armed bananas and enemies ahead.
  void OnTriggerEnter(sr::Collider& other) override;
  /// A banana armed while the enemy touches it.
  void OnTriggerStay(sr::Collider& other) override;

 protected:
  /// One walking frame of `dt` seconds of game time.
  virtual void Walk(float dt) = 0;
  /// Whether a trap of `kind` kills it (any kind by default).
  virtual bool DiesOnTrap(TrapType::Type kind) const;
  /// Whether its Animator has the "Active" parameter.
  virtual bool HasActiveParameter() const { return true; }

 private:
  void GameStart();
  void OnStartBeingPushed();
  void OnStopBeingPushed();
  static TrapType* RecursiveFindTrap(const sr::Transform& transform);
  void TouchedTrap(const sr::Collider& other);
  bool IsArmedBanana(const sr::Collider& other) const;
  void SetAnimatorBool(std::string_view key, bool value);
  sr::Routine Die(int psIndex);
  sr::Routine Wait();

  sr::Ref<ImpulsePushableItem> pushableItem;     // on this object
  sr::Ref<sr::Animator> animator;                // on this object
  bool active = false;                           // set by the game-start broadcast
  bool wait = false;                             // pausing after a bump
  std::vector<sr::Ref<sr::Renderer>> renderers;  // the object's and its children's, at start
  sr::Ref<sr::Collider> coll;                    // on this object
};

/// An enemy that walks straight towards -z (the orc and the spider).
class StraightWalkingEnemy : public WalkingEnemy {
 public:
  float Speed = 2.0f;  ///< units/s of game time towards -z

 protected:
  void Walk(float dt) override;
};

}  // namespace spellrun
