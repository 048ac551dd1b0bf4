#pragma once

#include "engine/core/Object.h"

namespace sr {

struct CastTable;
class SceneObject;
class Transform;

/// Anything attached to a scene object. The object owns its components; a component lives as
/// long as its object, unless it is destroyed on its own.
class Component : public Object {
 public:
  /// The scene object this component is attached to.
  SceneObject& GetObject() const { return *owner; }

  /// The transform of the object this component is attached to.
  Transform& GetTransform() const;

  /// Shorthand for GetObject().GetComponent<T>().
  template <class T>
  T* GetComponent() const;

  /// True for behaviours; lets the scene's walks skip a dynamic_cast per component.
  bool IsBehaviour() const { return isBehaviour; }

  /// Called when the component's object enters the scene (loaded, copied in or attached), its
  /// fields set, active or not: where a component takes the storage it will need in play, so
  /// that play itself allocates nothing.
  virtual void OnEnterScene() {}

  /// Whether OnPresenceChanged is called for this component (see HearPresence).
  bool HearsPresence() const { return hearsPresence; }

 protected:
  /// Asks for OnPresenceChanged: for components that mirror their object into a system, which
  /// then visits only what changed instead of polling every component.
  void HearPresence() { hearsPresence = true; }
  /// Called, once HearPresence was asked, each time the object becomes active or inactive in the
  /// hierarchy and when Destroy marks this component. It must not change the scene.
  virtual void OnPresenceChanged() {}

 private:
  friend class SceneObject;
  friend class Scene;
  SceneObject* owner = nullptr;
  CastTable* casts = nullptr;  // of the concrete type, set as the component is attached
  bool isBehaviour = false;
  bool hearsPresence = false;
};

/// Sets the active flag of the object `component` is on; does nothing for nullptr (an unset or
/// destroyed reference), so scene-set links to screens and panels may be left empty.
void SetObjectActive(Component* component, bool active);

}  // namespace sr
