/*
 * Keeps one shared list of the markers that the enchant pointer is touching. Trigger entry lights
 * a marker's glow and appends it, exit or destruction takes one entry out, and ClearHighlights
 * stops the glows and empties the list. Each marker entering the scene enlarges the list and its
 * two walking copies beforehand, so later appends and copies can reuse that storage.
 */
#include "enchanting/EnchantHighlight.h"

#include <algorithm>

#include "enchanting/CastPointer.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"

namespace spellrun {

void EnchantHighlight::Describe(sr::TypeBuilder<EnchantHighlight>& type) {
  type.Field("highlightPS", &EnchantHighlight::highlightPS)
      .Field("enchantType", &EnchantHighlight::enchantType)
      .Field("IsEnchanted", &EnchantHighlight::IsEnchanted);
}

EnchantHighlight::Registry& EnchantHighlight::CurrentlyHighlighted() {
  // Moving the spare hands its reserved buffer to the new registry, so the first highlight can use
  // the room already made.
  if (!currentlyHighlighted->has_value()) currentlyHighlighted->emplace(std::move(room->spare));
  return **currentlyHighlighted;
}

const EnchantHighlight::Registry& EnchantHighlight::CopyOfHighlighted() {
  room->copy = CurrentlyHighlighted();  // within the kept room: no allocation
  return room->copy;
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
  // Only the first match goes: a list of A, B, A becomes B, A when A is removed.
  if (found != list.end()) list.erase(found);
}

void EnchantHighlight::ClearHighlights() {
  if (!currentlyHighlighted->has_value()) return;
  // Walk a copy: a stopped glow may end a routine that touches the registry. By index, since a
  // marker entering the scene meanwhile may grow the copy's room.
  Registry& entries = room->clearWalk;
  entries = **currentlyHighlighted;
  for (size_t i = 0; i < entries.size(); ++i) {
    EnchantHighlight* marker = entries[i].Get();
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

void EnchantHighlight::MakeRoom(size_t entries) {
  // Once the registry exists the spare has given its buffer away, so the room must grow in the
  // registry itself.
  Registry& registry = currentlyHighlighted->has_value() ? **currentlyHighlighted : room->spare;
  for (Registry* list : {&registry, &room->clearWalk, &room->copy}) {
    // Doubling keeps reallocations rare as markers arrive one by one: a capacity of 4 asked for 5
    // entries requests 8, which also covers the next three markers.
    if (list->capacity() < entries) list->reserve(std::max(entries, list->capacity() * 2));
  }
}

void EnchantHighlight::OnEnterScene() {
  // The flag keeps a marker that enters a scene again from being counted twice, and OnDestroy
  // lowers the count only if it was raised.
  if (counted) return;
  counted = true;
  MakeRoom(++room->markers);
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
  // Reached without a glow too, so such a marker is still listed for the release handling.
  AddToCurrentlyHighlighted(*this);
}

void EnchantHighlight::OnTriggerExit(sr::Collider& other) {
  // A marker enchanted while the pointer is inside ignores the exit; its glow and its entry are
  // left to ClearHighlights.
  if (IsEnchanted || !IsPointer(other)) return;
  StopHighlightPS();
  RemoveFromCurrentlyHighlighted(*this);
}

void EnchantHighlight::OnDestroy() {
  RemoveFromCurrentlyHighlighted(*this);
  if (counted) --room->markers;
  counted = false;
}

bool EnchantHighlight::IsPointer(const sr::Collider& other) {
  return other.GetObject().CompareTag(CastPointer::ENCHANT_POINTER_TAG);
}

}  // namespace spellrun
