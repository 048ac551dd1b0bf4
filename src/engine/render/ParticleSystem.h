#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Math.h"
#include "engine/math/Random.h"
#include "engine/render/Material.h"

namespace sr {

template <class T>
class TypeBuilder;

/// A burst of billboards: Play emits `burstCount` particles at the object's position, which fly
/// out, fall by `gravity`, and change colour and size over their life. Particles live in world
/// space, so moving the object afterwards does not drag them along. When the last particle dies
/// the system stops and, with `deactivateOnFinish`, deactivates its own object (pools rely on
/// that to take the instance back). Steps with game time.
/// Needs: nothing else on its object.
class ParticleSystem final : public Behaviour {
 public:
  int burstCount = 16;                     ///< particles per Play
  float lifetime = 0.8f;                   ///< seconds each particle lives
  float lifetimeVariation = 0.25f;         ///< 0..1: lives are shortened by up to this fraction
  float startSpeed = 4.0f;                 ///< units per second at emission
  float speedVariation = 0.5f;             ///< 0..1: speeds are lowered by up to this fraction
  float coneAngle = 180.0f;                ///< degrees around the object's +y; 180 = all around
  float startSize = 0.4f;                  ///< units across at birth
  float endSize = 0.1f;                    ///< units across at death
  Color startColor;                        ///< at birth; default white
  Color endColor{1.0f, 1.0f, 1.0f, 0.0f};  ///< at death; default transparent white
  Vec3 gravity{0.0f, -4.0f, 0.0f};         ///< units per second², world space
  bool playOnEnable = false;               ///< Play whenever the system becomes enabled
  bool deactivateOnFinish = true;          ///< deactivate the object once the burst is over
  MaterialRef material;                    ///< null: a soft white particle material

  /// One live particle.
  struct Particle {
    Vec3 position{0.0f};  ///< world
    Vec3 velocity{0.0f};  ///< world units per second
    float age = 0.0f;     ///< seconds since birth
    float life = 1.0f;    ///< seconds it lives
  };

  /// The fields above.
  static void Describe(TypeBuilder<ParticleSystem>& type);

  /// Clears what is flying and emits a new burst. Does nothing unless enabled and active.
  void Play();
  /// Stops and clears every particle; the object stays active.
  void Stop();
  /// True from Play until the last particle of the burst has died or Stop.
  bool IsPlaying() const { return playing; }

  const std::vector<Particle>& Particles() const { return particles; }
  /// Fraction 0..1 of a particle's life that has passed.
  static float Progress(const Particle& p) {
    return p.life > 0.0f ? Clamp01(p.age / p.life) : 1.0f;
  }
  /// Colour and size of a particle now, from the over-life settings.
  Color ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;
  /// The material particles are drawn with (the default when `material` is empty).
  const Material& DrawMaterial() const;

  /// Plays when `playOnEnable` is set.
  void OnEnable() override;
  /// Stops and clears.
  void OnDisable() override;
  /// Advances the particles by the frame's game time.
  void OnFrame() override;

 private:
  Vec3 EmitDirection();

  std::vector<Particle> particles;
  Random random{0};
  bool seeded = false;
  bool playing = false;
};

}  // namespace sr
