#include "dressing/Wardrobe.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"

namespace spellrun {

void Wardrobe::Wear(sr::SceneObject& sourcePart, sr::SceneObject& targetModel) {
  modelBones.clear();
  AddAvatarBones(targetModel.GetTransform());
  std::vector<sr::SkinnedMeshRenderer*> renderers;
  sourcePart.GetComponentsInChildren(renderers);
  AddParts(renderers, AddChild(sourcePart, targetModel.GetTransform()));
}

// Depth first, parent before children; a later transform of the same name replaces an earlier
// one. Objects already destroyed for the end of the frame (the skeleton of a piece worn earlier
// in this frame) are left out: bones bound to them would vanish with them.
void Wardrobe::AddAvatarBones(sr::Transform& transform) {
  if (transform.GetObject().IsDestroyPending()) return;
  const std::string& name = transform.GetObject().Name();
  modelBones.erase(name);
  modelBones.emplace(name, sr::Ref<sr::Transform>(transform));
  for (sr::Transform* child : transform.Children())
    AddAvatarBones(*child);
}

sr::SceneObject& Wardrobe::AddChild(sr::SceneObject& source, sr::Transform& parent) {
  source.GetTransform().SetParent(&parent, true);
  // The list is copied: destruction waits for the end of the frame, but the loop must not
  // depend on that.
  const std::vector<sr::Transform*> children = source.GetTransform().Children();
  for (sr::Transform* child : children)
    source.GetScene().Destroy(child->GetObject());
  return source;
}

void Wardrobe::AddParts(const std::vector<sr::SkinnedMeshRenderer*>& skinnedMeshRenderers,
                        sr::SceneObject& targetClothing) {
  std::vector<sr::Ref<sr::Transform>> remapped;
  std::string missing;
  for (const sr::SkinnedMeshRenderer* source : skinnedMeshRenderers) {
    sr::SkinnedMeshRenderer& rebuilt = AddSkinnedMeshRenderer(*source, targetClothing);
    if (!GetTransform(source->bones, modelBones, remapped, missing)) {
      sr::Log::Error("Wardrobe: '", targetClothing.Name(), "' needs bone '", missing, "', which '",
                     GetObject().Name(), "' does not have; renderer '", source->GetObject().Name(),
                     "' and the ones after it stay unbound");
      return;
    }
    rebuilt.bones = remapped;
  }
}

sr::SkinnedMeshRenderer& Wardrobe::AddSkinnedMeshRenderer(const sr::SkinnedMeshRenderer& source,
                                                          sr::SceneObject& parent) {
  sr::SceneObject& holder = parent.GetScene().CreateObject(source.GetObject().Name());
  holder.GetTransform().SetParent(&parent.GetTransform(), true);
  sr::SkinnedMeshRenderer& renderer = *holder.AddComponent<sr::SkinnedMeshRenderer>();
  renderer.sharedMesh = source.sharedMesh;
  renderer.SetSharedMaterials(source.SharedMaterials());
  return renderer;
}

bool Wardrobe::GetTransform(
    const std::vector<sr::Ref<sr::Transform>>& sourcesBones,
    const std::unordered_map<std::string, sr::Ref<sr::Transform>>& boneCatalog,
    std::vector<sr::Ref<sr::Transform>>& remapped, std::string& missing) const {
  remapped.assign(sourcesBones.size(), sr::Ref<sr::Transform>());
  for (size_t k = 0; k < sourcesBones.size(); ++k) {
    const sr::Transform* bone = sourcesBones[k].Get();
    missing = bone != nullptr ? bone->GetObject().Name() : std::string("(none)");
    const auto found = bone != nullptr ? boneCatalog.find(missing) : boneCatalog.end();
    if (found == boneCatalog.end()) return false;
    remapped[k] = found->second;
  }
  return true;
}

}  // namespace spellrun
