#pragma once

#include "engine/core/Behaviour.h"
#include "engine/data/FieldCodecFwd.h"

namespace sr {

/// Lets UI events show and hide a screen: bound in data ("onClick": [{"target": id, "method":
/// "Show"}]), its methods set the active flag of the object it sits on. Its methods work while
/// that object is inactive (that is the point of Show).
class ActiveToggle final : public Behaviour {
 public:
  /// No fields; the methods Show, Hide and Toggle.
  static void Describe(TypeBuilder<ActiveToggle>& type);

  /// Activates the object.
  void Show();
  /// Deactivates the object.
  void Hide();
  /// Flips the object's own active flag.
  void Toggle();
};

}  // namespace sr
