/*
 * Gives the car's renderers one shared material, raises IsEnchanted and plays an effect, using
 * only scene-set fields, so Enchant does not depend on OnStart having run.
 */
#include "enchanting/Car.h"

#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "hazards/ImpulsePushableItem.h"
#include "presentation/ParticleEffects.h"

namespace spellrun {

void Car::Describe(sr::TypeBuilder<Car>& type) {
  type.Field("standard", &Car::standard)
      .Field("renderers", &Car::renderers)
      .Field("IsEnchanted", &Car::IsEnchanted)
      .Field("enchantPS", &Car::enchantPS)
      .Field("shrinkPS", &Car::shrinkPS);
}

void Car::OnStart() {
  pushableItem = GetComponent<ImpulsePushableItem>();
}

void Car::Enchant() {
  // A reference that resolves to null is skipped; with an empty list the look stays, but the flag
  // and the effect still follow.
  for (const sr::Ref<sr::Renderer>& renderer : renderers)
    if (sr::Renderer* target = renderer.Get()) target->SetSharedMaterial(standard);
  IsEnchanted = true;
  ActivateAndPlay(enchantPS.Get());  // the effect may be parked inactive
}

}  // namespace spellrun
