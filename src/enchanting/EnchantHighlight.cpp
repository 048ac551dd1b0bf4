#include "enchanting/EnchantHighlight.h"

#include <algorithm>

#include "enchanting/CastPointer.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"

namespace spellrun {

using Registry = std::vector<sr::Ref<EnchantHighlight>>;

void EnchantHighlight::Describe(sr::TypeBuilder<EnchantHighlight>& type) {
  type.Field("highlightPS", &EnchantHighlight::highlightPS)
      .Field("enchantType", &EnchantHighlight::enchantType)
      .Field("IsEnchanted", &EnchantHighlight::IsEnchanted);
}

Registry& EnchantHighlight::CurrentlyHighlighted() {
  if (!currentlyHighlighted->has_value()) currentlyHighlighted->emplace();
  return **currentlyHighlighted;
}

void EnchantHighlight::AddToCurrentlyHighlighted(EnchantHighlight& enchantHighlight) {
  CurrentlyHighlighted().emplace_back(enchantHighlight);
}

void EnchantHighlight::RemoveFromCurrentlyHighlighted(EnchantHighlight& enchantHighlight) {
  Registry& list = CurrentlyHighlighted();
  // By handle: entries of destroyed markers all resolve to null and must not match each other.
  const sr::Handle handle = enchantHighlight.GetHandle();
  const auto found = std::find_if(list.begin(), list.end(), [handle](const auto& entry) {
    return entry.GetHandle() == handle;
  });
  if (found != list.end()) list.erase(found);
}

void EnchantHighlight::ClearHighlights() {
  if (!currentlyHighlighted->has_value()) return;
  // Walk a copy: a stopped glow may end a routine that touches the registry.
  const Registry entries = **currentlyHighlighted;
  for (const sr::Ref<EnchantHighlight>& entry : entries) {
    EnchantHighlight* marker = entry.Get();
    if (marker != nullptr && marker->GetObject().ActiveInHierarchy()) marker->StopHighlightPS();
  }
  (*currentlyHighlighted)->clear();
}

bool EnchantHighlight::HasHighlightRegistry() {
  return currentlyHighlighted->has_value();
}

void EnchantHighlight::StopHighlightPS() {
  sr::ParticleSystem* glow = highlightPS.Get();
  if (glow == nullptr) return;  // nothing to switch off, and nothing to deactivate
  glow->Stop();
  glow->GetObject().SetActive(false);
}

void EnchantHighlight::OnTriggerEnter(sr::Collider& other) {
  if (IsEnchanted || !IsPointer(other)) return;
  if (sr::ParticleSystem* glow = highlightPS.Get()) {
    glow->GetObject().SetActive(true);
    glow->Play();
  } else if (!missingGlowReported) {
    sr::Log::Warning("enchanting: '", GetObject().Name(),
                     "' has an EnchantHighlight without a highlightPS; it lights nothing");
    missingGlowReported = true;
  }
  AddToCurrentlyHighlighted(*this);
}

void EnchantHighlight::OnTriggerExit(sr::Collider& other) {
  if (IsEnchanted || !IsPointer(other)) return;
  StopHighlightPS();
  RemoveFromCurrentlyHighlighted(*this);
}

void EnchantHighlight::OnDestroy() {
  RemoveFromCurrentlyHighlighted(*this);
}

bool EnchantHighlight::IsPointer(const sr::Collider& other) {
  return other.GetObject().CompareTag(CastPointer::ENCHANT_POINTER_TAG);
}

}  // namespace spellrun
