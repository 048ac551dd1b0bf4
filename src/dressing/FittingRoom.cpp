/*
 * Dresses a body one category at a time. Keys, buttons and the routine started on enabling all go
 * through the Change…Button methods, which pass their own list, index and worn copy to the shared
 * Change. That steps the index, makes the new copy, removes the old one and hands the new one to
 * the Wardrobe found in OnEnable. Indices and worn copies outlast a disable.
 */
#include "dressing/FittingRoom.h"

#include "dressing/Wardrobe.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Instantiate.h"
#include "engine/data/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/ui/InputField.h"

namespace spellrun {
namespace {

constexpr float kWearPause = 0.05f;  // s of game time between the categories when enabled

using ChangeOperation = void (FittingRoom::*)(int);

// Tested in this order each frame; several keys down in one frame act in this order.
struct KeyStep {
  const char* key;
  ChangeOperation change;
  int vector;
};
constexpr KeyStep kKeys[] = {
    {"q", &FittingRoom::ChangeChestButton, 1},  {"a", &FittingRoom::ChangePantsButton, 1},
    {"z", &FittingRoom::ChangeBootsButton, 1},  {"e", &FittingRoom::ChangeFaceButton, 1},
    {"d", &FittingRoom::ChangeHairButton, 1},   {"w", &FittingRoom::ChangeChestButton, -1},
    {"s", &FittingRoom::ChangePantsButton, -1}, {"x", &FittingRoom::ChangeBootsButton, -1},
    {"r", &FittingRoom::ChangeFaceButton, -1},  {"f", &FittingRoom::ChangeHairButton, -1},
};

}  // namespace

void FittingRoom::Describe(sr::TypeBuilder<FittingRoom>& type) {
  type.Field("mainBody", &FittingRoom::mainBody)
      .Field("Boots", &FittingRoom::Boots)
      .Field("Pants", &FittingRoom::Pants)
      .Field("Chests", &FittingRoom::Chests)
      .Field("hairs", &FittingRoom::hairs)
      .Field("faces", &FittingRoom::faces)
      .Field("filePath", &FittingRoom::filePath)
      .Field("TemplateName", &FittingRoom::TemplateName)
      .Method("ChangeChestButton", &FittingRoom::ChangeChestButton)
      .Method("ChangePantsButton", &FittingRoom::ChangePantsButton)
      .Method("ChangeBootsButton", &FittingRoom::ChangeBootsButton)
      .Method("ChangeFaceButton", &FittingRoom::ChangeFaceButton)
      .Method("ChangeHairButton", &FittingRoom::ChangeHairButton);
}

void FittingRoom::OnEnable() {
  sr::SceneObject* body = mainBody.Get();
  wardrobe = body != nullptr ? body->GetComponent<Wardrobe>() : nullptr;
  if (wardrobe == nullptr) {
    sr::Log::Error("FittingRoom '", GetObject().Name(),
                   "': mainBody has no Wardrobe; nothing can be worn");
  }
  // The wardrobe has to be looked up before this line, because the routine's first step runs at
  // once and already puts a chest on.
  dressing = StartRoutine(WaitAndWear());
}

void FittingRoom::OnDisable() {
  // Ends a dressing sequence that is still between two categories. Enabling again starts a full
  // new one, which moves every category on by one entry from where it stood.
  StopRoutine(dressing);
  dressing = 0;
}

void FittingRoom::OnFrame() {
  for (const KeyStep& step : kKeys) {
    if (sr::Input::GetKeyDown(step.key)) (this->*step.change)(step.vector);
  }
}

void FittingRoom::ChangeChestButton(int vector) {
  Change("Chests", Chests, chestIndex, currentChest, vector);
}

void FittingRoom::ChangePantsButton(int vector) {
  Change("Pants", Pants, pantIndex, currentpants, vector);
}

void FittingRoom::ChangeBootsButton(int vector) {
  Change("Boots", Boots, bootsIndex, currentboots, vector);
}

void FittingRoom::ChangeFaceButton(int vector) {
  Change("faces", faces, faceIndex, currentFace, vector);
}

void FittingRoom::ChangeHairButton(int vector) {
  Change("hairs", hairs, hairIndex, currentHair, vector);
}

void FittingRoom::Change(const char* category, const std::vector<sr::TemplateRef>& list, int& index,
                         sr::Ref<sr::SceneObject>& worn, int vector) {
  if (list.empty()) {
    sr::Log::Error("FittingRoom '", GetObject().Name(), "': ", category,
                   " is empty; there is nothing to wear");
    return;
  }
  // The index moves before the copy is tried, so a template that fails leaves the old piece on,
  // and the next press steps on from the failed entry.
  GetNextIndex(vector, index, list.size());
  sr::SceneObject* copy =
      sr::Instantiate(list[static_cast<size_t>(index)], sr::Vec3(0.0f), glm::identity<sr::Quat>());
  if (copy == nullptr) return;  // Instantiate named the template that failed
  // The old copy hangs under the body, so it goes at once and before Wear walks that body;
  // otherwise its transforms could enter the catalogue of bones by name.
  if (sr::SceneObject* old = worn.Get()) GetObject().GetScene().DestroyImmediate(*old);
  worn = copy;
  Wardrobe* dresser = wardrobe.Get();
  sr::SceneObject* body = mainBody.Get();
  if (dresser != nullptr && body != nullptr) dresser->Wear(*copy, *body);
}

void FittingRoom::GetNextIndex(int vector, int& currentIndex, size_t count) const {
  // With 4 entries, 3 + 1 = 4 gives 0 and 0 - 1 = -1 gives 3. A larger step does not carry its
  // remainder: 3 + 2 = 5 also gives 0. The count must be at least 1, which Change ensures by
  // turning away empty lists.
  currentIndex += vector;
  if (currentIndex >= static_cast<int>(count)) {
    currentIndex = 0;
  } else if (currentIndex < 0) {
    currentIndex = static_cast<int>(count) - 1;
  }
}

sr::Routine FittingRoom::WaitAndWear() {
  // Indices start at 0 and each call adds 1, so the first outfit uses entry 1 of each list, or
  // entry 0 where the list has just one.
  ChangeChestButton(1);
  co_await sr::WaitSeconds{kWearPause};
  ChangePantsButton(1);
  co_await sr::WaitSeconds{kWearPause};
  ChangeBootsButton(1);
  co_await sr::WaitSeconds{kWearPause};
  ChangeFaceButton(1);
  co_await sr::WaitSeconds{kWearPause};
  ChangeHairButton(1);
}

}  // namespace spellrun
