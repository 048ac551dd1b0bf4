#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Math.h"
#include "engine/math/Random.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleTypes.h"

namespace sr {

template <class T>
class TypeBuilder;
struct RenderView;

/// An emitter of camera-facing sprites. Play starts it: `burstCount` particles at once, more in
/// the timed `bursts` and at `emissionRate` per second for `duration` seconds (again and again
/// when `looping`). Particles start from `shape`, with speed, size, rotation, life and colour
/// drawn from their ranges; they fall by `gravity`, slow by `drag`, and change size, colour and
/// alpha over their life. The object's scale scales the whole effect (positions, speeds, sizes
/// and gravity alike), so a pooled instance at scale 3 is the same effect three times as big.
///
/// Particle systems on the object's descendants are parts of one effect: Play and Stop reach
/// them, IsPlaying counts them, and once the whole effect is over the outermost system
/// deactivates its object (`deactivateOnFinish`; pools rely on that to take the instance back).
/// Storage for as many particles as the system can have alive at once is taken when it enters
/// the scene, so playing (even a first time, mid-level) allocates nothing; the first play's
/// opening burst is drawn then too, so that play only copies it.
/// Steps with game time. Needs: nothing else on its object.
class ParticleSystem final : public Behaviour {
 public:
  /// A number of particles emitted at a time after Play (within each loop when looping).
  struct Burst {
    float time = 0.0f;  ///< seconds after the start of the loop
    int count = 0;
  };

  /// The most particles data may ask for at once (burstCount, maxParticles): storage for
  /// up to maxParticles is taken when the system enters the scene.
  static constexpr int kMaxParticlesLimit = 4096;

  // Emission.
  float duration = 0.0f;      ///< seconds that `emissionRate` and `bursts` run after Play
  bool looping = false;       ///< start over at the end of `duration` until Stop
  int burstCount = 16;        ///< particles emitted at the start (of each loop)
  std::vector<Burst> bursts;  ///< more, each at its time; written [[time, count], …]
  float emissionRate = 0.0f;  ///< particles per second while within `duration`
  int maxParticles = 200;     ///< alive at once; emission beyond it is dropped
  // Start values, each particle drawing its own from the range.
  ParticleShape shape = ParticleShape::Point;
  float coneAngle = 180.0f;         ///< degrees around +y; 180 = every way (point, cone, box)
  float radius = 0.0f;              ///< units: the sphere's or the cone's disc
  Vec3 boxSize{1.0f};               ///< units: the box shape's size
  FloatRange lifetime{0.8f};        ///< seconds each particle lives
  float lifetimeVariation = 0.25f;  ///< 0..1: lives are shortened by up to this fraction more
  FloatRange startSpeed{4.0f};      ///< units per second at emission
  float speedVariation = 0.5f;      ///< 0..1: speeds are lowered by up to this fraction more
  FloatRange startSize{0.4f};       ///< units across at birth
  FloatRange endSize{0.1f};         ///< units across at death (drawn together with startSize)
  FloatRange startRotation{0.0f};   ///< degrees, about the view axis (or up when horizontal)
  FloatRange rotationSpeed{0.0f};   ///< degrees per second
  std::vector<Color> palette;       ///< each particle takes one at random as its tint; none: white
  // Over life (0 at birth, 1 at death).
  Color startColor;                        ///< at birth, unless colorOverLife is given; white
  Color endColor{1.0f, 1.0f, 1.0f, 0.0f};  ///< at death, unless colorOverLife is given
  Gradient colorOverLife;                  ///< replaces startColor → endColor when not empty
  Curve alphaOverLife;                     ///< multiplies alpha; empty: 1
  Curve sizeOverLife;                      ///< multiplies the start → end size; empty: 1
  // Motion.
  Vec3 gravity{0.0f, -4.0f, 0.0f};  ///< units per second², world space
  float drag = 0.0f;                ///< per second: the share of speed lost each second
  bool simulateInWorld = true;      ///< false: particles move with the object
  // Drawing.
  ParticleSprite sprite = ParticleSprite::SoftDot;
  ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
  float stretch = 0.1f;  ///< stretched: extra length in seconds of travel
  MaterialRef material;  ///< null: an unlit, alpha-blended particle material
  // Life of the effect.
  bool playOnEnable = false;       ///< Play whenever the system becomes enabled
  bool deactivateOnFinish = true;  ///< the outermost system deactivates the object at the end

