#pragma once

// Spawns floating numbers: each spawn copies the floating-text template either at the
// screen-space spawn point (as a child of this object, which should be a full-screen rect of an
// overlay canvas) or at the world-space spawn point (under the world-space parent), and hands it
// a random number from 11 to 998 in digit sprite tags. Sits on the scene object named
// "FloatingTextManager".

#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/TemplateRef.h"

namespace sr {
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

/// The floating-number spawner.
class FloatingTextManager final : public sr::Behaviour {
 public:
  static constexpr std::string_view OBJECT_NAME = "FloatingTextManager";

  sr::TemplateRef textFloaterTemplate;  ///< one floating text: a FloatingTextSelfer and a label
  sr::Ref<sr::Transform> TwoDObject;    ///< spawn point of screen-space texts
  sr::Ref<sr::Transform> ThreeDObject;  ///< spawn point of world-space texts
  sr::Ref<sr::Transform> ThreeDParent;  ///< parent of world-space texts

  /// The scene-set fields, and CreateFloater for buttons (with an int argument).
  static void Describe(sr::TypeBuilder<FloatingTextManager>& type);

  /// Spawns one text: `WhichObject` 2 at the screen-space point, any other value at the
  /// world-space point. Nothing happens (one log line) when the template or the point is missing.
  void CreateFloater(int WhichObject);
};

}  // namespace spellrun
