#pragma once

// The shop's podium: turns endlessly about the world's up axis at 180 degrees per second (one
// half turn per tween, each chaining the next) and shows exactly one of its preset models.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/FieldCodecFwd.h"

namespace spellrun {

/// Turns its object half a turn per second for as long as the object exists.
void StartEndlessRotation(sr::Behaviour& owner);

/// The podium with one model per character preset.
class ShowPodiumModel final : public sr::Behaviour {
 public:
  sr::Ref<sr::SceneObject> itemsHolder;         ///< the models' parent (not used by any operation)
  std::vector<sr::Ref<sr::SceneObject>> items;  ///< the model of preset i at index i

  /// Fields "itemsHolder", "items".
  static void Describe(sr::TypeBuilder<ShowPodiumModel>& type);

  /// Shows items[index] and hides every other entry.
  void SetVisible(int index);

  void OnStart() override;
};

/// A second turning podium, hidden whenever the shop opens.
class ShowPodiumPlaceholder final : public sr::Behaviour {
 public:
  void OnStart() override;
};

}  // namespace spellrun
