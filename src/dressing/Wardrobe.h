#pragma once

// Puts a separately skinned piece of clothing on a character body: catalogues the body's bones
// by name, hangs the clothing under the body, and rebuilds each of the clothing's active skinned
// mesh renderers on the body's bones of the same names. The clothing's own skeleton and the
// renderer objects it came with go at the end of the frame.
// Needs: to sit on the body being dressed (the fitting room finds it there).

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace sr {
class SkinnedMeshRenderer;
}

namespace spellrun {

class Wardrobe final : public sr::Behaviour {
 public:
  /// Hangs `sourcePart` under `targetModel` and re-binds its renderers to the body's bones. A
  /// clothing bone whose name the body lacks ends the rebuild at that renderer, with one error
  /// line; the clothing's own children still go at the end of the frame.
  void Wear(sr::SceneObject& sourcePart, sr::SceneObject& targetModel);

 private:
  void AddAvatarBones(sr::Transform& transform);
  sr::SceneObject& AddChild(sr::SceneObject& source, sr::Transform& parent);
  void AddParts(const std::vector<sr::SkinnedMeshRenderer*>& skinnedMeshRenderers,
                sr::SceneObject& targetClothing);
  sr::SkinnedMeshRenderer& AddSkinnedMeshRenderer(const sr::SkinnedMeshRenderer& source,
                                                  sr::SceneObject& parent);
  /// The catalogued bone for each of `sourcesBones` by name; false (with `missing` set to the
  /// first name the catalogue lacks) when one has no entry.
  bool GetTransform(const std::vector<sr::Ref<sr::Transform>>& sourcesBones,
                    const std::unordered_map<std::string, sr::Ref<sr::Transform>>& boneCatalog,
                    std::vector<sr::Ref<sr::Transform>>& remapped, std::string& missing) const;

  std::unordered_map<std::string, sr::Ref<sr::Transform>> modelBones;  ///< name → body bone
};

}  // namespace spellrun
