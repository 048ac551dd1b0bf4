/*
 * Keeps the shop's podiums turning by letting each finished tween start the next, and switches
 * between the preset models. Both behaviours enter the same loop from OnStart; the loop carries a
 * Ref instead of a pointer, so it stops by itself once its owner is gone.
 */
#include "ui/ShowPodiumModel.h"

#include "engine/anim/Tweens.h"
#include "engine/data/TypeRegistry.h"

namespace spellrun {
namespace {

constexpr float kDegreesPerTurn = 180.0f;
constexpr float kSecondsPerTurn = 1.0f;

// One half turn; its completion starts the next while the behaviour still exists.
void Turn(const sr::Ref<sr::Behaviour>& owner) {
  sr::Behaviour* behaviour = owner.Get();
  if (behaviour == nullptr) return;
  sr::Tween::RotateAround(behaviour->GetTransform(), sr::Vec3(0.0f, 1.0f, 0.0f), kDegreesPerTurn,
                          kSecondsPerTurn)
      .OnComplete([owner] { Turn(owner); });
}

}  // namespace

void StartEndlessRotation(sr::Behaviour& owner) {
  Turn(sr::Ref<sr::Behaviour>(owner));
}

void ShowPodiumModel::Describe(sr::TypeBuilder<ShowPodiumModel>& type) {
  type.Field("itemsHolder", &ShowPodiumModel::itemsHolder).Field("items", &ShowPodiumModel::items);
}

void ShowPodiumModel::SetVisible(int index) {
  for (size_t i = 0; i < items.size(); ++i) {
    // Compared as int, so an index outside the list, such as -1, hides every model; empty
    // references are skipped.
    if (sr::SceneObject* item = items[i].Get()) item->SetActive(static_cast<int>(i) == index);
  }
}

void ShowPodiumModel::OnStart() {
  StartEndlessRotation(*this);
}

void ShowPodiumPlaceholder::OnStart() {
  StartEndlessRotation(*this);
}

}  // namespace spellrun
