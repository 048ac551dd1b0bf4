/*
 * Enchanting shows both blades, plays the effect, swaps the material and sets IsEnchanted, the one
 * condition OnFrame checks before turning the object. A missing blade or renderer is skipped
 * without holding up the rest.
 */
#include "enchanting/Toilet.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/Renderer.h"
#include "presentation/ParticleEffects.h"

namespace spellrun {

void Toilet::Describe(sr::TypeBuilder<Toilet>& type) {
  type.Field("katanaR", &Toilet::katanaR)
      .Field("katanaL", &Toilet::katanaL)
      .Field("IsEnchanted", &Toilet::IsEnchanted)
      .Field("enchantPS", &Toilet::enchantPS)
      .Field("rotationSpeed", &Toilet::rotationSpeed)
      .Field("enemy", &Toilet::enemy);
}

void Toilet::OnStart() {
  rnd = GetObject().GetComponentInChildren<sr::Renderer>();
}

void Toilet::Enchant() {
  if (sr::SceneObject* blade = katanaR.Get()) blade->SetActive(true);
  if (sr::SceneObject* blade = katanaL.Get()) blade->SetActive(true);
  ActivateAndPlay(enchantPS.Get());
  if (sr::Renderer* renderer = rnd.Get()) renderer->SetSharedMaterial(enemy);
  IsEnchanted = true;
}

void Toilet::OnFrame() {
  if (!IsEnchanted) return;
  // At rotationSpeed 1 a 0.02 s frame turns it by -7.2 degrees; scaling by deltaTime keeps the
  // spin rate independent of the frame rate.
  GetTransform().Rotate(sr::kUp, sr::Time::deltaTime * -360.0f * rotationSpeed, sr::Space::Self);
}

}  // namespace spellrun
