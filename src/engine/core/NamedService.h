#pragma once

// Shared services (the game controller, the effect pool, the audio player) sit on scene objects
// with fixed names. Callers find them by that name on first use and cache them in a class
// static; a cached service that was destroyed (its scene was unloaded) counts as missing and
// is looked up again.

#include <string_view>

#include "engine/core/Ref.h"
#include "engine/core/RunStatic.h"
#include "engine/core/SceneObject.h"

namespace sr {

/// The active scene object named `objectName` in the current scene; nullptr when there is no
/// current scene or no such object.
SceneObject* FindServiceObject(std::string_view objectName);

/// The component T on the active scene object named `objectName` in the current scene, found
/// now; nullptr when there is none.
template <class T>
T* FindService(std::string_view objectName) {
  SceneObject* object = FindServiceObject(objectName);
  return object != nullptr ? object->GetComponent<T>() : nullptr;
}

/// A service cached in a class static: the cache itself (a RunStatic<Ref<T>>, so `*service`
/// and `service->Get()` reach the cached reference, and every app run starts empty) plus the
/// name it is found by.
///   static inline NamedService<GameObjectPool> pool{"GameObjectPool"};
template <class T>
class NamedService : public RunStatic<Ref<T>> {
 public:
  explicit NamedService(std::string_view name) : objectName(name) {}

  /// The cached service while it lives, else the one found now by name (and cached); nullptr
  /// when there is none.
  T* Find() {
    if (T* cached = (*this)->Get()) return cached;
    return FindAgain();
  }
  /// Looks the service up by name now, whatever is cached, and caches the result.
  T* FindAgain() {
    **this = FindService<T>(objectName);
    return (*this)->Get();
  }
  /// The scene-object name the service is found by.
  std::string_view ObjectName() const { return objectName; }

 private:
  std::string_view objectName;
};

}  // namespace sr
