/*
 * Builds the JSON text for the dressing tests by joining strings, with ids given out in fixed
 * ranges so that renderers can refer to bones by number. A clothing template is made in two
 * passes: the first collects bone names outside the standard skeleton, the second writes the
 * renderers with each bone name turned into its id. Names go in unescaped, so they must not
 * contain quotes or backslashes.
 */
#include "dressing/DressingScene.h"

#include <algorithm>

namespace spellrun::test {
namespace {

// A name's position here gives its id, 10 plus the index, which must agree with the ids 10, 11 and
// 12 written out in the template's skeleton.
const std::vector<std::string> kSkeleton = {"Hips", "Spine", "Head"};

}  // namespace

std::string ClothingTemplate(const std::string& name, const std::vector<PieceRenderer>& renderers) {
  // Ids: root 1, skeleton bones 10.., extra bones 30.., renderer objects 50...
  std::vector<std::string> extra;
  // Each unknown name is kept once, in order of first use, so two renderers that bind the same
  // extra bone share one transform.
  for (const PieceRenderer& r : renderers) {
    for (const std::string& bone : r.bones) {
      const bool known = std::find(kSkeleton.begin(), kSkeleton.end(), bone) != kSkeleton.end() ||
                         std::find(extra.begin(), extra.end(), bone) != extra.end();
      if (!known) extra.push_back(bone);
    }
  }
  // "Spine" gives 11, and the first extra name gives 30. It relies on the pass above having
  // collected every name.
  auto boneId = [&](const std::string& bone) {
    const auto s = std::find(kSkeleton.begin(), kSkeleton.end(), bone);
    if (s != kSkeleton.end()) return 10 + static_cast<int>(s - kSkeleton.begin());
    return 30 + static_cast<int>(std::find(extra.begin(), extra.end(), bone) - extra.begin());
  };
  std::string extraBones;
  for (const std::string& bone : extra) {
    // Extra bones hang directly from the root, beside "Hips".
    extraBones += R"(, {"id": )" + std::to_string(boneId(bone)) + R"(, "name": ")" + bone + "\"}";
  }
  std::string json = R"({"root": {"id": 1, "name": ")" + name + R"(", "children": [
    {"id": 10, "name": "Hips", "children": [{"id": 11, "name": "Spine", "children": [
      {"id": 12, "name": "Head"}]}]})" +
                     extraBones;
  // Each renderer takes two ids, one for its object and one for its component: 50 and 51, then 52
  // and 53. Extra bones start at 30, so more than twenty of them would run into this range.
  int id = 50;
  for (const PieceRenderer& r : renderers) {
    std::string bones;
    for (const std::string& bone : r.bones) {
      bones += (bones.empty() ? "" : ", ") + std::to_string(boneId(bone));
    }
    json += R"(, {"id": )" + std::to_string(id) + R"(, "name": ")" + r.name + R"(", "active": )" +
            (r.active ? "true" : "false") + R"(, "components": [{"id": )" + std::to_string(id + 1) +
            R"(, "type": "SkinnedMeshRenderer", "fields": {"mesh": "box", "materials": ["Cloth"],
            "bones": [)" +
            bones + "]}}]}";
    id += 2;
  }
  return json + "]}}";
}

std::string SimplePiece(const std::string& name) {
  return ClothingTemplate(name, {{name + "Mesh", {"Hips", "Spine", "Head"}}});
}

std::string BodyObject(const std::string& extraChildren) {
  return R"({"id": 1, "name": "Body", "components": [{"type": "Wardrobe"}], "children": [
    {"id": 2, "name": "Hips", "children": [{"id": 3, "name": "Spine", "children": [
      {"id": 4, "name": "Head"}]}]})" +
         extraChildren + "]}";
}

}  // namespace spellrun::test
