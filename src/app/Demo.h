#pragma once

// The behaviours of the demo scene, which proves the headless path end to end: data loading,
// frame ticks, timed routines, instantiation and deferred destruction.

#include "engine/core/Behaviour.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/data/TemplateRef.h"
#include "engine/math/Math.h"

namespace sr {

/// Turns its object about a local axis at a steady rate of game time.
class Spinner final : public Behaviour {
 public:
  Vec3 axis = kUp;                 ///< local axis to turn about
  float degreesPerSecond = 90.0f;  ///< turning rate, degrees per game second

  static void Describe(TypeBuilder<Spinner>& type);
  void OnFrame() override;
};

/// Copies a template at its own position every `interval` game seconds.
class Spawner final : public Behaviour {
 public:
  TemplateRef prefab;     ///< what to copy
  float interval = 1.0f;  ///< game seconds between copies
  int maxCopies = 0;      ///< 0 = no limit
  int spawned = 0;        ///< copies made so far

  static void Describe(TypeBuilder<Spawner>& type);
  void OnStart() override;

 private:
  Routine SpawnLoop();
};

/// Destroys its object after `seconds` of game time.
class Lifetime final : public Behaviour {
 public:
  float seconds = 1.0f;  ///< game seconds to live

  static void Describe(TypeBuilder<Lifetime>& type);
  void OnStart() override;

 private:
  Routine Expire();
};

/// Registers the demo's component types.
void RegisterDemoTypes();

}  // namespace sr
