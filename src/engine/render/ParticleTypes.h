#pragma once

// The value types a particle system is tuned with: ranges a particle draws its start values
// from, curves and gradients over its life, and the named choices of shape, sprite and drawing.

#include <string>
#include <vector>

#include "engine/data/FieldCodecFwd.h"
#include "engine/math/Math.h"

namespace sr {

/// A closed range a value is drawn from. Written as a number (a single value) or [min, max].
struct FloatRange {
  float min = 0.0f;
  float max = 0.0f;

  FloatRange() = default;
  /// Implicit, so a tuning value can be set from a plain number.
  FloatRange(float value) : min(value), max(value) {}
  FloatRange(float low, float high) : min(low), max(high) {}

  /// The value a fraction `t` (0..1) of the way from min to max.
  float At(float t) const { return min + (max - min) * t; }
};

/// A value over a particle's life, 0 at birth to 1 at death, linear between keys. Written as a
/// number (constant), an array of numbers (keys evenly spaced from 0 to 1) or an array of
/// [time, value] pairs with times rising within 0..1. Empty means 1 throughout.
struct Curve {
  struct Key {
    float time = 0.0f;
    float value = 1.0f;
  };
  std::vector<Key> keys;

  /// The curve at `t`, clamped to 0..1; the first key's value before it, the last's after it.
  float Evaluate(float t) const;
};

/// Colours over a particle's life, evenly spaced from birth to death and mixed linearly.
/// Written as an array of colours; empty means white throughout.
struct Gradient {
  std::vector<Color> colors;

  /// The gradient at `t`, clamped to 0..1.
  Color Evaluate(float t) const;
};

/// Where new particles start and which way they fly, in the system's own space (+y is the axis).
enum class ParticleShape {
  Point,   ///< at the origin, flying within `coneAngle` of +y
  Sphere,  ///< inside a ball of `radius`, flying straight out from its centre
  Cone,    ///< on a disc of `radius` across +y, flying within `coneAngle` of +y, leaning out
  Box,     ///< inside a box of `boxSize`, flying within `coneAngle` of +y
};

/// How a particle's quad is laid in the world.
enum class ParticleRenderMode {
  Billboard,   ///< faces the camera, turned by the particle's rotation
  Stretched,   ///< faces the camera, its sprite's length along the velocity seen on screen
  Horizontal,  ///< lies flat, facing up: rings and glows on the ground
};

/// The painted pictures of the particle atlas (see ParticleAtlas).
enum class ParticleSprite {
  SoftDot,   ///< a round glow fading out to its edge
  Star,      ///< a four-pointed sparkle with a bright centre
  Streak,    ///< a thin line along the sprite's length, soft at both ends
  Shard,     ///< a jagged splinter with a lit and a shaded face
  Confetti,  ///< a small rectangle of paper with a fold
  Puff,      ///< a lumpy cloud of soft blobs, lit from above
};
inline constexpr int kParticleSpriteCount = 6;

template <>
struct FieldCodec<FloatRange> : PlainCopy<FloatRange> {
  static void Read(const Json& j, FloatRange& out, ReadContext& ctx, const std::string& path);
};
template <>
struct FieldCodec<Curve> : PlainCopy<Curve> {
  static void Read(const Json& j, Curve& out, ReadContext& ctx, const std::string& path);
};
template <>
struct FieldCodec<Gradient> : PlainCopy<Gradient> {
  static void Read(const Json& j, Gradient& out, ReadContext& ctx, const std::string& path);
};
/// Shapes are written "point", "sphere", "cone" or "box".
template <>
struct FieldCodec<ParticleShape> : PlainCopy<ParticleShape> {
  static void Read(const Json& j, ParticleShape& out, ReadContext& ctx, const std::string& path);
};
/// Render modes are written "billboard", "stretched" or "horizontal".
template <>
struct FieldCodec<ParticleRenderMode> : PlainCopy<ParticleRenderMode> {
  static void Read(const Json& j, ParticleRenderMode& out, ReadContext& ctx,
                   const std::string& path);
};
/// Sprites are written "dot", "star", "streak", "shard", "confetti" or "puff".
template <>
struct FieldCodec<ParticleSprite> : PlainCopy<ParticleSprite> {
  static void Read(const Json& j, ParticleSprite& out, ReadContext& ctx, const std::string& path);
};

}  // namespace sr
