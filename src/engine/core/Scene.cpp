#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace sr {
namespace {

Behaviour* AsBehaviour(Component* component) {
  return component->IsBehaviour() ? static_cast<Behaviour*>(component) : nullptr;
}

// Writes the stack a frame may reach once a page, before the thread's first frame, so that the
// kernel maps it then and not in the middle of a level: a level's first physics step and its
// first slow motion went 12-16 KiB deeper than anything the load had, a fault for each page.
// WebAssembly's stack is ordinary memory, there from the start.
void MapFrameStack() {
#ifndef __EMSCRIPTEN__
  static thread_local bool mapped = false;
  if (mapped) return;
  mapped = true;
  constexpr size_t kReach = 128 * 1024;
  constexpr size_t kPage = 4096;
  unsigned char reach[kReach];
  volatile unsigned char* const page = reach;  // the writes are the point: keep every one
  for (size_t at = 0; at < kReach; at += kPage)
    page[at] = 0;
#endif
}

}  // namespace

Scene::Scene() {
  pendingStarts.reserve(64);
  startsNow.reserve(64);
  pendingDestroys.reserve(64);
  destroysNow.reserve(64);
}

Scene::~Scene() {
  Clear();
  if (current == this) current = nullptr;
}

// Runs the stages in the order FrameStage declares them.
void Scene::Tick(double realDelta) {
  MapFrameStack();
  const double real = std::max(0.0, realDelta);
  const double game = std::min(real, static_cast<double>(Time::maximumDeltaTime)) *
                      static_cast<double>(std::max(0.0f, Time::timeScale));
  Time::unscaledDeltaTime = static_cast<float>(real);
  Time::deltaTime = static_cast<float>(game);
  Time::unscaledTime += real;
  Time::time += game;
  ++Time::frameCount;
  physicsAccumulator += game;
  for (int stage = 0; stage < kFrameStageCount; ++stage)
    RunStage(static_cast<FrameStage>(stage));
}

void Scene::RunStage(FrameStage stage) {
  switch (stage) {
    case FrameStage::Input:
      for (size_t i = 0; i < systems.size(); ++i)
        systems[i]->PollInput();
      DeliverAppEvents();
      break;
    case FrameStage::Starts:
      RunPendingStarts();
      break;
    case FrameStage::Physics:
      RunPhysicsSteps();
      break;
    case FrameStage::UiEvents:
      for (size_t i = 0; i < systems.size(); ++i)
        systems[i]->DeliverUiEvents();
      break;
    case FrameStage::FrameTicks:
      frameHooks.ForEach([](Behaviour& b) { b.OnFrame(); });
      break;
    case FrameStage::Routines:
      routines.ResumeReady();
      break;
    case FrameStage::Tweens:
      for (size_t i = 0; i < systems.size(); ++i)
        systems[i]->AdvanceTweens(Time::deltaTime);
      break;
    case FrameStage::LateTicks:
      lateFrameHooks.ForEach([](Behaviour& b) { b.OnLateFrame(); });
      break;
    case FrameStage::Render:
      for (size_t i = 0; i < systems.size(); ++i)
        systems[i]->Render();
      break;
    case FrameStage::Gui:
      RunGuiPass();
      break;
    case FrameStage::EndOfFrame:
      EndFrame();
      break;
  }
}

// Without a system that installs a GUI backend (headless runs, tests) the behaviours still get
// their pass; their Gui calls then draw nothing.
void Scene::RunGuiPass() {
  for (size_t i = 0; i < systems.size(); ++i)
    systems[i]->BeginGuiPass();
  guiHooks.ForEach([](Behaviour& b) { b.OnGui(); });
  for (size_t i = systems.size(); i > 0; --i)
    systems[i - 1]->EndGuiPass();
}

