#include "hazards/ImpulsePushableItem.h"

#include "common/Tags.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"
#include "presentation/AudioPlayer.h"
#include "presentation/GameObjectPool.h"
#include "presentation/ParticleEffects.h"

namespace spellrun {

void ImpulsePushableItem::Describe(sr::TypeBuilder<ImpulsePushableItem>& type) {
  type.Field("IsPushable", &ImpulsePushableItem::IsPushable)
      .Field("Velocity", &ImpulsePushableItem::Velocity)
      .Field("IsMoving", &ImpulsePushableItem::IsMoving)
      .Field("Timer", &ImpulsePushableItem::Timer)
      .Field("MassIndex", &ImpulsePushableItem::MassIndex)
      .Field("RotationBehaviour", &ImpulsePushableItem::RotationBehaviour);
}

void ImpulsePushableItem::OnStart() {
  rb = GetComponent<sr::RigidBody>();
}

void ImpulsePushableItem::StartMovement(sr::Vec3 velocity, float timer) {
  lastPushedFrame = sr::Time::frameCount;
  Timer = timer;
  Velocity = velocity;
  // Owners read IsMoving in the callback to tell a launch from rest apart.
  if (!IsMoving && StartMovingCallback) StartMovingCallback();
  IsMoving = true;
  // A zero velocity has no direction to face; the item keeps its orientation.
  if (RotationBehaviour == RotationOnTriggerBehaviour::None || Velocity == sr::Vec3(0.0f)) return;
  GetTransform().SetForward(
      RotationBehaviour == RotationOnTriggerBehaviour::FaceForward ? Velocity : -Velocity);
}

void ImpulsePushableItem::StopMovement() {
  Timer = 0.0f;
  IsMoving = false;
  Velocity = sr::Vec3(0.0f);
  if (StopMovingCallback) StopMovingCallback();
}

sr::Vec3 ImpulsePushableItem::ReflectVelocity(sr::Vec3 velocity) {
  if (velocity.x != 0.0f) return {-velocity.x, velocity.y, velocity.z};
  return {0.0f, velocity.y, -velocity.z};
}

void ImpulsePushableItem::OnFrame() {
  if (!IsMoving) return;
  const float dt = sr::Time::deltaTime;
  sr::Transform& transform = GetTransform();
  transform.SetPosition(transform.Position() + dt * Velocity * (Timer / MAX_MOVE_TIME));
  Timer -= dt;
  if (Timer <= 0.0f) {
    // Velocity and the spent timer stay as they were: owners may still read them.
    IsMoving = false;
    if (StopMovingCallback) StopMovingCallback();
  }
}

void ImpulsePushableItem::OnTriggerEnter(sr::Collider& other) {
  // The pointer passes through pushables without touching them.
  if (other.GetObject().CompareTag(tags::EnchantPointer)) return;
  // Held through a Ref: the callbacks below may destroy either object.
  const sr::Ref<sr::SceneObject> otherObject(other.GetObject());
  ImpulsePushableItem* otherItem = nullptr;
  bool pushedOtherAndStoppedMoving = false;
  // A launch in this very frame already answered this contact (see the header).
  if (IsMoving && lastPushedFrame != sr::Time::frameCount) {
    otherItem = other.GetObject().GetComponent<ImpulsePushableItem>();
    const sr::Ref<ImpulsePushableItem> otherRef(otherItem);
    ResolveContact(otherItem, pushedOtherAndStoppedMoving);
    otherItem = otherRef.Get();
    if (otherObject != nullptr) ShowPush(*otherObject);
  }
  if (onTriggerCallback && otherObject != nullptr)
    onTriggerCallback(*otherObject, otherItem, pushedOtherAndStoppedMoving);
}

void ImpulsePushableItem::ResolveContact(ImpulsePushableItem* otherItem,
                                         bool& pushedOtherAndStoppedMoving) {
  if (otherItem == nullptr) {
    // Walls, traps, the character: bounce with the same remaining time.
    StartMovement(ReflectVelocity(Velocity), Timer);
  } else if (otherItem->IsPushable && otherItem->MassIndex <= MassIndex) {
    if (OnPushableTriggerDoesAffectOther && !OnPushableTriggerDoesAffectOther(*otherItem)) {
      if (OnPushableTriggerNotAffectOtherAction) OnPushableTriggerNotAffectOtherAction();
      return;
    }
    PushOther(*otherItem, pushedOtherAndStoppedMoving);
  } else {
    // Too heavy or fixed: turn back in place, keeping the timer, stamp and facing.
    Velocity = ReflectVelocity(Velocity);
  }
}

void ImpulsePushableItem::PushOther(ImpulsePushableItem& otherItem,
                                    bool& pushedOtherAndStoppedMoving) {
  const sr::Vec3 velocity = Velocity;
  const float timer = Timer;
  if (otherItem.IsMoving) {
    // Both moving: they trade motions. One that may not be pushed cannot take the other's.
    if (IsPushable) {
      StartMovement(otherItem.Velocity, otherItem.Timer);
    } else {
      StopMovement();
    }
    otherItem.StartMovement(velocity, timer);
  } else {
    otherItem.StartMovement(velocity, timer);
    StopMovement();
    pushedOtherAndStoppedMoving = true;
  }
}

void ImpulsePushableItem::ShowPush(const sr::SceneObject& other) const {
  const sr::Vec3 midpoint = (other.GetTransform().Position() + GetTransform().Position()) * 0.5f;
  PlayPooledEffect(GameObjectPool::PUSH_PS_INDEX, midpoint, *AudioPlayer::PushTrigger);
}

}  // namespace spellrun
