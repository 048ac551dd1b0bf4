/*
 * Implements three small components, of which one turns its object every frame and two run a timed
 * coroutine from OnStart, and registers them under the names given in RegisterDemoTypes.
 */
#include "app/Demo.h"

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/data/Instantiate.h"
#include "engine/data/TypeRegistry.h"

namespace sr {

void Spinner::Describe(TypeBuilder<Spinner>& type) {
  type.Field("axis", &Spinner::axis).Field("degreesPerSecond", &Spinner::degreesPerSecond);
}

void Spinner::OnFrame() {
  // Scaling by the frame's time keeps the turning rate the same at any frame rate.
  GetTransform().Rotate(axis, degreesPerSecond * Time::deltaTime);
}

void Spawner::Describe(TypeBuilder<Spawner>& type) {
  type.Field("prefab", &Spawner::prefab)
      .Field("interval", &Spawner::interval)
      .Field("maxCopies", &Spawner::maxCopies);
}

void Spawner::OnStart() {
  StartRoutine(SpawnLoop());
}

Routine Spawner::SpawnLoop() {
  // The first copy comes before any wait: with maxCopies 3 and interval 1, copies appear at about
  // 0, 1 and 2 seconds.
  while (maxCopies == 0 || spawned < maxCopies) {
    Instantiate(prefab, GetTransform().Position(), GetTransform().Rotation());
    ++spawned;
    co_await WaitSeconds{interval};
  }
}

void Lifetime::Describe(TypeBuilder<Lifetime>& type) {
  type.Field("seconds", &Lifetime::seconds);
}

void Lifetime::OnStart() {
  StartRoutine(Expire());
}

Routine Lifetime::Expire() {
  co_await WaitSeconds{seconds};
  GetObject().GetScene().Destroy(GetObject());
}

void RegisterDemoTypes() {
  TypeRegistry& registry = TypeRegistry::Global();
  registry.Register<Spinner>("Spinner");
  registry.Register<Spawner>("Spawner");
  registry.Register<Lifetime>("Lifetime");
}

}  // namespace sr