void Scene::DeliverAppEvents() {
  if (appEvents.empty()) return;
  appEventsNow.swap(appEvents);
  for (AppEvent event : appEventsNow) {
    switch (event) {
      case AppEvent::Pause:
        appPauseHooks.ForEach([](Behaviour& b) { b.OnAppPause(true); });
        break;
      case AppEvent::Resume:
        appPauseHooks.ForEach([](Behaviour& b) { b.OnAppPause(false); });
        break;
      case AppEvent::FocusLost:
        appFocusHooks.ForEach([](Behaviour& b) { b.OnAppFocus(false); });
        break;
      case AppEvent::FocusGained:
        appFocusHooks.ForEach([](Behaviour& b) { b.OnAppFocus(true); });
        break;
      case AppEvent::Quit:
        appQuitHooks.ForEach([](Behaviour& b) { b.OnAppQuit(); });
        break;
    }
  }
  appEventsNow.clear();
}

void Scene::RunPendingStarts() {
  if (pendingStarts.empty()) return;
  // Behaviours created by an OnStart wait for the next frame, so work on a copy of the queue.
  startsNow.swap(pendingStarts);
  // Queued in creation order but for a few (a behaviour enabled late), so this is mostly a scan.
  auto bySequence = [](const PendingStart& a, const PendingStart& b) {
    return a.sequence < b.sequence;
  };
  if (!std::is_sorted(startsNow.begin(), startsNow.end(), bySequence))
    std::sort(startsNow.begin(), startsNow.end(), bySequence);
  for (const PendingStart& start : startsNow) {
    Behaviour* b = start.behaviour.Get();
    if (b == nullptr) continue;
    b->startQueued = false;
    // A behaviour disabled before its start is queued again when it is next enabled.
    if (!b->live || b->started) continue;
    b->started = true;
    if (b->hooks & kHookStart) b->OnStart();
  }
  startsNow.clear();
}

void Scene::RunPhysicsSteps() {
  const float frameDelta = Time::deltaTime;
  const double step = static_cast<double>(Time::fixedDeltaTime);
  int steps = 0;
  while (physicsAccumulator + Time::kEpsilon >= step && steps < kMaxPhysicsStepsPerFrame) {
    Time::deltaTime = Time::fixedDeltaTime;
    physicsStepHooks.ForEach([](Behaviour& b) { b.OnPhysicsStep(); });
    for (size_t i = 0; i < systems.size(); ++i)
      systems[i]->SimulatePhysics(Time::fixedDeltaTime);
    physicsAccumulator -= step;
    ++steps;
  }
  // After a long stall, drop the backlog instead of spiralling.
  if (steps == kMaxPhysicsStepsPerFrame) physicsAccumulator = std::min(physicsAccumulator, step);
  Time::deltaTime = frameDelta;
}

void Scene::EndFrame() {
  while (!pendingDestroys.empty()) {
    destroysNow.swap(pendingDestroys);
    for (const Ref<Object>& ref : destroysNow) {
      if (Object* target = ref.Get()) DestroyImmediate(*target);
    }
    destroysNow.clear();
  }
  CompactRoots();
  if (loadRequested) PerformSceneLoad();
}

SceneObject& Scene::CreateObject(std::string objectName, Transform* parent) {
  SceneObject& object = CreateDetached(std::move(objectName));
  Attach(object, parent);
  return object;
}

SceneObject& Scene::CreateDetached(std::string objectName) {
  storage.push_back(std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(objectName))));
  storage.back()->storageIndex = storage.size() - 1;
  return *storage.back();
}

void Scene::MarkAsTemplate(SceneObject& root) {
  root.isTemplate = true;
  for (Transform* child : root.transform.children)
    MarkAsTemplate(child->GetObject());
}

void Scene::Attach(SceneObject& root, Transform* parent) {
  if (root.inScene || root.isTemplate) {
    Log::Error("'", root.Name(), "' cannot be attached: it is ",
               root.isTemplate ? "template data" : "already in the scene");
    return;
  }
  if (root.transform.parent != nullptr) root.transform.parent->DetachChild(root.transform);
  if (parent != nullptr && parent->GetObject().inScene) {
    parent->AttachChild(root.transform, parent->children.size());
  } else {
    AddRoot(root);
  }
  SetInScene(root, true);
  RefreshActive(root);
  for (size_t i = 0; i < systems.size(); ++i)
    systems[i]->ObjectsEntered(root);
}

