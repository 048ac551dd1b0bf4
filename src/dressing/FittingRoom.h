#pragma once

// The fitting room: five catalogues of clothing templates (chests, pants, boots, faces, hairs),
// each with a current index that on-screen buttons and letter keys step forwards or backwards.
// A step copies the newly selected template, destroys the copy worn so far and has the body's
// Wardrobe put the new one on. When enabled it dresses the body once in every category.
// Needs: `mainBody` with a Wardrobe.

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/data/TemplateRef.h"

namespace sr {
class InputField;
}

namespace spellrun {

class Wardrobe;

class FittingRoom final : public sr::Behaviour {
 public:
  std::vector<sr::TemplateRef> Boots;   ///< boot templates
  std::vector<sr::TemplateRef> Pants;   ///< pants templates
  std::vector<sr::TemplateRef> Chests;  ///< chest (upper body) templates
  std::vector<sr::TemplateRef> hairs;   ///< hair templates
  std::vector<sr::TemplateRef> faces;   ///< face templates

  /// Fields "mainBody", "Boots", "Pants", "Chests", "hairs", "faces", "filePath",
  /// "TemplateName"; the five Change…Button methods for buttons.
  static void Describe(sr::TypeBuilder<FittingRoom>& type);

  /// Steps a catalogue by `vector` (+1 next, -1 previous, wrapping round) and wears the entry.
  void ChangeChestButton(int vector);
  void ChangePantsButton(int vector);
  void ChangeBootsButton(int vector);
  void ChangeFaceButton(int vector);
  void ChangeHairButton(int vector);

  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;

 private:
  void Change(const char* category, const std::vector<sr::TemplateRef>& list, int& index,
              sr::Ref<sr::SceneObject>& worn, int vector);
  /// currentIndex += vector; past the last entry gives 0, below 0 the last entry.
  void GetNextIndex(int vector, int& currentIndex, size_t count) const;
  sr::Routine WaitAndWear();

  sr::Ref<sr::SceneObject> mainBody;       ///< the body to dress; carries the Wardrobe
  sr::Ref<Wardrobe> wardrobe;              ///< the body's wardrobe, looked up when enabled
  int chestIndex = 0;                      ///< into Chests
  int pantIndex = 0;                       ///< into Pants
  int bootsIndex = 0;                      ///< into Boots
  int faceIndex = 0;                       ///< into faces
  int hairIndex = 0;                       ///< into hairs
  sr::Ref<sr::SceneObject> currentChest;   ///< the chest copy being worn, or none
  sr::Ref<sr::SceneObject> currentpants;   ///< the pants copy being worn, or none
  sr::Ref<sr::SceneObject> currentboots;   ///< the boots copy being worn, or none
  sr::Ref<sr::SceneObject> currentFace;    ///< the face copy being worn, or none
  sr::Ref<sr::SceneObject> currentHair;    ///< the hair copy being worn, or none
  sr::Ref<sr::InputField> filePath;        ///< set by the scene; nothing reads it
  sr::Ref<sr::InputField> TemplateName;    ///< set by the scene; nothing reads it
  [[maybe_unused]] int templateIndex = 0;  ///< declared; nothing reads it
  sr::RoutineId dressing = 0;              ///< the running WaitAndWear, or 0
};

}  // namespace spellrun
