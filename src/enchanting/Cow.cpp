#include "enchanting/Cow.h"

#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "hazards/ImpulsePushableItem.h"
#include "hazards/OnStaticTrapTriggerDestroy.h"
#include "presentation/ParticleEffects.h"

namespace spellrun {
namespace {

constexpr float kChargeMoveTime = 5.0f;  // s of game time the charge lasts

}  // namespace

void Cow::Describe(sr::TypeBuilder<Cow>& type) {
  type.Field("enemy", &Cow::enemy)
      .Field("enchantToEnemyPS", &Cow::enchantToEnemyPS)
      .Field("firePS", &Cow::firePS)
      .Field("IsEnchanted", &Cow::IsEnchanted)
      .Field("speed", &Cow::speed)
      .Field("CurrentRotationRight", &Cow::CurrentRotationRight);
}

void Cow::OnStart() {
  rnd = GetObject().GetComponentInChildren<sr::Renderer>();
  pushableItem = GetComponent<ImpulsePushableItem>();
  trapTrigger = GetComponent<OnStaticTrapTriggerDestroy>();
  if (ImpulsePushableItem* item = pushableItem.Get()) {
    // Held through a Ref: the item may outlive this behaviour on the same object.
    const sr::Ref<Cow> self(this);
    item->onTriggerCallback = [self](sr::SceneObject& trigger, ImpulsePushableItem* other,
                                     bool pushedOtherAndStoppedMoving) {
      if (Cow* cow = self.Get())
        cow->OnTriggerPushable(trigger, other, pushedOtherAndStoppedMoving);
    };
  }
}

void Cow::Enchant() {
  if (sr::Renderer* renderer = rnd.Get()) renderer->SetSharedMaterial(enemy);
  ActivateAndPlay(enchantToEnemyPS.Get());
  ActivateAndPlay(firePS.Get());
  IsEnchanted = true;
  if (ImpulsePushableItem* item = pushableItem.Get()) {
    // Away from the way it faces, on top of the motion it has. An item that came to rest by
    // time-out still holds its last launch velocity, which is no motion any more.
    const sr::Vec3 current = item->IsMoving ? item->Velocity : sr::Vec3(0.0f);
    item->StartMovement(current - GetTransform().Forward() * speed, kChargeMoveTime);
    item->MassIndex = ENCHANTED_MASS_INDEX;
  }
  if (OnStaticTrapTriggerDestroy* trigger = trapTrigger.Get()) {
    trigger->RotatingSpikesDestroyOther = true;
    trigger->RollingGrinderDestroyOther = true;
  }
}

void Cow::OnTriggerPushable(sr::SceneObject& trigger, ImpulsePushableItem* impulsePushableItem,
                            bool pushedOtherAndStoppedMoving) {
  (void)trigger;
  sr::ParticleSystem* fire = firePS.Get();
  if (fire != nullptr && IsEnchanted && fire->IsPlaying() && pushedOtherAndStoppedMoving &&
      impulsePushableItem != nullptr)
    fire->Stop();
}

void Cow::OnTriggerEnter(sr::Collider& other) {
  if (!other.GetObject().CompareTag(tags::Player) || !IsEnchanted) return;
  sr::ParticleSystem* fire = firePS.Get();
  // A fire that finished may have switched its object off.
  if (fire != nullptr && !fire->IsPlaying()) ActivateAndPlay(fire);
}

}  // namespace spellrun