void Scene::SetInScene(SceneObject& object, bool value) {
  if (object.inScene != value) {
    object.inScene = value;
    if (value) {
      ++inSceneCount;
      // Any object in the scene may become a root in play (an effect detached from its owner):
      // the root list's room, holes of the frame included, is taken as objects enter.
      if (roots.capacity() < inSceneCount * 2) roots.reserve(inSceneCount * 4);
      for (const auto& component : object.components) {
        CountHooks(*component, true);
        component->OnEnterScene();
      }
    } else {
      --inSceneCount;
    }
  }
  for (Transform* child : object.transform.children)
    SetInScene(child->GetObject(), value);
}

void Scene::Reparent(SceneObject& object, Transform* newParent, bool worldPositionStays) {
  const bool parentInScene = newParent == nullptr || newParent->GetObject().inScene;
  if (object.isTemplate || (newParent != nullptr && newParent->GetObject().isTemplate) ||
      (object.inScene && !parentInScene)) {
    Log::Error("cannot move '", object.Name(), "' between the scene and template data");
    return;
  }
  Transform& t = object.transform;
  // Only a move that keeps the world placement needs it; loaders and copies keep local values.
  const Vec3 position = worldPositionStays ? t.Position() : Vec3(0.0f);
  const Quat rotation = worldPositionStays ? t.Rotation() : Quat();
  const Vec3 scale = worldPositionStays ? t.LossyScale() : Vec3(1.0f);
  if (t.parent != nullptr) {
    t.parent->DetachChild(t);
  } else if (object.inScene) {
    RemoveRoot(object);
  }
  if (newParent != nullptr) {
    newParent->AttachChild(t, newParent->children.size());
  } else if (object.inScene) {
    AddRoot(object);
  }
  if (worldPositionStays) {
    t.SetPositionAndRotation(position, rotation);
    const Vec3 parentScale = newParent != nullptr ? newParent->LossyScale() : Vec3(1.0f);
    t.SetLocalScale(scale / parentScale);
  }
  if (!object.inScene && newParent != nullptr && parentInScene) SetInScene(object, true);
  RefreshActive(object);
}

size_t Scene::RootIndex(const SceneObject& object) const {
  size_t index = 0;
  for (size_t i = 0; i < object.rootIndex && i < roots.size(); ++i) {
    if (roots[i] != nullptr) ++index;
  }
  return index;
}

void Scene::AddRoot(SceneObject& object) {
  object.rootIndex = roots.size();
  roots.push_back(&object);
}

void Scene::RemoveRoot(SceneObject& object) {
  if (object.rootIndex < roots.size() && roots[object.rootIndex] == &object) {
    roots[object.rootIndex] = nullptr;
    ++rootHoles;
  }
}

void Scene::CompactRoots() {
  if (rootHoles == 0) return;
  size_t kept = 0;
  for (SceneObject* root : roots) {
    if (root == nullptr) continue;
    root->rootIndex = kept;
    roots[kept++] = root;
  }
  roots.resize(kept);
  rootHoles = 0;
}

void Scene::RefreshActive(SceneObject& object) {
  const Transform* parent = object.transform.parent;
  SetHierarchyActive(object,
                     parent != nullptr ? parent->GetObject().activeInHierarchy : object.inScene);
}

