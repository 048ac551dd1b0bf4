/*
 * Sets the active flag of the object it sits on; UI events in data reach the methods by the
 * strings registered here, so bindings depend on them.
 */
#include "engine/ui/ActiveToggle.h"

#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"

namespace sr {

void ActiveToggle::Describe(TypeBuilder<ActiveToggle>& type) {
  type.Method("Show", &ActiveToggle::Show)
      .Method("Hide", &ActiveToggle::Hide)
      .Method("Toggle", &ActiveToggle::Toggle);
}

void ActiveToggle::Show() {
  GetObject().SetActive(true);
}

void ActiveToggle::Hide() {
  GetObject().SetActive(false);
}

void ActiveToggle::Toggle() {
  GetObject().SetActive(!GetObject().ActiveSelf());
}

}  // namespace sr
