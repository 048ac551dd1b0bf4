/*
 * Spawns a floating number on request: picks the spawn point and parent, copies the template
 * there, then passes the number as text to the copy's FloatingTextSelfer, which animates it from
 * then on.
 */
#include "floating_text/FloatingTextManager.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Instantiate.h"
#include "engine/data/TypeRegistry.h"
#include "engine/math/Random.h"
#include "engine/ui/RectTransform.h"
#include "floating_text/FloatingTextSelfer.h"
#include "floating_text/NumberConverter.h"

namespace spellrun {

void FloatingTextManager::Describe(sr::TypeBuilder<FloatingTextManager>& type) {
  type.Field("textFloaterTemplate", &FloatingTextManager::textFloaterTemplate)
      .Field("TwoDObject", &FloatingTextManager::TwoDObject)
      .Field("ThreeDObject", &FloatingTextManager::ThreeDObject)
      .Field("ThreeDParent", &FloatingTextManager::ThreeDParent)
      .Method("CreateFloater", &FloatingTextManager::CreateFloater);
}

void FloatingTextManager::CreateFloater(int WhichObject) {
  // Drawn before the checks below, so a call that spawns nothing still advances the shared
  // generator.
  const int num = sr::Random::Shared().Range(11, 999);
  const bool screenSpace = WhichObject == 2;
  const sr::Transform* point = screenSpace ? TwoDObject.Get() : ThreeDObject.Get();
  // Screen-space copies go under this object itself, so that case needs only TwoDObject to be set,
  // while the world-space case needs both ThreeDObject and ThreeDParent.
  sr::Transform* parent = screenSpace ? &GetTransform() : ThreeDParent.Get();
  if (point == nullptr || parent == nullptr) {
    sr::Log::Warning("FloatingTextManager: no ", screenSpace ? "screen" : "world",
                     "-space spawn point or parent is set");
    return;
  }
  sr::SceneObject* copy =
      sr::Instantiate(textFloaterTemplate, point->Position(), parent->Rotation(), parent);
  if (copy == nullptr) return;
  // A UI element keeps a place that its layout would otherwise take back.
  sr::RectTransform::PlaceAt(*copy, point->Position());
  // TakeInfo comes after the placing because its routine moves the text relative to where it
  // stands. A copy without this component stays in place and gets no number.
  if (auto* selfer = copy->GetComponent<FloatingTextSelfer>()) {
    selfer->TakeInfo(NumberConverter::ConvertNumberToString(num));
  }
}

}  // namespace spellrun
