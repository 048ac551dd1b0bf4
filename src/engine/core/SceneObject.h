#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ComponentCast.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace sr {

class Scene;

/// A node of the scene: a name, a tag, an active flag, a transform and components. The scene
/// owns it; keep it across frames only through a Ref.
class SceneObject final : public Object {
 public:
  ~SceneObject() override;

  const std::string& Name() const { return name; }
  void SetName(std::string value) { name = std::move(value); }
  const std::string& Tag() const { return tag; }
  void SetTag(std::string value) { tag = std::move(value); }
  bool CompareTag(std::string_view value) const { return tag == value; }

  /// The object's own active flag.
  bool ActiveSelf() const { return activeSelf; }
  /// Active itself, all its ancestors active, and part of the scene (templates never are).
  bool ActiveInHierarchy() const { return activeInHierarchy; }
  /// Changes the own flag; behaviours below get OnCreate/OnEnable or OnDisable as their state
  /// changes, and deactivation ends their routines.
  void SetActive(bool value);

  Transform& GetTransform() { return transform; }
  const Transform& GetTransform() const { return transform; }
  Scene& GetScene() const { return *scene; }
  /// True for the objects of a loaded template, which are copied but never run.
  bool IsTemplate() const { return isTemplate; }
  /// True when the object is part of the scene (found, ticked, rendered).
  bool IsInScene() const { return inScene; }

  /// Adds a component of type T; on an active object a behaviour is created and enabled at once.
  template <class T>
  T* AddComponent();

  /// The first component of type T on this object, or nullptr.
  template <class T>
  T* GetComponent() const;
  /// Appends every component of type T on this object.
  template <class T>
  void GetComponents(std::vector<T*>& out) const;
  /// The first component of type T on this object or below it (depth first); inactive objects
  /// are skipped unless `includeInactive`.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  /// Appends every component of type T on this object and below it (depth first).
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  /// The first component of type T on this object or above it.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;

  /// `component` as a T (a base or an interface of its type), or nullptr: a dynamic_cast made
  /// once per pair of types, then read from the concrete type's table.
  template <class T>
  static T* As(Component& component);

  /// Every component except the transform, in the order added.
  const std::vector<std::unique_ptr<Component>>& Components() const { return components; }
  /// The hooks its behaviours override, enabled or not (kHook* bits): a pass that finds none it
  /// calls here need not look at the components.
  uint32_t BehaviourHooks() const { return behaviourHooks; }

 private:
  friend class Scene;
  SceneObject(Scene& owner, std::string objectName);
  Component& Attach(std::unique_ptr<Component> component, uint32_t hooks);
  template <class T, class Visit>
  bool VisitDown(const Visit& visit, bool includeInactive) const;

  Scene* scene;
  std::string name;
  std::string tag;
  Transform transform;
  std::vector<std::unique_ptr<Component>> components;
  uint32_t behaviourHooks = 0;
  size_t storageIndex = 0;
  size_t rootIndex = 0;
  bool activeSelf = true;
  bool activeInHierarchy = false;
  bool inScene = false;
  bool isTemplate = false;
  bool kept = false;
  bool destroying = false;
};

template <class T>
T* Component::GetComponent() const {
  return GetObject().template GetComponent<T>();
}

// Through the concrete type's cast table: a lookup passing many components asks each one a
// question its type has mostly been asked before.
template <class T>
T* SceneObject::As(Component& component) {
  const size_t target = CastTargetId<std::remove_cv_t<T>>();
  if (target >= CastTable::kTargets) return dynamic_cast<T*>(&component);
  int32_t& offset = component.casts->offsets[target];
  char* const base = reinterpret_cast<char*>(&component);
  if (offset == CastTable::kUnknown) {
    T* const cast = dynamic_cast<T*>(&component);
    offset = cast == nullptr ? CastTable::kNone
                             : static_cast<int32_t>(reinterpret_cast<char*>(cast) - base);
  }
  return offset == CastTable::kNone ? nullptr : reinterpret_cast<T*>(base + offset);
}

template <class T>
T* SceneObject::AddComponent() {
  static_assert(std::is_base_of_v<Component, T>, "components derive from sr::Component");
  static_assert(!std::is_same_v<T, Transform>, "every object already has a transform");
  uint32_t hooks = 0;
  if constexpr (std::is_base_of_v<Behaviour, T>) hooks = HookMaskOf<T>();
  return static_cast<T*>(&Attach(std::make_unique<T>(), hooks));
}

template <class T>
T* SceneObject::GetComponent() const {
  if constexpr (std::is_same_v<T, Transform>) {
    return const_cast<Transform*>(&transform);
  } else {
    for (const auto& component : components) {
      if (T* found = As<T>(*component)) return found;
    }
    return nullptr;
  }
}

template <class T>
void SceneObject::GetComponents(std::vector<T*>& out) const {
  if constexpr (std::is_same_v<T, Transform>) {
    out.push_back(const_cast<Transform*>(&transform));
  } else {
    for (const auto& component : components) {
      if (T* found = As<T>(*component)) out.push_back(found);
    }
  }
}

// Depth-first over this object and its descendants; `visit` returns true to stop.
template <class T, class Visit>
bool SceneObject::VisitDown(const Visit& visit, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy) return false;
  if (visit(*this)) return true;
  for (const Transform* child : transform.Children()) {
    if (child->GetObject().template VisitDown<T>(visit, includeInactive)) return true;
  }
  return false;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  T* result = nullptr;
  VisitDown<T>(
      [&](const SceneObject& object) { return (result = object.GetComponent<T>()) != nullptr; },
      includeInactive);
  return result;
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  VisitDown<T>(
      [&](const SceneObject& object) {
        object.GetComponents<T>(out);
        return false;
      },
      includeInactive);
}

template <class T>
T* SceneObject::GetComponentInParent(bool includeInactive) const {
  for (const Transform* t = &transform; t != nullptr; t = t->Parent()) {
    const SceneObject& object = t->GetObject();
    if (!includeInactive && !object.activeInHierarchy) continue;
    if (T* found = object.GetComponent<T>()) return found;
  }
  return nullptr;
}

}  // namespace sr
