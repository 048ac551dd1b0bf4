#pragma once

#include "engine/core/Behaviour.h"
#include "engine/math/Math.h"

namespace sr {

class Scene;
template <class T>
class TypeBuilder;

/// A directional light shining along its object's +z (forward). The renderer uses the first
/// enabled light of the scene; with none, surfaces get only the ambient colour of the default.
class Light final : public Behaviour {
 public:
  Color color;                              ///< default white
  float intensity = 1.0f;                   ///< multiplies color
  Color ambient{0.45f, 0.45f, 0.5f, 1.0f};  ///< light from everywhere, added before diffuse

  /// Fields "color", "intensity", "ambient".
  static void Describe(TypeBuilder<Light>& type);
  /// The first enabled light on an active object of `scene`, or nullptr.
  static Light* Find(const Scene& scene);
};

/// Distance fog: surfaces fade linearly into `color` between `start` and `end` units from the
/// camera. The renderer uses the first enabled one of the scene; its colour also fills the sky,
/// so the far end of a level never shows a hard edge.
class Fog final : public Behaviour {
 public:
  Color color{0.75f, 0.85f, 0.95f, 1.0f};  ///< fog and sky colour
  float start = 30.0f;                     ///< units from the camera where fading begins
  float end = 80.0f;                       ///< units from the camera where only fog remains

  /// Fields "color", "start", "end".
  static void Describe(TypeBuilder<Fog>& type);
  /// The first enabled fog on an active object of `scene`, or nullptr.
  static Fog* Find(const Scene& scene);
};

/// The sky behind everything the camera sees: a vertical gradient from `horizon` (at the
/// horizon and below it) up to `zenith`. The renderer uses the first enabled one of the scene;
/// without one the view is filled with the fog's colour. Keep `horizon` at the fog's colour, so
/// the far end of a level melts into the sky instead of ending at an edge.
class Sky final : public Behaviour {
 public:
  Color zenith{0.38f, 0.62f, 0.95f, 1.0f};   ///< straight up
  Color horizon{0.75f, 0.85f, 0.95f, 1.0f};  ///< at the horizon and below
  float falloff = 0.55f;  ///< exponent of the climb from horizon to zenith; lower: bluer sooner

  /// Fields "zenith", "horizon", "falloff".
  static void Describe(TypeBuilder<Sky>& type);
  /// The first enabled sky on an active object of `scene`, or nullptr.
  static Sky* Find(const Scene& scene);
  /// The sky's colour seen along `direction` (world, need not be unit length).
  Color ColorAlong(Vec3 direction) const;
};

}  // namespace sr
