/*
 * Builds a small skinned glTF model in memory and writes it as a text file with a separate buffer,
 * or as one binary container. The constructor packs the vertex data, indices and matrices into one
 * byte buffer, then describes that layout in the JSON, so byte offsets in the two must agree. Both
 * writers work on copies and leave the model unchanged, so one instance can be damaged by a test
 * and written in either form.
 */
#include "support/TestModel.h"

#include <cstring>
#include <fstream>

namespace sr::test {
namespace {

// Copies the values' in-memory bytes, so the result matches glTF's little-endian buffers on a
// little-endian machine.
template <class T>
void Append(std::vector<uint8_t>& bytes, std::initializer_list<T> values) {
  for (T v : values) {
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
  }
}

// Adds zero to three zero bytes; an empty or already aligned buffer is left as it is.
void Pad(std::vector<uint8_t>& bytes) {
  while (bytes.size() % 4 != 0)
    bytes.push_back(0);
}

}  // namespace

TestModel::TestModel() {
  // Byte offsets of the five blocks, each four-byte aligned.
  Append<float>(bin, {0, 0, 0, -0.5f, 0, 0, -1, 0, 0, -1.5f, 0, 0});       // positions at 0
  // These numbers index the skin's joint list [1, 2], not the nodes: 0 means node 1 (Root), 1
  // means node 2 (Tip).
  Append<uint8_t>(bin, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});  // joints at 48
  Append<float>(bin, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});    // weights at 64
  Append<uint16_t>(bin, {0, 1, 2, 1, 3, 2});                               // indices at 128
  Pad(bin);
  // Morph targets hold offsets from the base positions, so the last vertex moves from y 0 to y 1.
  Append<float>(bin, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0});  // lift at 140
  // Inverse bind matrices at 188: the root at the origin, the tip one unit along glTF's −x.
  Append<float>(bin, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  // glTF matrices are column-major: the 1 in the thirteenth place is an x translation of +1, which
  // undoes Tip's −1.
  Append<float>(bin, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1});
  const auto view = [](int offset, int length) {
    return Json{{"buffer", 0}, {"byteOffset", offset}, {"byteLength", length}};
  };
  json = Json::parse(R"({
    "asset": {"version": "2.0"},
    "scene": 0,
    "scenes": [{"nodes": [0, 1]}],
    "nodes": [
      {"name": "Body", "mesh": 0, "skin": 0},
      {"name": "Root", "children": [2]},
      {"name": "Tip", "translation": [-1, 0, 0]}
    ],
    "meshes": [{
      "name": "Strip",
      "extras": {"targetNames": ["lift"]},
      "primitives": [{
        "attributes": {"POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2},
        "indices": 3, "material": 0, "targets": [{"POSITION": 4}]
      }]
    }],
    "materials": [{"name": "Skin", "pbrMetallicRoughness": {"baseColorFactor": [1, 0.5, 0.25, 1]}}],
    "skins": [{"joints": [1, 2], "inverseBindMatrices": 5}],
    "accessors": [
      {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3"},
      {"bufferView": 1, "componentType": 5121, "count": 4, "type": "VEC4"},
      {"bufferView": 2, "componentType": 5126, "count": 4, "type": "VEC4"},
      {"bufferView": 3, "componentType": 5123, "count": 6, "type": "SCALAR"},
      {"bufferView": 4, "componentType": 5126, "count": 4, "type": "VEC3"},
      {"bufferView": 5, "componentType": 5126, "count": 2, "type": "MAT4"}
    ]
  })");
  // Each view starts where the one before it ends: 48 + 16 = 64, 64 + 64 = 128, 128 + 12 = 140,
  // 140 + 48 = 188, and 188 + 128 = 316, the whole buffer.
  json["bufferViews"] = Json::array(
      {view(0, 48), view(48, 16), view(64, 64), view(128, 12), view(140, 48), view(188, 128)});
  json["buffers"] = Json::array({Json{{"byteLength", bin.size()}}});
}

void TestModel::Write(const std::filesystem::path& folder, const std::string& name) const {
  std::filesystem::create_directories(folder);
  Json text = json;
  // The name goes into the copy, as WriteBinary needs a buffer without a uri to mean the embedded
  // chunk.
  text["buffers"][0]["uri"] = name + ".bin";
  std::ofstream(folder / (name + ".gltf"), std::ios::binary) << text.dump();
  std::ofstream(folder / (name + ".bin"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bin.data()), static_cast<std::streamsize>(bin.size()));
}

void TestModel::WriteBinary(const std::filesystem::path& folder, const std::string& name) const {
  std::filesystem::create_directories(folder);
  std::string text = json.dump();
  // GLB chunks must end on four bytes; JSON is padded with spaces, which parsers skip, and the
  // buffer with zeros.
  while (text.size() % 4 != 0)
    text += ' ';
  std::vector<uint8_t> body = bin;
  Pad(body);
  std::vector<uint8_t> out;
  const auto u32 = [&](uint32_t v) { Append<uint32_t>(out, {v}); };
  u32(0x46546C67);  // "glTF"
  u32(2);
  // The total counts the 12-byte header and an 8-byte header for each of the two chunks, with both
  // bodies already padded.
  u32(static_cast<uint32_t>(12 + 8 + text.size() + 8 + body.size()));
  u32(static_cast<uint32_t>(text.size()));
  u32(0x4E4F534A);  // "JSON"
  out.insert(out.end(), text.begin(), text.end());
  u32(static_cast<uint32_t>(body.size()));
  u32(0x004E4942);  // "BIN"
  out.insert(out.end(), body.begin(), body.end());
  std::ofstream(folder / (name + ".glb"), std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

}  // namespace sr::test