  /// One live particle.
  struct Particle {
    Vec3 position{0.0f};  ///< world, or the object's space when not simulated in the world
    Vec3 velocity{0.0f};  ///< units per second, in the same space
    Color tint;           ///< from the palette
    float age = 0.0f;     ///< seconds since birth
    float life = 1.0f;    ///< seconds it lives
    float startSize = 1.0f, endSize = 1.0f;
    float rotation = 0.0f;       ///< degrees
    float rotationSpeed = 0.0f;  ///< degrees per second
  };

  /// The fields above.
  static void Describe(TypeBuilder<ParticleSystem>& type);

  /// Starts the effect afresh, with the systems below it. Does nothing unless active and
  /// enabled.
  void Play();
  /// Ends the effect at once, with the systems below it, clearing every particle; the object
  /// stays active.
  void Stop();
  /// True from Play until this system and those below it have stopped emitting and their last
  /// particles have died, or Stop.
  bool IsPlaying() const;
  /// Gives `colors` as the palette of this system and of every system below it that draws
  /// from a palette (the parts that are meant to take a theme's colours).
  void ReplacePalette(const std::vector<Color>& colors);
  /// True while this system alone still emits or has particles.
  bool IsPlayingSelf() const { return playing; }

  const std::vector<Particle>& Particles() const { return particles; }
  /// How many particles can be alive at once: maxParticles, or fewer for a one-off effect
  /// that emits fewer in all.
  size_t MostAlive() const;
  /// Fraction 0..1 of a particle's life that has passed.
  static float Progress(const Particle& p) {
    return p.life > 0.0f ? Clamp01(p.age / p.life) : 1.0f;
  }
  /// Colour and size (units across, in the system's own space) of a particle now.
  Color ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;
  /// Where a particle's quad goes in the world, seen from `view`.
  Mat4 ModelOf(const Particle& p, const RenderView& view) const;
  /// The material particles are drawn with (the default when `material` is empty).
  const Material& DrawMaterial() const;

  /// Plays when `playOnEnable` is set.
  void OnEnable() override;
  /// Stops and clears.
  void OnDisable() override;
  /// Emits, moves and ages the particles by the frame's game time; ends the effect when it is
  /// over.
  void OnFrame() override;
  void OnEnterScene() override;

 private:
  /// One particle as Spawn drew it, in the system's own space, with the palette entry it took.
  struct Drawn {
    Particle particle;
    Vec3 localPosition{0.0f};
    Vec3 localVelocity{0.0f};
    int paletteIndex = -1;
  };
  /// What Spawn's draws depend on: drawn-ahead particles stand only while these are unchanged.
  struct SpawnInputs {
    ParticleShape shape = ParticleShape::Point;
    float coneAngle = 0.0f, radius = 0.0f;
    Vec3 boxSize{0.0f};
    FloatRange lifetime, startSpeed, startSize, endSize, startRotation, rotationSpeed;
    float lifetimeVariation = 0.0f, speedVariation = 0.0f;
    size_t paletteSize = 0;
    int count = 0;  // particles the opening burst emits
    bool operator==(const SpawnInputs& other) const;
  };

  void SeedOnce();
  SpawnInputs CurrentInputs() const;
  /// How many particles Restart emits at once: burstCount and the bursts at time 0, as room allows.
  int OpeningCount() const;
  void DrawAhead();
  bool TakeDrawnAhead();
  void Restart();
  void Emit(int count);
  void Add(const Drawn& drawn, const Mat4& toWorld);
  void Spawn(Drawn& drawn);
  Vec3 ConeDirection();
  void EmitDue(double from, double to);
  void Simulate(float dt);
  /// Uniform scale of the object in the world (the mean of its axes' scales).
  float WorldScale() const;

  std::vector<Particle> particles;
  Random random{0};
  // The next Restart's opening burst, drawn when the system enters the scene (the level's load),
  // so that a first play mid-level (the win's confetti, a row of pushes) only copies it.
  std::vector<Drawn> drawnAhead;
  SpawnInputs drawnWith;        // what those draws depended on
  Random randomBeforeAhead{0};  // the generator as it was before them, should they not stand
  bool haveDrawnAhead = false;
  double time = 0.0;      // seconds since the start of the current loop
  double rateDebt = 0.0;  // particles owed to emissionRate, carried between frames
  bool seeded = false;
  bool outermost = true;
  bool awaitingEnd = false;  // outermost and played: ends the effect when all is over
  bool playing = false;
  bool emitting = false;
};

/// Bursts are written as [time, count] pairs.
template <>
struct FieldCodec<ParticleSystem::Burst> : PlainCopy<ParticleSystem::Burst> {
  static void Read(const Json& j, ParticleSystem::Burst& out, ReadContext& ctx,
                   const std::string& path);
};

}  // namespace sr
