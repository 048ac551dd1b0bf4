#pragma once

// Spawns a world-space floating number when its object is tapped. The object needs a collider
// to receive taps (the UI event system casts taps that miss the UI into the physics world).

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEvents.h"

namespace sr {
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

class FloatingTextManager;

/// Tap to spawn.
class ClickingOn3DObject final : public sr::Behaviour, public sr::IPointerClickHandler {
 public:
  /// No fields.
  static void Describe(sr::TypeBuilder<ClickingOn3DObject>& type);

  /// Finds the spawner on the scene object "FloatingTextManager".
  void OnStart() override;
  /// A tap on the object: one world-space floating number.
  void OnPointerClick(const sr::PointerEvent& event) override;

 private:
  sr::Ref<FloatingTextManager> AccFTM;
};

}  // namespace spellrun
