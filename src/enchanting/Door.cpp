/*
 * Turns a pushable upright door into a flat springboard through routines that pose it a little
 * further each frame. OnStart comes first: it finds the item and the renderer and hooks the veto
 * into the item. Enchant then starts the swing, and while it runs isRotatingToEnchantedState makes
 * the veto selective. When it completes, IsEnchanted opens OnTriggerEnter, pushing ends, and the
 * flip back up can start.
 */
#include "enchanting/Door.h"

#include "enchanting/DoorRider.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "hazards/ImpulsePushableItem.h"
#include "presentation/ParticleEffects.h"

namespace spellrun {
namespace {

DoorRider* RiderOn(const sr::SceneObject* object) {
  return object != nullptr ? object->GetComponent<DoorRider>() : nullptr;
}

}  // namespace

void Door::Describe(sr::TypeBuilder<Door>& type) {
  type.Field("IsEnchanted", &Door::IsEnchanted)
      .Field("firstRotationTime", &Door::firstRotationTime)
      .Field("secondRotationTime", &Door::secondRotationTime)
      .Field("activationTime", &Door::activationTime)
      .Field("enemy", &Door::enemy)
      .Field("enchantPS", &Door::enchantPS);
}

// With x = 0.5, u is -0.5 and the result is 1 - 0.338 + 0.425, about 1.088, so the half turn has
// already swung to about 196 degrees midway and then settles back.
float Door::EasedOutBack(float x) {
  const float u = x - 1.0f;
  return 1.0f + c3 * u * u * u + c1 * u * u;
}

float Door::EasedOutBounce(float x) {
  // Since n1 equals d1 squared, neighbouring pieces meet at 1: at x = 2 / d1 the second gives 0.25
  // + 0.75 and the third 0.0625 + 0.9375.
  if (x < 1.0f / d1) return n1 * x * x;
  if (x < 2.0f / d1) {
    x -= 1.5f / d1;
    return n1 * x * x + 0.75f;
  }
  if (x < 2.5f / d1) {
    x -= 2.25f / d1;
    return n1 * x * x + 0.9375f;
  }
  x -= 2.625f / d1;
  return n1 * x * x + 0.984375f;
}

float Door::EasedInQuad(float x) {
  return x * x;
}

void Door::OnStart() {
  pushableItem = GetComponent<ImpulsePushableItem>();
  rnd = GetObject().GetComponentInChildren<sr::Renderer>();
  SetHeight(HEIGHT_NORMAL);
  if (ImpulsePushableItem* item = pushableItem.Get()) {
    // Held through a Ref: the item may outlive this behaviour on the same object.
    const sr::Ref<Door> self(this);
    item->OnPushableTriggerDoesAffectOther = [self](ImpulsePushableItem& other) {
      Door* door = self.Get();
      return door == nullptr || door->OnImpulseAffectOther(other);
    };
  }
}

void Door::SetHeight(float height) {
  const sr::Vec3 position = GetTransform().Position();
  GetTransform().SetPosition(sr::Vec3(position.x, height, position.z));
}

bool Door::OnImpulseAffectOther(ImpulsePushableItem& impulsePushableItem) {
  if (!isRotatingToEnchantedState) return true;
  const float zo = impulsePushableItem.GetTransform().Position().z;
  const float zd = GetTransform().Position().z;
  const ImpulsePushableItem* item = pushableItem.Get();
  const float vz = item != nullptr ? item->Velocity.z : 0.0f;
  // With the door at z = 5 moving at +3, an item at 4 is refused and one at 6 is affected. An
  // equal z is refused in either direction; with no motion along z nothing is refused.
  if (zo <= zd && vz > 0.0f) return false;
  if (zo >= zd && vz < 0.0f) return false;
  return true;
}

void Door::OnTriggerEnter(sr::Collider& other) {
  if (!other.GetObject().CompareTag(tags::Player) || !IsEnchanted) return;
  const DoorRider* rider = RiderOn(&other.GetObject());
  if (rider != nullptr && rider->IsRunningOnFoot()) StartRoutine(RotateToActivatedState());
}

void Door::Enchant() {
  if (sr::Renderer* renderer = rnd.Get()) renderer->SetSharedMaterial(enemy);
  ActivateAndPlay(enchantPS.Get());
  StartRoutine(RotateToEnchantedState());
}

sr::Routine Door::RotateToEnchantedState() {
  isRotatingToEnchantedState = true;
  // Each loop draws only poses below t = 1 and does not snap to the end pose afterwards.
  float speed = 1.0f / firstRotationTime;
  float t = 0.0f;
  while (t < 1.0f) {
    GetTransform().SetRotation(sr::EulerDegrees(sr::Vec3(0.0f, EasedOutBack(t) * 180.0f, 0.0f)));
    t += sr::Time::deltaTime * speed;
    co_await sr::NextFrame{};
  }
  speed = 1.0f / secondRotationTime;
  t = 0.0f;
  while (t < 1.0f) {
    const float a = EasedInQuad(t);
    GetTransform().SetRotation(sr::EulerDegrees(sr::Vec3(a * 90.0f, 180.0f, 0.0f)));
    // At t = 0.5, a is 0.25: the pitch is 22.5 degrees and the height -0.27. Only y is replaced,
    // so x and z keep whatever a slide gave them.
    SetHeight((1.0f - a) * HEIGHT_NORMAL + a * HEIGHT_ENCHANTED);
    t += sr::Time::deltaTime * speed;
    co_await sr::NextFrame{};
  }
  IsEnchanted = true;
  isRotatingToEnchantedState = false;
  if (ImpulsePushableItem* item = pushableItem.Get()) item->IsPushable = false;

  // The one character of the level, found by its tag.
  DoorRider* rider = RiderOn(GetObject().GetScene().FindWithTag(tags::Player));
  // A character who entered the trigger during the swing was ignored by OnTriggerEnter, because
  // IsEnchanted was still false, so the door has to look for one itself here.
  if (rider != nullptr && rider->CanBeLaunchedByDoor()) {
    rider->DoorJump();
    StartRoutine(RotateToActivatedState());
  }
}

sr::Routine Door::RotateToActivatedState() {
  const float speed = 1.0f / activationTime;
  float t = 0.0f;
  while (t < 1.0f) {
    // The pitch runs from 90 past 0, to about -8 at t = 0.5, then back towards upright; the height
    // and IsEnchanted stay as they are.
    GetTransform().SetRotation(
        sr::EulerDegrees(sr::Vec3(90.0f - EasedOutBack(t) * 90.0f, 180.0f, 0.0f)));
    t += sr::Time::deltaTime * speed;
    co_await sr::NextFrame{};
  }
}

}  // namespace spellrun
