/*
 * Runs an enemy from its start to its death. OnStart wires up two sources of control, the pushable
 * item's callbacks and the game-start broadcast, and these set the flags that OnFrame tests before
 * it calls the kind's own Walk. Trigger events either pause the enemy through another flag or end
 * in Die, which hides it at once and destroys it after a delay. The flags are the only link
 * between these events and the walking.
 */
#include "hazards/WalkingEnemy.h"

#include "common/GameStart.h"
#include "common/Tags.h"
#include "engine/anim/Animator.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "hazards/ImpulsePushableItem.h"
#include "hazards/PeelTrap.h"
#include "presentation/AudioPlayer.h"
#include "presentation/GameObjectPool.h"
#include "presentation/ParticleEffects.h"

namespace spellrun {
namespace {

constexpr sr::Vec3 kBack{0.0f, 0.0f, -1.0f};

}  // namespace

bool WalkingEnemy::DiesOnTrap(TrapType::Type kind) const {
  (void)kind;
  return true;
}

void WalkingEnemy::OnStart() {
  GetTransform().SetForward(kBack);
  pushableItem = GetComponent<ImpulsePushableItem>();
  // Held through a Ref: the item may outlive this behaviour on the same object.
  const sr::Ref<WalkingEnemy> self(this);
  if (ImpulsePushableItem* item = pushableItem.Get()) {
    item->StartMovingCallback = [self] {
      if (WalkingEnemy* enemy = self.Get()) enemy->OnStartBeingPushed();
    };
    item->StopMovingCallback = [self] {
      if (WalkingEnemy* enemy = self.Get()) enemy->OnStopBeingPushed();
    };
  }
  animator = GetComponent<sr::Animator>();
  GameStart::AddListener(GetObject(), [self] {
    if (WalkingEnemy* enemy = self.Get()) enemy->GameStart();
  });
  std::vector<sr::Renderer*> found;
  GetObject().GetComponentsInChildren<sr::Renderer>(found);
  // Stored as Refs, so that Die can skip a renderer that no longer exists by then.
  renderers.assign(found.begin(), found.end());
  coll = GetComponent<sr::Collider>();
}

void WalkingEnemy::GameStart() {
  active = true;
  // A kind whose Animator lacks this parameter overrides HasActiveParameter to return false; it
  // still becomes active and walks, but the bool is not set.
  if (HasActiveParameter()) SetAnimatorBool(ANIMATOR_ACTIVE_KEY, true);
}

void WalkingEnemy::OnFrame() {
  if (active && IsMovingSelf && !wait) Walk(sr::Time::deltaTime);
}

void WalkingEnemy::OnStartBeingPushed() {
  IsMovingSelf = false;
  SetAnimatorBool(ANIMATOR_PUSHED_KEY, true);
}

void WalkingEnemy::OnStopBeingPushed() {
  IsMovingSelf = true;
  // A push may have left the object turned. A straight walker moves along world -z whatever its
  // facing, so this keeps its look in line with its path.
  GetTransform().SetForward(kBack);
  SetAnimatorBool(ANIMATOR_PUSHED_KEY, false);
}

TrapType* WalkingEnemy::RecursiveFindTrap(const sr::Transform& transform) {
  return TrapType::RecursiveFindTrap(transform);
}

// The tag is tested before the component, and a banana-tagged object without a PeelTrap counts as
// unarmed.
bool WalkingEnemy::IsArmedBanana(const sr::Collider& other) const {
  const sr::SceneObject& object = other.GetObject();
  if (!object.CompareTag(tags::Banana)) return false;
  const PeelTrap* banana = object.GetComponent<PeelTrap>();
  return banana != nullptr && banana->IsArmed();
}

void WalkingEnemy::OnTriggerEnter(sr::Collider& other) {
  const sr::SceneObject& object = other.GetObject();
  if (object.CompareTag(tags::Trap)) {
    TouchedTrap(other);
  } else if (object.CompareTag(tags::Katana)) {
    StartRoutine(Die(GameObjectPool::SLASH_PS_INDEX));
    AudioPlayer::Play(*AudioPlayer::SlashTrigger);
  } else if (IsArmedBanana(other)) {
    StartRoutine(Die(GameObjectPool::BOOM_PS_INDEX));
    AudioPlayer::Play(*AudioPlayer::BoomTrigger);
  } else if (object.CompareTag(tags::Enemy) && IsMovingSelf) {
    if (object.GetTransform().Position().z > GetTransform().Position().z) StartRoutine(Wait());
  }
}

void WalkingEnemy::OnTriggerStay(sr::Collider& other) {
  // Arming can come after the contact began, when OnTriggerEnter has already let the banana pass,
  // so the test is repeated while the contact lasts.
  if (!IsArmedBanana(other)) return;
  StartRoutine(Die(GameObjectPool::BOOM_PS_INDEX));
  AudioPlayer::Play(*AudioPlayer::BoomTrigger);
}

void WalkingEnemy::TouchedTrap(const sr::Collider& other) {
  const TrapType* trap = RecursiveFindTrap(other.GetObject().GetTransform());
  // A trap collider without a kind kills like a kind outside the three.
  const auto kind = trap != nullptr ? trap->type : static_cast<TrapType::Type>(-1);
  // With no TrapType found, kind is -1: the default DiesOnTrap accepts it and the switch falls
  // through to the pop. An override that spares some kinds also decides about such values.
  if (!DiesOnTrap(kind)) return;
  switch (kind) {
    case TrapType::Type::Grinder:
      AudioPlayer::Play(*AudioPlayer::PoofTrigger);
      StartRoutine(Die(GameObjectPool::POOF_PS_INDEX));
      break;
    case TrapType::Type::RotatingSpikes:
      AudioPlayer::Play(*AudioPlayer::SmashTrigger);
      StartRoutine(Die(GameObjectPool::SMASH_PS_INDEX));
      break;
    case TrapType::Type::BigSpikeyWalls:
      AudioPlayer::Play(*AudioPlayer::BoomTrigger);
      StartRoutine(Die(GameObjectPool::BOOM_PS_INDEX));
      break;
    default:
      AudioPlayer::Play(*AudioPlayer::PopTrigger);
      StartRoutine(Die(GameObjectPool::POP_PS_INDEX));
      break;
  }
}

void WalkingEnemy::SetAnimatorBool(std::string_view key, bool value) {
  if (sr::Animator* controller = animator.Get()) controller->SetBool(key, value);
}

sr::Routine WalkingEnemy::Die(int psIndex) {
  // The object must outlast the delay because this routine runs on it, so it is only hidden and
  // its collider switched off until then.
  for (const sr::Ref<sr::Renderer>& renderer : renderers)
    if (sr::Renderer* part = renderer.Get()) part->SetEnabled(false);
  if (sr::Collider* collider = coll.Get()) collider->SetEnabled(false);
  PlayPooledEffect(psIndex, GetTransform().Position());
  co_await sr::WaitSeconds{DIE_SECONDS};
  GetObject().GetScene().Destroy(GetObject());
}

sr::Routine WalkingEnemy::Wait() {
  wait = true;
  SetAnimatorBool(ANIMATOR_WAIT_KEY, true);
  co_await sr::WaitSeconds{WAIT_SECONDS};
  wait = false;
  SetAnimatorBool(ANIMATOR_WAIT_KEY, false);
}

void StraightWalkingEnemy::Walk(float dt) {
  // At the default Speed of 2, a frame of 0.02 s moves the enemy 0.04 units, so its pace does not
  // depend on the frame rate.
  GetTransform().SetPosition(GetTransform().Position() + kBack * Speed * dt);
}

}  // namespace spellrun
