/*
 * Reduces the state of a run to one number, so that two runs can be compared by it. The typed
 * methods all end in Bytes, which folds each byte into the running value, so the order of calls is
 * part of the result. Changing what is mixed in, or its order, changes the hashes.
 */
#include "engine/platform/StateHash.h"

#include <cstring>
#include <variant>

#include "engine/core/Scene.h"
#include "engine/storage/StoredSettings.h"

namespace sr {

void StateHash::Bytes(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    value ^= bytes[i];
    value *= kPrime;
  }
}

void StateHash::U64(uint64_t number) {
  unsigned char bytes[8];
  for (unsigned char& byte : bytes) {
    // Shifting, not copying memory, fixes the order on any machine: 0x0102 gives 02, 01, then six
    // zeros.
    byte = static_cast<unsigned char>(number & 0xffu);
    number >>= 8;
  }
  Bytes(bytes, sizeof bytes);
}

void StateHash::Float(float number) {
  uint32_t bits = 0;
  std::memcpy(&bits, &number, sizeof bits);
  U64(bits);
}

void StateHash::String(std::string_view text) {
  U64(text.size());
  Bytes(text.data(), text.size());
}

void StateHash::Object(const SceneObject& object) {
  const Transform& transform = object.GetTransform();
  String(object.Name());
  U64(object.ActiveSelf() ? 1 : 0);
  // The child count records the nesting: a root A with child B gives 1 and 0, two roots A and B
  // give 0 and 0.
  U64(transform.Children().size());
  const Vec3 position = transform.Position();
  const Quat rotation = transform.Rotation();
  const Vec3 scale = transform.LossyScale();
  for (float f : {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z,
                  rotation.w, scale.x, scale.y, scale.z})
    Float(f);
  for (const Transform* child : transform.Children())
    Object(child->GetObject());
}

uint64_t StateHash::OfScene(const Scene& scene) {
  StateHash hash;
  for (const SceneObject* root : scene.Roots()) {
    if (root != nullptr) hash.Object(*root);
  }
  return hash.Value();
}

uint64_t StateHash::OfSettings(const StoredSettings& settings) {
  StateHash hash;
  settings.ForEach([&](std::string_view key, const StoredSettings::Value& stored) {
    hash.String(key);
    if (const auto* i = std::get_if<std::int32_t>(&stored)) {
      // The tag keeps the types apart: integer 0 and float 0.0 have the same bits.
      hash.U64(0);
      // Going through 32 bits unsigned avoids sign extension: -1 is mixed in as
      // 0x00000000ffffffff.
      hash.U64(static_cast<uint32_t>(*i));
    } else {
      hash.U64(1);
      hash.Float(std::get<float>(stored));
    }
  });
  return hash.Value();
}

uint64_t StateHash::OfRun(const Scene& scene, const StoredSettings& settings) {
  StateHash hash;
  hash.U64(OfScene(scene));
  hash.U64(OfSettings(settings));
  return hash.Value();
}

std::string StateHash::Format(uint64_t hash) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills from the right, lowest digit first: 0x2a becomes fourteen zeros, then "2a".
  for (size_t i = 16; i-- > 0;) {
    text[i] = kDigits[hash & 0xfu];
    hash >>= 4;
  }
  return text;
}

}  // namespace sr