// Walks down from an object whose state may have changed. Hooks can change the hierarchy while
// this runs, so after a hook every step checks that the object is still there and still in the
// state the walk is bringing it to; where no hook ran (most of a UI tree: rects, images, labels)
// nothing can have changed, and the checks are left out. Returns whether a hook ran.
bool Scene::SetHierarchyActive(SceneObject& object, bool parentActive) {
  const bool active = object.inScene && object.activeSelf && parentActive && !object.destroying;
  if (active == object.activeInHierarchy) return false;
  object.activeInHierarchy = active;
  const Ref<SceneObject> self(object);
  bool ranHooks = false;
  // `self` is checked before the object is read again: a hook may have destroyed it. A hook may
  // also remove a component or child before the current one, shifting the rest down; the walk
  // then starts over, which is safe because members already brought to `active` are left alone.
  for (size_t i = 0; i < object.components.size(); ++i) {
    if (object.activeInHierarchy != active) return true;
    Component* component = object.components[i].get();
    bool ran = component->hearsPresence;
    if (ran) component->OnPresenceChanged();
    Behaviour* behaviour = ran && self == nullptr ? nullptr : AsBehaviour(component);
    if (behaviour != nullptr) {
      if (active) {
        ran = ran || (behaviour->hooks & (kHookCreate | kHookEnable)) != 0;
        WakeBehaviour(*behaviour);
      } else {
        // Routines first: OnDisable may destroy the behaviour.
        ran = true;
        routines.StopAllOf(*behaviour);
        GoDormant(*behaviour);
      }
    }
    if (!ran) continue;
    ranHooks = true;
    if (self == nullptr) return true;
    if (behaviour != nullptr &&
        (i >= object.components.size() || object.components[i].get() != behaviour))
      i = static_cast<size_t>(-1);
  }
  for (size_t i = 0; i < object.transform.children.size(); ++i) {
    if (object.activeInHierarchy != active) return true;
    Transform* child = object.transform.children[i];
    if (!SetHierarchyActive(child->GetObject(), active)) continue;
    ranHooks = true;
    if (self == nullptr) return true;
    if (i >= object.transform.children.size() || object.transform.children[i] != child)
      i = static_cast<size_t>(-1);
  }
  return ranHooks;
}

void Scene::WakeBehaviour(Behaviour& behaviour) {
  if (!behaviour.created) {
    behaviour.created = true;
    if (behaviour.hooks & kHookCreate) {
      const Ref<Behaviour> self(behaviour);
      behaviour.OnCreate();
      if (self == nullptr || !behaviour.GetObject().activeInHierarchy) return;
    }
  }
  if (behaviour.enabled) GoLive(behaviour);
}

void Scene::GoLive(Behaviour& behaviour) {
  if (behaviour.live) return;
  behaviour.live = true;
  const uint32_t hooks = behaviour.hooks;
  if (hooks & kHookPhysicsStep) physicsStepHooks.Add(behaviour);
  if (hooks & kHookFrame) frameHooks.Add(behaviour);
  if (hooks & kHookLateFrame) lateFrameHooks.Add(behaviour);
  if (hooks & kHookGui) guiHooks.Add(behaviour);
  if (hooks & kHookAppPause) appPauseHooks.Add(behaviour);
  if (hooks & kHookAppFocus) appFocusHooks.Add(behaviour);
  if (hooks & kHookAppQuit) appQuitHooks.Add(behaviour);
  if (!behaviour.started && !behaviour.startQueued) {
    if (hooks & kHookStart) {
      behaviour.startQueued = true;
      pendingStarts.push_back(PendingStart{behaviour.Sequence(), Ref<Behaviour>(behaviour)});
    } else {
      // Nothing to call: most of a level's behaviours (tiles, labels, images) would otherwise
      // fill the level's start frame with queue entries to resolve and skip.
      behaviour.started = true;
    }
  }
  if (hooks & kHookEnable) behaviour.OnEnable();
}

void Scene::GoDormant(Behaviour& behaviour) {
  if (!behaviour.live) return;
  behaviour.live = false;
  const uint32_t hooks = behaviour.hooks;
  if (hooks & kHookPhysicsStep) physicsStepHooks.Remove(behaviour);
  if (hooks & kHookFrame) frameHooks.Remove(behaviour);
  if (hooks & kHookLateFrame) lateFrameHooks.Remove(behaviour);
  if (hooks & kHookGui) guiHooks.Remove(behaviour);
  if (hooks & kHookAppPause) appPauseHooks.Remove(behaviour);
  if (hooks & kHookAppFocus) appFocusHooks.Remove(behaviour);
  if (hooks & kHookAppQuit) appQuitHooks.Remove(behaviour);
  if (hooks & kHookDisable) behaviour.OnDisable();
}

void Scene::OnBehaviourEnabledChanged(Behaviour& behaviour) {
  if (!behaviour.created || !behaviour.GetObject().activeInHierarchy) return;
  if (behaviour.enabled) {
    GoLive(behaviour);
  } else {
    GoDormant(behaviour);
  }
}

