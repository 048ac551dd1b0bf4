/*
 * Turns the JSON for a particle system's ranges, curves, gradients and named choices into values,
 * and samples the curves and gradients over a particle's life. Each reader checks its input on the
 * side and assigns the caller's field only once it is accepted, so a rejected value leaves the
 * field as it was. Curve sampling in turn relies on the key order that the curve reader enforces.
 * The three enumerations share one lookup over name tables.
 */
#include "engine/render/ParticleTypes.h"

#include <algorithm>
#include <iterator>
#include "engine/data/TypeRegistry.h"

namespace sr {
namespace {

template <class E>
struct NamedValue {
  E value;
  const char* name;
};

constexpr NamedValue<ParticleShape> kShapes[] = {{ParticleShape::Point, "point"},
                                                 {ParticleShape::Sphere, "sphere"},
                                                 {ParticleShape::Cone, "cone"},
                                                 {ParticleShape::Box, "box"}};
constexpr NamedValue<ParticleRenderMode> kRenderModes[] = {
    {ParticleRenderMode::Billboard, "billboard"},
    {ParticleRenderMode::Stretched, "stretched"},
    {ParticleRenderMode::Horizontal, "horizontal"}};
constexpr NamedValue<ParticleSprite> kSprites[] = {
    {ParticleSprite::SoftDot, "dot"},       {ParticleSprite::Star, "star"},
    {ParticleSprite::Streak, "streak"},     {ParticleSprite::Shard, "shard"},
    {ParticleSprite::Confetti, "confetti"}, {ParticleSprite::Puff, "puff"}};
// Adding a sprite means changing both this table and kParticleSpriteCount, or the build stops
// here. Only the number of entries is compared, not which sprites they name.
static_assert(std::size(kSprites) == kParticleSpriteCount);

// The match is exact, including case. An unknown string and a value that is no string both fall
// through to the error, with `out` untouched.
template <class E, size_t N>
void ReadNamed(const Json& j, E& out, const NamedValue<E> (&names)[N], ReadContext& ctx,
               const std::string& path) {
  if (j.is_string()) {
    for (const NamedValue<E>& entry : names) {
      if (j.get_ref<const std::string&>() == entry.name) {
        out = entry.value;
        return;
      }
    }
  }
  std::string expected;
  // The separator depends on the position: none before the first name, " or " before the last, a
  // comma otherwise, giving "billboard", "stretched" or "horizontal".
  for (size_t i = 0; i < N; ++i)
    expected += std::string(i == 0 ? "" : i + 1 == N ? " or " : ", ") + "\"" + names[i].name + "\"";
  ctx.Error(path, "expected " + expected + ", found " + DescribeJsonType(j));
}

}  // namespace

float Curve::Evaluate(float t) const {
  if (keys.empty()) return 1.0f;
  t = Clamp01(t);
  if (t <= keys.front().time) return keys.front().value;
  // Finds the first key at or after `t`, so keys must be in time order. Two keys at one time make
  // a step: with (0, 0), (0.5, 1), (0.5, 3) the result is 1 at 0.5 and 3 just after.
  for (size_t i = 1; i < keys.size(); ++i) {
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    if (t <= b.time) {
      const float span = b.time - a.time;
      return span > 0.0f ? a.value + (b.value - a.value) * ((t - a.time) / span) : b.value;
    }
  }
  return keys.back().value;
}

Color Gradient::Evaluate(float t) const {
  if (colors.empty()) return Color{};
  if (colors.size() == 1) return colors.front();
  const float scaled = Clamp01(t) * static_cast<float>(colors.size() - 1);
  // Capping at the last pair keeps i + 1 in bounds when t is 1. With three colours, t = 0.75
  // scales to 1.5, halfway between colours 1 and 2; t = 1 scales to 2, but i stays 1 and the mix
  // is a full 1.
  const size_t i = std::min(static_cast<size_t>(scaled), colors.size() - 2);
  return Lerp(colors[i], colors[i + 1], scaled - static_cast<float>(i));
}

void FieldCodec<FloatRange>::Read(const Json& j, FloatRange& out, ReadContext& ctx,
                                  const std::string& path) {
  if (j.is_number()) {
    float value = 0.0f;
    if (ReadFloat(j, value, ctx, path)) out = FloatRange(value);
    return;
  }
  float bounds[2] = {0.0f, 0.0f};
  if (!j.is_array())
    return ctx.Error(path, "expected a number or [min, max], found " + DescribeJsonType(j));
  if (!ReadFloats(j, bounds, 2, 2, ctx, path)) return;
  // Equal bounds pass, as a single value; [3, 1] is refused rather than swapped.
  if (bounds[1] < bounds[0]) return ctx.Error(path, "the range's max is below its min");
  out = FloatRange(bounds[0], bounds[1]);
}

void FieldCodec<Curve>::Read(const Json& j, Curve& out, ReadContext& ctx, const std::string& path) {
  Curve curve;
  if (j.is_number()) {
    // One key at its default time 0 is enough for a constant, since Evaluate returns its value for
    // every `t`.
    Curve::Key key;
    if (!ReadFloat(j, key.value, ctx, path)) return;
    curve.keys.push_back(key);
    out = std::move(curve);
    return;
  }
  if (!j.is_array() || j.empty())
    return ctx.Error(path,
                     "expected a number, an array of numbers or of [time, value] pairs, "
                     "found " +
                         DescribeJsonType(j));
  // Errors may already stand in the context from other fields, so success is judged by whether the
  // count grew here.
  const size_t before = ctx.ErrorCount();
  for (size_t i = 0; i < j.size(); ++i) {
    const std::string at = JsonPathJoin(path, i);
    Curve::Key key;
    if (j[i].is_array()) {
      float pair[2] = {0.0f, 1.0f};
      if (!ReadFloats(j[i], pair, 2, 2, ctx, at)) continue;
      key = Curve::Key{pair[0], pair[1]};
      if (key.time < 0.0f || key.time > 1.0f) ctx.Error(at, "a key's time must be within 0..1");
    } else {
      if (!ReadFloat(j[i], key.value, ctx, at)) continue;
      // The index sets the time: [1, 3, 2] puts its keys at 0, 0.5 and 1. A lone entry gets 0,
      // which also avoids dividing by zero.
      key.time = j.size() > 1 ? static_cast<float>(i) / static_cast<float>(j.size() - 1) : 0.0f;
    }
    if (!curve.keys.empty() && key.time < curve.keys.back().time)
      ctx.Error(at, "key times must not fall");
    // A key with a bad time is still kept, so that later entries are checked against it and one
    // pass reports every problem; the count test below then drops the whole curve.
    curve.keys.push_back(key);
  }
  if (ctx.ErrorCount() == before) out = std::move(curve);
}

void FieldCodec<Gradient>::Read(const Json& j, Gradient& out, ReadContext& ctx,
                                const std::string& path) {
  if (!j.is_array() || j.empty())
    return ctx.Error(path, "expected an array of colours, found " + DescribeJsonType(j));
  Gradient gradient;
  gradient.colors.resize(j.size());
  const size_t before = ctx.ErrorCount();
  for (size_t i = 0; i < j.size(); ++i)
    FieldCodec<Color>::Read(j[i], gradient.colors[i], ctx, JsonPathJoin(path, i));
  if (ctx.ErrorCount() == before) out = std::move(gradient);
}

void FieldCodec<ParticleShape>::Read(const Json& j, ParticleShape& out, ReadContext& ctx,
                                     const std::string& path) {
  ReadNamed(j, out, kShapes, ctx, path);
}

void FieldCodec<ParticleRenderMode>::Read(const Json& j, ParticleRenderMode& out, ReadContext& ctx,
                                          const std::string& path) {
  ReadNamed(j, out, kRenderModes, ctx, path);
}

void FieldCodec<ParticleSprite>::Read(const Json& j, ParticleSprite& out, ReadContext& ctx,
                                      const std::string& path) {
  ReadNamed(j, out, kSprites, ctx, path);
}

}  // namespace sr
