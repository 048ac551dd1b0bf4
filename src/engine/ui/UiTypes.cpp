#include "engine/ui/UiTypes.h"

#include "engine/data/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace sr {

void RegisterUiTypes() {
  TypeRegistry& registry = TypeRegistry::Global();
  registry.Register<Camera>("Camera");
  registry.Register<Canvas>("Canvas");
  registry.Register<RectTransform>("RectTransform");
  registry.Register<RaycastTarget>("RaycastTarget");
}

}  // namespace sr
