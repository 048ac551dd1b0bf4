#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/Json.h"

namespace sr::test {

/// A small skinned glTF model written by tests: a strip of four vertices along glTF's −x (the
/// engine's +x), the first two bound to joint "Root" at the origin and the last two to its child
/// "Tip" one unit along, drawn by node "Body" with one morph target "lift" that raises the last
/// vertex by one. Tests damage `json` or `bin` before writing it.
struct TestModel {
  Json json;
  std::vector<uint8_t> bin;

  TestModel();
  /// Writes `<folder>/<name>.gltf` and its `<name>.bin` beside it.
  void Write(const std::filesystem::path& folder, const std::string& name) const;
  /// Writes `<folder>/<name>.glb`, the buffer inside.
  void WriteBinary(const std::filesystem::path& folder, const std::string& name) const;
};

}  // namespace sr::test
