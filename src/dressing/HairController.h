#pragma once

// Swaps the face or the hair on a head: `face` and `hair` name templates, and each change
// removes the copy this controller put on the head last and puts a fresh copy under `head`.
// The templates themselves are never touched. Nothing in the game calls the two changes; a
// scene or a tool may.
// Needs: `head` (the transform the copies hang under).

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/data/TemplateRef.h"

namespace spellrun {

class HairController final : public sr::Behaviour {
 public:
  sr::Ref<sr::Transform> head;  ///< where the copies hang
  sr::TemplateRef hair;         ///< the hair template
  sr::TemplateRef face;         ///< the face template

  /// Fields "head", "hair", "face"; methods "ChangeFace" and "ChangeHair" for UI events.
  static void Describe(sr::TypeBuilder<HairController>& type);

  /// Destroys at once the face copy made last (if any) and hangs a new copy of `face` on `head`.
  void ChangeFace();
  /// The same with `hair`.
  void ChangeHair();

 private:
  void Replace(const sr::TemplateRef& asset, sr::Ref<sr::SceneObject>& worn);

  sr::Ref<sr::SceneObject> faceCopy;  ///< the copy ChangeFace made last
  sr::Ref<sr::SceneObject> hairCopy;  ///< the copy ChangeHair made last
};

}  // namespace spellrun
