#pragma once

#include <cstdint>

namespace sr {

/// Deterministic random numbers: one seed gives the same sequence on every platform and standard
/// library, so replays and tests reproduce. The generator is xoshiro128** seeded through
/// splitmix64, and the range mappings are our own (the standard distributions differ between
/// standard libraries). Game code draws from the process-wide Shared() instance.
class Random {
 public:
  /// A generator started from seed.
  explicit Random(uint64_t seed = 1);

  /// Restarts the sequence: afterwards this generator draws exactly what Random(seed) would.
  void Seed(uint64_t seed);

  /// The next 32 uniformly distributed bits.
  uint32_t NextU32() {
    const uint32_t result = RotateLeft(state[1] * 5u, 7) * 9u;
    const uint32_t shifted = state[1] << 9;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= shifted;
    state[3] = RotateLeft(state[3], 11);
    return result;
  }

  /// Uniform integer in [min, max) without modulo bias; min itself when max <= min.
  int Range(int min, int max);

  /// Uniform float between min and max with both ends reachable; never outside them. With
  /// max < min the same interval is used, seen from the other end.
  float Range(float min, float max);

  /// Uniform float in [0, 1], both ends included: MapToRange(NextU32(), 0, 1), which for these
  /// ends is the fraction itself. Inline: effects draw it a dozen times per particle.
  float Value() { return static_cast<float>(NextU32() >> 8) / kTop; }

  /// Maps 32 random bits onto [min, max]: 0 gives exactly min, 0xFFFFFFFF exactly max. Only the
  /// top 24 bits count, which is all a float in [0, 1] can resolve evenly.
  static float MapToRange(uint32_t bits, float min, float max);

  /// The generator shared by the whole process (seed 1 until ResetShared).
  static Random& Shared();

  /// Reseeds the shared generator, e.g. at the start of a test or replay.
  static void ResetShared(uint64_t seed);

 private:
  static constexpr float kTop = 16777215.0f;  // 2^24 - 1: every step exact in float

  static uint32_t RotateLeft(uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
  }

  uint32_t state[4] = {};  // xoshiro128** state; never all zero after seeding
};

}  // namespace sr
