#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sr {

class Scene;
class SceneObject;
class StoredSettings;

/// FNV-1a, 64 bits: a stable hash of bytes, the same on every platform and run. Floats are
/// hashed by their exact bits, so -0 and 0 differ and any change of rounding shows.
class StateHash {
 public:
  static constexpr uint64_t kOffsetBasis = 14695981039346656037ull;  ///< FNV-1a 64 start value
  static constexpr uint64_t kPrime = 1099511628211ull;               ///< FNV-1a 64 prime

  /// Mixes in raw bytes.
  void Bytes(const void* data, size_t size);
  /// Mixes in a 64-bit value, little end first.
  void U64(uint64_t value);
  /// Mixes in a float's bits.
  void Float(float value);
  /// Mixes in a string with its length, so that ("ab", "c") and ("a", "bc") differ.
  void String(std::string_view text);
  /// The hash so far.
  uint64_t Value() const { return value; }

  /// Every object in the scene, depth first from the roots in order: its name, active flag,
  /// child count and world position, rotation and scale.
  static uint64_t OfScene(const Scene& scene);
  /// The stored settings' contents: every key with its type and exact value, in key order.
  static uint64_t OfSettings(const StoredSettings& settings);
  /// The scene and the settings together: what the program's summary line prints.
  static uint64_t OfRun(const Scene& scene, const StoredSettings& settings);

  /// Sixteen lower-case hex digits.
  static std::string Format(uint64_t hash);

 private:
  void Object(const SceneObject& object);

  uint64_t value = kOffsetBasis;
};

}  // namespace sr