// Keeps the hook lists' room for every behaviour in the scene that may join them, so that the
// room is taken as objects enter the scene (while loading) rather than when they go live in play.
void Scene::CountHooks(const Component& component, bool entering) {
  if (!component.IsBehaviour()) return;
  const uint32_t hooks = static_cast<const Behaviour&>(component).hooks;
  const std::array<std::pair<uint32_t, HookList*>, 7> lists{{
      {kHookPhysicsStep, &physicsStepHooks},
      {kHookFrame, &frameHooks},
      {kHookLateFrame, &lateFrameHooks},
      {kHookGui, &guiHooks},
      {kHookAppPause, &appPauseHooks},
      {kHookAppFocus, &appFocusHooks},
      {kHookAppQuit, &appQuitHooks},
  }};
  for (size_t i = 0; i < lists.size(); ++i) {
    if (!(hooks & lists[i].first)) continue;
    if (!entering) {
      --hookedInScene[i];
      continue;
    }
    lists[i].second->Expect(++hookedInScene[i]);
  }
}

void Scene::OnComponentAdded(SceneObject& object, Component& component) {
  if (object.inScene) CountHooks(component, true);
  if (!object.activeInHierarchy) return;
  if (Behaviour* behaviour = AsBehaviour(&component)) WakeBehaviour(*behaviour);
}

void Scene::Destroy(Object& target) {
  if (target.destroyPending) return;
  if (dynamic_cast<Transform*>(&target) != nullptr) {
    Log::Error("a transform cannot be destroyed on its own; destroy its object");
    return;
  }
  target.MarkDestroyPending();
  pendingDestroys.emplace_back(target);
  auto* component = dynamic_cast<Component*>(&target);
  if (component != nullptr && component->hearsPresence) component->OnPresenceChanged();
}

void Scene::DestroyImmediate(Object& target) {
  target.MarkDestroyPending();
  if (auto* object = dynamic_cast<SceneObject*>(&target)) {
    DestroyObjectNow(*object);
  } else if (dynamic_cast<Transform*>(&target) != nullptr) {
    Log::Error("a transform cannot be destroyed on its own; destroy its object");
  } else if (auto* component = dynamic_cast<Component*>(&target)) {
    DestroyComponentNow(*component);
  }
}

// Recursive rather than through a list of the tree, so destroying allocates nothing.
void Scene::MarkDestroying(SceneObject& object) {
  object.destroying = true;
  for (Transform* child : object.transform.children)
    MarkDestroying(child->GetObject());
}

void Scene::DestroyObjectNow(SceneObject& object) {
  if (object.destroying) return;
  MarkDestroying(object);
  // OnDisable for everything that was running, then OnDestroy, then the memory.
  if (object.activeInHierarchy) SetHierarchyActive(object, false);
  NotifyDestroyTree(object);
  if (object.transform.parent != nullptr) {
    object.transform.parent->DetachChild(object.transform);
  } else if (object.inScene) {
    RemoveRoot(object);
  }
  FreeTree(object);
}

void Scene::NotifyDestroyTree(SceneObject& object) {
  for (size_t i = 0; i < object.components.size(); ++i) {
    Behaviour* behaviour = AsBehaviour(object.components[i].get());
    if (behaviour != nullptr && behaviour->created && (behaviour->hooks & kHookDestroy)) {
      behaviour->OnDestroy();
    }
  }
  for (size_t i = 0; i < object.transform.children.size(); ++i) {
    NotifyDestroyTree(object.transform.children[i]->GetObject());
  }
}

void Scene::FreeTree(SceneObject& object) {
  for (Transform* child : object.transform.children)
    FreeTree(child->GetObject());
  if (object.inScene) {
    --inSceneCount;
    for (const auto& component : object.components)
      CountHooks(*component, false);
  }
  const size_t index = object.storageIndex;
  std::unique_ptr<SceneObject> doomed = std::move(storage[index]);
  if (index + 1 != storage.size()) {
    storage[index] = std::move(storage.back());
    storage[index]->storageIndex = index;
  }
  storage.pop_back();
}

