#pragma once

// Bodies and clothing templates for the dressing tests, written as data the way the shipped
// models instantiate: a root, a skeleton of named transforms, and skinned renderer objects whose
// bones point into that skeleton.

#include <string>
#include <vector>

namespace spellrun::test {

/// One skinned renderer object of a clothing piece: its name, the skeleton bones it binds (by
/// name, from "Hips", "Spine", "Head" or any other name, which then gets a bone of its own) and
/// whether its object starts active.
struct PieceRenderer {
  std::string name;
  std::vector<std::string> bones;
  bool active = true;
};

/// A clothing template `name`: a root with a skeleton "Hips" → "Spine" → "Head" (plus a bone
/// for every other name its renderers bind) and the given renderer objects, in order.
std::string ClothingTemplate(const std::string& name, const std::vector<PieceRenderer>& renderers);

/// A one-renderer piece bound to the whole skeleton.
std::string SimplePiece(const std::string& name);

/// A scene object (id 1) "Body" with a Wardrobe and the skeleton "Hips" (id 2) → "Spine" (id 3)
/// → "Head" (id 4), as JSON for a scene's "objects" list; `extraChildren` are appended to the
/// body's children (JSON objects, comma-led).
std::string BodyObject(const std::string& extraChildren = "");

}  // namespace spellrun::test
