#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace sr {

class Collider;

/// The lifecycle hooks a behaviour class may override; the scene calls only those a class
/// overrides (see HookMaskOf).
enum Hook : uint32_t {
  kHookCreate = 1u << 0,
  kHookEnable = 1u << 1,
  kHookDisable = 1u << 2,
  kHookStart = 1u << 3,
  kHookPhysicsStep = 1u << 4,
  kHookFrame = 1u << 5,
  kHookLateFrame = 1u << 6,
  kHookGui = 1u << 7,
  kHookTriggerEnter = 1u << 8,
  kHookTriggerStay = 1u << 9,
  kHookTriggerExit = 1u << 10,
  kHookCollisionBegin = 1u << 11,
  kHookCollisionEnd = 1u << 12,
  kHookAppPause = 1u << 13,
  kHookAppFocus = 1u << 14,
  kHookAppQuit = 1u << 15,
  kHookDestroy = 1u << 16,
};

/// A component that carries game logic. Override the hooks you need; the frame order is written
/// down once, in Scene::Tick. A behaviour owns its timed routines.
class Behaviour : public Component {
 public:
  /// Once, when the object is first active in the hierarchy.
  virtual void OnCreate() {}
  /// Each time the behaviour becomes enabled and active in the hierarchy.
  virtual void OnEnable() {}
  /// Each time it stops being enabled and active in the hierarchy.
  virtual void OnDisable() {}
  /// Once, at the start of the frame after it was created or first enabled.
  virtual void OnStart() {}
  /// Each fixed physics step, before the world is simulated; Time::deltaTime is the step.
  virtual void OnPhysicsStep() {}
  /// Each frame.
  virtual void OnFrame() {}
  /// Each frame, after all frame ticks, routines and tweens.
  virtual void OnLateFrame() {}
  /// Each immediate-mode GUI pass.
  virtual void OnGui() {}
  /// Trigger contacts of this object's colliders.
  virtual void OnTriggerEnter(Collider& other) { (void)other; }
  virtual void OnTriggerStay(Collider& other) { (void)other; }
  virtual void OnTriggerExit(Collider& other) { (void)other; }
  /// Solid contacts of this object's colliders.
  virtual void OnCollisionBegin(Collider& other) { (void)other; }
  virtual void OnCollisionEnd(Collider& other) { (void)other; }
  /// App lifecycle.
  virtual void OnAppPause(bool paused) { (void)paused; }
  virtual void OnAppFocus(bool focused) { (void)focused; }
  virtual void OnAppQuit() {}
  /// When the behaviour or its object is really destroyed (only if OnCreate ran).
  virtual void OnDestroy() {}

  /// Whether the behaviour takes part in the frame. Default: true.
  bool IsEnabled() const { return enabled; }
  void SetEnabled(bool value);
  /// Enabled, created and on an object active in the hierarchy.
  bool IsActiveAndEnabled() const { return live; }

  /// Runs the routine's first step at once and keeps it until it ends, is stopped, or this
  /// object is deactivated or destroyed. Returns 0 (and runs nothing) on an inactive object.
  RoutineId StartRoutine(Routine routine);
  /// Ends one routine of this behaviour; unknown or finished ids are ignored.
  void StopRoutine(RoutineId id);
  /// Ends every routine of this behaviour.
  void StopAllRoutines();

  /// The hooks this behaviour's class overrides.
  uint32_t Hooks() const { return hooks; }
  /// Order of creation in the app run; hooks run in this order.
  uint64_t Sequence() const { return sequence; }

 private:
  friend class Scene;
  friend class SceneObject;
  friend class RoutineScheduler;
  uint32_t hooks = 0;
  uint64_t sequence = 0;
  uint32_t routineCount = 0;
  bool enabled = true;
  bool created = false;
  bool live = false;
  bool started = false;
  bool startQueued = false;
};

/// True when T (or a class between T and Behaviour) declares its own version of a hook: the
/// type of &T::Hook then names that class instead of Behaviour.
template <class T, class Fn>
constexpr bool Declares(Fn) {
  return !std::is_same_v<Fn, void (Behaviour::*)()> &&
         !std::is_same_v<Fn, void (Behaviour::*)(bool)> &&
         !std::is_same_v<Fn, void (Behaviour::*)(Collider&)>;
}

/// The set of hooks class T overrides, computed at compile time.
template <class T>
constexpr uint32_t HookMaskOf() {
  uint32_t mask = 0;
  if (Declares<T>(&T::OnCreate)) mask |= kHookCreate;
  if (Declares<T>(&T::OnEnable)) mask |= kHookEnable;
  if (Declares<T>(&T::OnDisable)) mask |= kHookDisable;
  if (Declares<T>(&T::OnStart)) mask |= kHookStart;
  if (Declares<T>(&T::OnPhysicsStep)) mask |= kHookPhysicsStep;
  if (Declares<T>(&T::OnFrame)) mask |= kHookFrame;
  if (Declares<T>(&T::OnLateFrame)) mask |= kHookLateFrame;
  if (Declares<T>(&T::OnGui)) mask |= kHookGui;
  if (Declares<T>(&T::OnTriggerEnter)) mask |= kHookTriggerEnter;
  if (Declares<T>(&T::OnTriggerStay)) mask |= kHookTriggerStay;
  if (Declares<T>(&T::OnTriggerExit)) mask |= kHookTriggerExit;
  if (Declares<T>(&T::OnCollisionBegin)) mask |= kHookCollisionBegin;
  if (Declares<T>(&T::OnCollisionEnd)) mask |= kHookCollisionEnd;
  if (Declares<T>(&T::OnAppPause)) mask |= kHookAppPause;
  if (Declares<T>(&T::OnAppFocus)) mask |= kHookAppFocus;
  if (Declares<T>(&T::OnAppQuit)) mask |= kHookAppQuit;
  if (Declares<T>(&T::OnDestroy)) mask |= kHookDestroy;
  return mask;
}

}  // namespace sr
