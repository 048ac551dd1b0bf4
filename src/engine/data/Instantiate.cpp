/*
 * Cloning runs in two walks over the source tree: the first builds objects, transforms and
 * components and fills a map from original to copy, and the second copies registered fields,
 * looking references up in that finished map. A field may therefore point at a parent, child or
 * sibling anywhere in the tree. Instantiation adds placement, turning a world pose into a local
 * one before the copy is attached to the current scene.
 */
#include "engine/data/Instantiate.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/TypeRegistry.h"

namespace sr {
namespace {

// First pass: objects and components, so that every reference target exists before fields are
// copied in the second pass.
SceneObject& CopyStructure(Scene& scene, const SceneObject& source, CloneMap& copies) {
  SceneObject& copy = scene.CreateDetached(source.Name());
  copy.SetTag(source.Tag());
  copy.SetActive(source.ActiveSelf());
  const Transform& from = source.GetTransform();
  Transform& to = copy.GetTransform();
  to.SetLocalPosition(from.LocalPosition());
  to.SetLocalRotation(from.LocalRotation());
  to.SetLocalScale(from.LocalScale());
  copies[&source] = &copy;
  copies[&from] = &to;
  for (const auto& component : source.Components()) {
    const Component& held = *component;  // typeid of a plain reference: no side effects
    const TypeInfo* type = TypeRegistry::Global().Find(std::type_index(typeid(held)));
    // The skipped component stays out of the map too, so CopyFields passes over it and a copied
    // reference to it keeps pointing at the original.
    if (type == nullptr) {
      Log::Error("'", source.Name(), "' has a component of an unregistered type; it is not copied");
      continue;
    }
    Component& added = type->AddTo(copy);
    if (component->IsBehaviour()) {
      static_cast<Behaviour&>(added).SetEnabled(
          static_cast<const Behaviour&>(*component).IsEnabled());
    }
    copies[component.get()] = &added;
  }
  for (const Transform* child : from.Children()) {
    SceneObject& childCopy = CopyStructure(scene, child->GetObject(), copies);
    childCopy.GetTransform().SetParent(&to, false);
  }
  return copy;
}

void CopyFields(const SceneObject& source, const CloneMap& copies) {
  for (const auto& component : source.Components()) {
    auto it = copies.find(component.get());
    if (it == copies.end()) continue;
    const Component& held = *component;
    // Being in the map means CopyStructure found this type, so the result is used without a null
    // check.
    const TypeInfo* type = TypeRegistry::Global().Find(std::type_index(typeid(held)));
    for (const auto& field : type->Fields())
      field->Copy(static_cast<Component&>(*it->second), *component, copies);
  }
  for (const Transform* child : source.GetTransform().Children())
    CopyFields(child->GetObject(), copies);
}

size_t CountEntries(const SceneObject& object) {
  size_t count = 2 + object.Components().size();  // the object, its transform, its components
  for (const Transform* child : object.GetTransform().Children()) {
    count += CountEntries(child->GetObject());
  }
  return count;
}

}  // namespace

SceneObject& CloneTree(Scene& scene, const SceneObject& source, CloneMap& copies) {
  // Reserving first keeps the map from rehashing as it fills: an object with three components and
  // one child with one component needs (2 + 3) + (2 + 1) = 8 entries.
  copies.reserve(copies.size() + CountEntries(source));
  SceneObject& copy = CopyStructure(scene, source, copies);
  CopyFields(source, copies);
  return copy;
}

SceneObject* Instantiate(const SceneObject& original, Vec3 position, Quat rotation,
                         Transform* parent) {
  Scene& scene = Scene::Current();
  CloneMap copies;
  SceneObject& copy = CloneTree(scene, original, copies);
  Transform& transform = copy.GetTransform();
  if (parent != nullptr) {
    transform.SetLocalPosition(parent->InverseTransformPoint(position));
    // World rotation is parent times local, so the parent's inverse goes on the left: under a
    // parent turned 90 degrees, a wanted 120 about the same axis becomes a local 30. Scale stays
    // as copied.
    transform.SetLocalRotation(glm::inverse(parent->Rotation()) * rotation);
  } else {
    transform.SetLocalPosition(position);
    transform.SetLocalRotation(rotation);
  }
  scene.Attach(copy, parent);
  return &copy;
}

SceneObject* Instantiate(const TemplateRef& asset, Vec3 position, Quat rotation,
                         Transform* parent) {
  const TemplateAsset* loaded = AssetDatabase::Current().GetTemplate(asset.name);
  if (loaded == nullptr) {
    Log::Error("cannot instantiate template '", asset.name, "'");
    return nullptr;
  }
  return Instantiate(*loaded->root, position, rotation, parent);
}

}  // namespace sr
