/*
 * Connects objects and behaviours to their scene: a changed active or enabled flag is stored
 * first, then the scene is told, and routine calls go to the scene's scheduler.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Scene.h"

namespace sr {

SceneObject::SceneObject(Scene& owner, std::string objectName)
    : scene(&owner), name(std::move(objectName)) {
  transform.owner = this;
}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool value) {
  if (activeSelf == value) return;
  activeSelf = value;
  scene->RefreshActive(*this);
}

Component& SceneObject::Attach(std::unique_ptr<Component> component, uint32_t hooks) {
  component->owner = this;
  Component& added = *component;
  // typeid on a reference yields the concrete type, so As reads offsets that fit this component's
  // real layout.
  added.casts = &CastTableOf(typeid(added));
  if (auto* behaviour = dynamic_cast<Behaviour*>(&added)) {
    added.isBehaviour = true;
    behaviour->hooks = hooks;
    behaviour->sequence = scene->nextSequence++;
    // Masks accumulate: 0b01 followed by 0b10 leaves 0b11.
    behaviourHooks |= hooks;
  }
  // Moving the pointer doesn't move the component, so `added` stays valid for the scene call
  // below.
  components.push_back(std::move(component));
  scene->OnComponentAdded(*this, added);
  return added;
}

void Behaviour::SetEnabled(bool value) {
  if (enabled == value) return;
  enabled = value;
  GetObject().GetScene().OnBehaviourEnabledChanged(*this);
}

RoutineId Behaviour::StartRoutine(Routine routine) {
  return GetObject().GetScene().Routines().Start(*this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineId id) {
  GetObject().GetScene().Routines().Stop(id);
}

void Behaviour::StopAllRoutines() {
  GetObject().GetScene().Routines().StopAllOf(*this);
}

}  // namespace sr
