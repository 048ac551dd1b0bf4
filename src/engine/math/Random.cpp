#include "engine/math/Random.h"

namespace sr {
namespace {

uint64_t SplitMix64(uint64_t& counter) {
  uint64_t z = (counter += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

Random::Random(uint64_t seed) {
  Seed(seed);
}

void Random::Seed(uint64_t seed) {
  // splitmix64 outputs are a bijection of its counter, so two successive outputs are never both
  // zero and the state is never the all-zero fixed point of xoshiro.
  uint64_t counter = seed;
  const uint64_t low = SplitMix64(counter);
  const uint64_t high = SplitMix64(counter);
  state[0] = static_cast<uint32_t>(low);
  state[1] = static_cast<uint32_t>(low >> 32);
  state[2] = static_cast<uint32_t>(high);
  state[3] = static_cast<uint32_t>(high >> 32);
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
  // Lemire's multiply-and-shift; rejecting the low products below 2^32 mod span removes the bias.
  uint64_t product = static_cast<uint64_t>(NextU32()) * span;
  uint32_t low = static_cast<uint32_t>(product);
  if (low < span) {
    const uint32_t threshold = (0u - span) % span;
    while (low < threshold) {
      product = static_cast<uint64_t>(NextU32()) * span;
      low = static_cast<uint32_t>(product);
    }
  }
  return static_cast<int>(min + static_cast<int64_t>(product >> 32));
}

float Random::Range(float min, float max) {
  return MapToRange(NextU32(), min, max);
}

float Random::MapToRange(uint32_t bits, float min, float max) {
  const float t = static_cast<float>(bits >> 8) / kTop;
  // This form yields min at t = 0 and max at t = 1 exactly; min + (max - min) * t may not.
  const float value = min * (1.0f - t) + max * t;
  const float low = min < max ? min : max;
  const float high = min < max ? max : min;
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

Random& Random::Shared() {
  static Random shared;
  return shared;
}

void Random::ResetShared(uint64_t seed) {
  Shared().Seed(seed);
}

}  // namespace sr
