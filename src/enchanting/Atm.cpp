/*
 * Turns the machine into flying money. OnStart collects the renderers and the collider, and the
 * routine that Enchant starts switches them off, releases the money, waits, and then destroys the
 * machine's object. OnStart has to come first, or there is nothing recorded to hide.
 */
#include "enchanting/Atm.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "hazards/ImpulsePushableItem.h"
#include "presentation/ParticleEffects.h"

namespace spellrun {
namespace {

constexpr float kMoneyMoveTime = 5.0f;  // s of game time each money item slides
constexpr float kLingerSeconds = 2.0f;  // s of game time before the machine is destroyed

}  // namespace

void Atm::Describe(sr::TypeBuilder<Atm>& type) {
  type.Field("IsEnchanted", &Atm::IsEnchanted)
      .Field("enchantPS", &Atm::enchantPS)
      .Field("moneys", &Atm::moneys)
      .Field("moneyDirection", &Atm::moneyDirection)
      .Field("moneyPushSpeed", &Atm::moneyPushSpeed);
}

void Atm::OnStart() {
  std::vector<sr::Renderer*> found;
  GetObject().GetComponentsInChildren<sr::Renderer>(found);
  rnd.assign(found.begin(), found.end());
  coll = GetComponent<sr::Collider>();
}

void Atm::Enchant() {
  ActivateAndPlay(enchantPS.Get());
  IsEnchanted = true;
  StartRoutine(DropCashAndDissapear());
}

sr::Routine Atm::DropCashAndDissapear() {
  for (const sr::Ref<sr::Renderer>& renderer : rnd)
    if (sr::Renderer* part = renderer.Get()) part->SetEnabled(false);
  if (sr::Collider* collider = coll.Get()) collider->SetEnabled(false);
  for (size_t i = 0; i < moneys.size(); ++i) {
    ImpulsePushableItem* money = moneys[i].Get();
    // An empty entry is skipped without shifting the rest, since the index i still pairs each item
    // with its own direction.
    if (money == nullptr) continue;
    money->GetObject().SetActive(true);
    money->GetTransform().SetParent(nullptr, true);
    if (i < moneyDirection.size()) {
      // The direction is not normalised, so its length scales the speed: at 15, a vector of length
      // 2 launches its item at 30 units/s.
      money->StartMovement(moneyDirection[i] * moneyPushSpeed, kMoneyMoveTime);
    } else if (!missingDirectionReported) {
      // Scene data short of directions: the piece drops where it is rather than flying nowhere.
      sr::Log::Warning("Atm '", GetObject().Name(), "' has ", moneys.size(), " moneys but ",
                       moneyDirection.size(), " moneyDirection entries; the rest stay put");
      missingDirectionReported = true;
    }
  }
  // During this wait the machine is hidden and cannot be touched, but its object stays, because
  // this routine belongs to it and still has its last step to do.
  co_await sr::WaitSeconds{kLingerSeconds};
  GetObject().GetScene().Destroy(GetObject());
}

}  // namespace spellrun
