/*
 * Lets a piece of money be knocked about and be picked up by the player. OnStart looks up the
 * neighbouring components and hooks into the pushable item, whose start and stop callbacks then
 * switch two flags of the trap trigger. A pick-up hides the piece, ends its motion and starts a
 * routine that plays the sparkle and later destroys the object.
 */
#include "hazards/MoneyCollectible.h"

#include "common/Tags.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "hazards/ImpulsePushableItem.h"
#include "hazards/OnStaticTrapTriggerDestroy.h"
#include "presentation/AudioPlayer.h"

namespace spellrun {
namespace {

// How long the piece lingers after a pick-up so that its sparkle can play out, s of game time.
constexpr float kSparkleSeconds = 2.0f;

}  // namespace

void MoneyCollectible::Describe(sr::TypeBuilder<MoneyCollectible>& builder) {
  builder.Field("collectedPS", &MoneyCollectible::collectedPS);
}

void MoneyCollectible::OnStart() {
  rnd = GetObject().GetComponentInChildren<sr::Renderer>();
  coll = GetComponent<sr::Collider>();
  pushableItem = GetComponent<ImpulsePushableItem>();
  trapTriggerDestroy = GetComponent<OnStaticTrapTriggerDestroy>();
  // A missing component is logged but not fatal: later uses check their references, so the piece
  // can still be picked up.
  if (pushableItem == nullptr || trapTriggerDestroy == nullptr) {
    sr::Log::Warning("money '", GetObject().Name(), "' lacks ",
                     pushableItem == nullptr ? "an ImpulsePushableItem" : "",
                     pushableItem == nullptr && trapTriggerDestroy == nullptr ? " and " : "",
                     trapTriggerDestroy == nullptr ? "an OnStaticTrapTriggerDestroy" : "",
                     "; traps treat it the same flying or at rest");
  }
  ImpulsePushableItem* item = pushableItem.Get();
  if (item == nullptr) return;
  // Held through a Ref: the item may outlive this behaviour on the same object.
  const sr::Ref<MoneyCollectible> self(this);
  item->StartMovingCallback = [self] {
    if (self != nullptr) self->OnStartMovement();
  };
  item->StopMovingCallback = [self] {
    if (self != nullptr) self->OnStopMovement();
  };
}

// Runs for a launch from rest; a re-launch in flight does not call it again, and the flags are
// still set then.
void MoneyCollectible::OnStartMovement() {
  if (OnStaticTrapTriggerDestroy* trigger = trapTriggerDestroy.Get()) {
    trigger->RotatingSpikesDestroy = true;
    trigger->RollingGrinderDestroy = true;
  }
}

// The scene's own values for these two flags last until the first launch or stop; from then on a
// piece at rest has both false.
void MoneyCollectible::OnStopMovement() {
  // The two "destroy other" flags stay as the scene set them: flying money vanishes alone.
  if (OnStaticTrapTriggerDestroy* trigger = trapTriggerDestroy.Get()) {
    trigger->RotatingSpikesDestroy = false;
    trigger->RollingGrinderDestroy = false;
  }
}

void MoneyCollectible::OnTriggerEnter(sr::Collider& other) {
  if (!other.GetObject().CompareTag(tags::Player)) return;
  if (sr::Renderer* renderer = rnd.Get()) renderer->SetEnabled(false);
  // With the collider off, a second touch cannot start the routine again. The object itself stays
  // active, as the routine runs on it.
  if (sr::Collider* collider = coll.Get()) collider->SetEnabled(false);
  if (ImpulsePushableItem* item = pushableItem.Get()) {
    // A moving item that still meets the piece now turns back instead of pushing it.
    item->IsPushable = false;
    // Reaches OnStopMovement through the callback, even when the piece was already at rest.
    item->StopMovement();
  }
  AudioPlayer::Play(*AudioPlayer::MoneyCollected);
  StartRoutine(PlayPSAndDestroy());
}

sr::Routine MoneyCollectible::PlayPSAndDestroy() {
  if (sr::ParticleSystem* sparkle = collectedPS.Get()) {
    sparkle->GetObject().SetActive(true);
    sparkle->Play();
  }
  // The wait applies without a sparkle too; the hidden piece then just goes two seconds later.
  co_await sr::WaitSeconds{kSparkleSeconds};
  GetObject().GetScene().Destroy(GetObject());
}

}  // namespace spellrun
