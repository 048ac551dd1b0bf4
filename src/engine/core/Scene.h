#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/FrameSystem.h"
#include "engine/core/HookList.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"

namespace sr {

/// The live scene: owns every scene object, runs the frame, destroys what was destroyed and
/// loads the next scene. One scene is current per app run.
class Scene {
 public:
  /// Builds the objects of a named scene, detached from the scene (Attach puts them in). Returns
  /// false, having logged why, when the scene cannot be built; the current scene then stays.
  using Builder = std::function<bool(Scene&, const std::string& name, std::vector<SceneObject*>&)>;

  static constexpr int kMaxPhysicsStepsPerFrame = 17;  ///< 1/3 s of capped frame time at 0.02 s

  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  /// The scene of the running app; set by the app run.
  static Scene& Current() { return *current; }
  static bool HasCurrent() { return current != nullptr; }
  static void SetCurrent(Scene* scene) { current = scene; }

  /// Runs one frame of `realDelta` real seconds: every FrameStage, in its declared order.
  void Tick(double realDelta);

  /// A new active object in the scene, at the root or under `parent`.
  SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
  /// A new object outside the scene, for loaders and copies: nothing of it runs until Attach.
  SceneObject& CreateDetached(std::string name);
  /// Marks a detached tree (and everything below it) as template data that never runs.
  void MarkAsTemplate(SceneObject& root);
  /// Puts a detached tree into the scene under `parent` (nullptr: as a root), keeping its local
  /// placement; its behaviours are created and enabled as it becomes active.
  void Attach(SceneObject& root, Transform* parent = nullptr);

  /// Destroys an object (with its children) or a component at the end of this frame; until then
  /// it stays alive, findable and reachable through Refs.
  void Destroy(Object& target);
  /// Destroys at once.
  void DestroyImmediate(Object& target);

  /// The first active object with this name, depth first from the roots; nullptr if none.
  SceneObject* Find(std::string_view name) const;
  /// The first active object with this tag; nullptr if none.
  SceneObject* FindWithTag(std::string_view tag) const;
  /// Appends every active object with this tag.
  void FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const;
  /// The first component of type T on an active object; nullptr if none.
  template <class T>
  T* FindComponent() const;

  /// Keeps a root object (and its children) alive across scene loads.
  void KeepAcrossLoads(SceneObject& object);
  /// Loads the named scene at the end of this frame: every object not kept is destroyed and
  /// the scene is built anew from its data.
  void LoadScene(std::string name);
  /// Builds the named scene now, outside a frame (app start, tests).
  bool LoadSceneNow(const std::string& name);
  void SetBuilder(Builder sceneBuilder) { builder = std::move(sceneBuilder); }
  /// Name of the scene last loaded.
  const std::string& Name() const { return name; }

  /// Adds a subsystem to the frame; systems run in the order added.
  void AddSystem(FrameSystem& system);
  void RemoveSystem(FrameSystem& system);

  /// App lifecycle notifications from the platform, delivered at the start of the next frame.
  void NotifyAppPause(bool paused);
  void NotifyAppFocus(bool focused);
  void NotifyAppQuit();
  /// Delivers the queued lifecycle notifications now (the frame does it in its first stage; an
  /// app that is closing does it once more before it clears the scene).
  void DeliverAppEvents();

  /// Root objects of the scene in order (entries may be null while a frame runs).
  const std::vector<SceneObject*>& Roots() const { return roots; }
  /// Objects in the scene, templates and detached copies not counted.
  size_t ObjectCount() const { return inSceneCount; }
  RoutineScheduler& Routines() { return routines; }

  /// Destroys everything, kept objects and templates too: the end of an app run.
  void Clear();

 private:
  friend class SceneObject;
  friend class Transform;
  friend class Behaviour;
  enum class AppEvent { Pause, Resume, FocusLost, FocusGained, Quit };

  void RunStage(FrameStage stage);
  void RunGuiPass();
  void RunPendingStarts();
  void RunPhysicsSteps();
  void EndFrame();
  void PerformSceneLoad();

  void Reparent(SceneObject& object, Transform* newParent, bool worldPositionStays);
  size_t RootIndex(const SceneObject& object) const;
  void AddRoot(SceneObject& object);
  void RemoveRoot(SceneObject& object);
  void RefreshActive(SceneObject& object);
  bool SetHierarchyActive(SceneObject& object, bool parentActive);
  void SetInScene(SceneObject& object, bool value);
  void WakeBehaviour(Behaviour& behaviour);
  void GoLive(Behaviour& behaviour);
  void GoDormant(Behaviour& behaviour);
  void OnBehaviourEnabledChanged(Behaviour& behaviour);
  void OnComponentAdded(SceneObject& object, Component& component);
  void CountHooks(const Component& component, bool entering);
  void MarkDestroying(SceneObject& object);
  void DestroyObjectNow(SceneObject& object);
  void DestroyComponentNow(Component& component);
  void NotifyDestroyTree(SceneObject& object);
  void FreeTree(SceneObject& object);
  void CompactRoots();
  template <class Visit>
  bool VisitActive(const Visit& visit) const;
  template <class Visit>
  static bool VisitActiveBelow(const SceneObject& object, const Visit& visit);

  static inline Scene* current = nullptr;

  std::vector<std::unique_ptr<SceneObject>> storage;
  std::vector<SceneObject*> roots;  // null entries are removed roots, squeezed out at frame end
  size_t rootHoles = 0;
  size_t inSceneCount = 0;
  uint64_t nextSequence = 1;

  HookList physicsStepHooks, frameHooks, lateFrameHooks, guiHooks;
  HookList appPauseHooks, appFocusHooks, appQuitHooks;
  // Behaviours in the scene (live or not) with each of the hooks above, in that order: the
  // lists keep room for all of them.
  std::array<size_t, 7> hookedInScene{};
  // Queued starts, with the creation sequence they run in (sorting on it resolves no handle).
  struct PendingStart {
    uint64_t sequence = 0;
    Ref<Behaviour> behaviour;
  };
  std::vector<PendingStart> pendingStarts;
  std::vector<PendingStart> startsNow;
  std::vector<Ref<Object>> pendingDestroys;
  std::vector<Ref<Object>> destroysNow;
  std::vector<AppEvent> appEvents;
  std::vector<AppEvent> appEventsNow;
  std::vector<FrameSystem*> systems;
  RoutineScheduler routines;

  double physicsAccumulator = 0.0;
  std::string name;
  std::string pendingLoad;
  bool loadRequested = false;
  Builder builder;
};

// Depth first over active objects from the roots; `visit` returns true to stop. Recursive so
// that a lookup allocates nothing.
template <class Visit>
bool Scene::VisitActive(const Visit& visit) const {
  for (const SceneObject* root : roots) {
    if (root != nullptr && VisitActiveBelow(*root, visit)) return true;
  }
  return false;
}

template <class Visit>
bool Scene::VisitActiveBelow(const SceneObject& object, const Visit& visit) {
  if (!object.ActiveInHierarchy()) return false;
  if (visit(object)) return true;
  for (const Transform* child : object.GetTransform().Children()) {
    if (VisitActiveBelow(child->GetObject(), visit)) return true;
  }
  return false;
}

template <class T>
T* Scene::FindComponent() const {
  T* result = nullptr;
  VisitActive(
      [&](const SceneObject& object) { return (result = object.GetComponent<T>()) != nullptr; });
  return result;
}

}  // namespace sr