void Scene::DestroyComponentNow(Component& component) {
  auto& list = component.GetObject().components;
  auto it =
      std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == &component; });
  if (it == list.end()) return;
  // Out of the object first, so a hook that destroys it again finds nothing to do.
  std::unique_ptr<Component> doomed = std::move(*it);
  list.erase(it);
  SceneObject& object = doomed->GetObject();
  object.behaviourHooks = 0;
  for (const auto& kept : list) {
    if (Behaviour* behaviour = AsBehaviour(kept.get())) object.behaviourHooks |= behaviour->hooks;
  }
  if (doomed->GetObject().inScene) CountHooks(*doomed, false);
  if (Behaviour* behaviour = AsBehaviour(doomed.get())) {
    const Ref<SceneObject> owner(behaviour->GetObject());
    routines.StopAllOf(*behaviour);
    GoDormant(*behaviour);
    // OnDisable may have destroyed the object; OnDestroy would then see a dangling owner.
    if (owner != nullptr && behaviour->created && (behaviour->hooks & kHookDestroy)) {
      behaviour->OnDestroy();
    }
  }
}

SceneObject* Scene::Find(std::string_view objectName) const {
  SceneObject* result = nullptr;
  VisitActive([&](const SceneObject& object) {
    if (object.Name() != objectName) return false;
    result = const_cast<SceneObject*>(&object);
    return true;
  });
  return result;
}

SceneObject* Scene::FindWithTag(std::string_view tag) const {
  SceneObject* result = nullptr;
  VisitActive([&](const SceneObject& object) {
    if (!object.CompareTag(tag)) return false;
    result = const_cast<SceneObject*>(&object);
    return true;
  });
  return result;
}

void Scene::FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const {
  VisitActive([&](const SceneObject& object) {
    if (object.CompareTag(tag)) out.push_back(const_cast<SceneObject*>(&object));
    return false;
  });
}

void Scene::KeepAcrossLoads(SceneObject& object) {
  SceneObject& root = object.transform.Root().GetObject();
  if (&root != &object) {
    Log::Warning("'", object.Name(), "' is not a root; keeping its root '", root.Name(), "'");
  }
  root.kept = true;
}

void Scene::LoadScene(std::string sceneName) {
  pendingLoad = std::move(sceneName);
  loadRequested = true;
}

void Scene::PerformSceneLoad() {
  loadRequested = false;
  const std::string target = std::move(pendingLoad);
  pendingLoad.clear();
  LoadSceneNow(target);
}

bool Scene::LoadSceneNow(const std::string& sceneName) {
  if (!builder) {
    Log::Error("cannot load scene '", sceneName, "': no scene builder");
    return false;
  }
  // Build first: a scene that fails to build leaves the current one running.
  std::vector<SceneObject*> built;
  if (!builder(*this, sceneName, built)) return false;
  const std::vector<SceneObject*> oldRoots = roots;
  for (SceneObject* root : oldRoots) {
    if (root != nullptr && !root->kept && !root->destroying) DestroyObjectNow(*root);
  }
  CompactRoots();
  name = sceneName;
  for (SceneObject* root : built)
    Attach(*root);
  for (size_t i = 0; i < systems.size(); ++i)
    systems[i]->SceneLoaded();
  return true;
}

void Scene::AddSystem(FrameSystem& system) {
  systems.push_back(&system);
}

void Scene::RemoveSystem(FrameSystem& system) {
  systems.erase(std::remove(systems.begin(), systems.end(), &system), systems.end());
}

void Scene::NotifyAppPause(bool paused) {
  appEvents.push_back(paused ? AppEvent::Pause : AppEvent::Resume);
}

void Scene::NotifyAppFocus(bool focused) {
  appEvents.push_back(focused ? AppEvent::FocusGained : AppEvent::FocusLost);
}

void Scene::NotifyAppQuit() {
  appEvents.push_back(AppEvent::Quit);
}

void Scene::Clear() {
  const std::vector<SceneObject*> oldRoots = roots;
  for (SceneObject* root : oldRoots) {
    if (root != nullptr && !root->destroying) DestroyObjectNow(*root);
  }
  routines.StopAll();
  storage.clear();
  roots.clear();
  rootHoles = 0;
  inSceneCount = 0;
  hookedInScene = {};
  pendingStarts.clear();
  pendingDestroys.clear();
  appEvents.clear();
  loadRequested = false;
}

}  // namespace sr
