/*
 * Gives the face and the hair one shared replacement step, each with its own template and its own
 * record of the copy made last, so changing one leaves the other alone.
 */
#include "dressing/HairController.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Instantiate.h"
#include "engine/data/TypeRegistry.h"

namespace spellrun {

void HairController::Describe(sr::TypeBuilder<HairController>& type) {
  type.Field("head", &HairController::head)
      .Field("hair", &HairController::hair)
      .Field("face", &HairController::face)
      .Method("ChangeFace", &HairController::ChangeFace)
      .Method("ChangeHair", &HairController::ChangeHair);
}

void HairController::ChangeFace() {
  Replace(face, faceCopy);
}

void HairController::ChangeHair() {
  Replace(hair, hairCopy);
}

void HairController::Replace(const sr::TemplateRef& asset, sr::Ref<sr::SceneObject>& worn) {
  // Removal comes before the checks, so a missing head or template leaves the head without that
  // piece, and the cleared reference matches this.
  if (sr::SceneObject* old = worn.Get()) GetObject().GetScene().DestroyImmediate(*old);
  worn = nullptr;
  sr::Transform* parent = head.Get();
  if (parent == nullptr || asset.IsEmpty()) {
    sr::Log::Error("HairController '", GetObject().Name(), "': needs a head and a template");
    return;
  }
  worn = sr::Instantiate(asset, parent->Position(), parent->Rotation(), parent);
}

}  // namespace spellrun
