#pragma once

#include "engine/core/Behaviour.h"
#include "engine/data/FieldCodecFwd.h"

namespace sr {

/// Base of every UI element the pointer can hit (images and labels derive from it). The event
/// system hits an element when it is enabled, on an active object, flagged raycastTarget, and
/// the pointer is inside the RectTransform on its object.
class Graphic : public Behaviour {
 public:
  bool raycastTarget = true;  ///< whether the pointer can hit this element

  /// Registers the fields every graphic has; derived types call it from their Describe.
  template <class T>
  static void DescribeGraphic(TypeBuilder<T>& type) {
    type.Field("raycastTarget", &Graphic::raycastTarget);
  }
};

/// An invisible graphic: a touch area with nothing drawn (a joystick's zone, a full-screen
/// catcher).
class RaycastTarget final : public Graphic {
 public:
  /// raycastTarget.
  static void Describe(TypeBuilder<RaycastTarget>& type);
};

}  // namespace sr
