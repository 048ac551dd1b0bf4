/*
 * Binds each UI component class to the name it has in the global type registry, with Camera among
 * them because canvases refer to it. RaycastTarget's description sits here too.
 */
#include "engine/ui/UiTypes.h"

#include "engine/data/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/ui/ActiveToggle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ListLayout.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SceneLink.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace sr {

// Adds nothing to what DescribeGraphic describes for the type.
void RaycastTarget::Describe(TypeBuilder<RaycastTarget>& type) {
  DescribeGraphic(type);
}

void RegisterUiTypes() {
  TypeRegistry& registry = TypeRegistry::Global();
  // Every name here is spelled like its class. Text and RichText are registered separately, so
  // each has an entry of its own. A further UI component needs its own line to be registered by
  // this call.
  registry.Register<Camera>("Camera");
  registry.Register<Canvas>("Canvas");
  registry.Register<RectTransform>("RectTransform");
  registry.Register<RaycastTarget>("RaycastTarget");
  registry.Register<Image>("Image");
  registry.Register<Text>("Text");
  registry.Register<RichText>("RichText");
  registry.Register<ActiveToggle>("ActiveToggle");
  registry.Register<Button>("Button");
  registry.Register<Slider>("Slider");
  registry.Register<InputField>("InputField");
  registry.Register<RectMask2D>("RectMask2D");
  registry.Register<ListLayout>("ListLayout");
  registry.Register<ScrollRect>("ScrollRect");
  registry.Register<SceneLink>("SceneLink");
}

}  // namespace sr
