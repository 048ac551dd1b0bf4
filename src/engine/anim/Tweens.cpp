/*
 * Runs timed changes of transforms and of Vec2 values behind getters and setters. Start takes a
 * slot and hands out an id made of slot index and generation; AdvanceTweens then steps each active
 * slot through its delay, reads the start value once, applies the eased value and ends with the
 * completion callback. Callbacks may start or cancel tweens during a pass, so slots released then
 * are recycled only after it. The Tween functions forward to the current system, if there is one.
 */
#include "engine/anim/Tweens.h"

#include <algorithm>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace sr {
namespace {

// The generation fills the high 32 bits and the index plus 1 the low ones, so no id is 0. Slot 4
// in generation 2 gives 2 * 4294967296 + 5 = 8589934597.
TweenId MakeId(size_t index, uint32_t generation) {
  return (static_cast<uint64_t>(generation) << 32) | static_cast<uint64_t>(index + 1);
}

double NonNegative(float seconds) {
  return seconds > 0.0f ? static_cast<double>(seconds) : 0.0;
}

}  // namespace

// --- TweenHandle ------------------------------------------------------------------------------

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (system != nullptr) system->SetEase(id, ease);
  return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
  if (system != nullptr) system->SetDelay(id, seconds);
  return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
  if (system != nullptr) system->SetOnComplete(id, std::move(callback));
  return *this;
}

void TweenHandle::Cancel() {
  if (system != nullptr) system->Cancel(id);
}

bool TweenHandle::IsActive() const {
  return system != nullptr && system->IsActive(id);
}

// --- Tweens: starting and configuring ---------------------------------------------------------

// Slots for the tweens a screen starts at once (the results panel's), made up front so that
// starting them in play allocates nothing. Handed out lowest first, as growing would.
Tweens::Tweens() {
  constexpr size_t kPrepared = 32;
  slots.resize(kPrepared);
  freeSlots.reserve(kPrepared * 2);
  releasedThisPass.reserve(kPrepared * 2);
  // Pushed in reverse because Start takes from the back: slot 0 goes out first.
  for (size_t i = kPrepared; i > 0; --i)
    freeSlots.push_back(static_cast<uint32_t>(i - 1));
}

Tweens::~Tweens() {
  if (current == this) current = nullptr;
}

TweenHandle Tweens::Start(Kind kind, Component& target, float seconds) {
  size_t index;
  if (!freeSlots.empty()) {
    index = freeSlots.back();
    freeSlots.pop_back();
  } else {
    index = slots.size();
    slots.emplace_back();
    // Room for every slot to come back, so ending a tween never allocates.
    if (freeSlots.capacity() < slots.size()) {
      freeSlots.reserve(slots.size() * 2);
      releasedThisPass.reserve(slots.size() * 2);
    }
  }
  Slot& slot = slots[index];
  // The generation must survive the reset below, since it is what makes ids of the slot's earlier
  // tweens stale.
  const uint32_t generation = slot.generation;
  slot = Slot{};
  slot.generation = generation;
  slot.kind = kind;
  slot.target = Ref<Component>(target);
  // Kept beside the target so that CancelAll can match a tween by its object, whichever component
  // it was started on.
  slot.object = target.GetObject().GetHandle();
  slot.duration = NonNegative(seconds);
  slot.active = true;
  // A tween started by a callback may land in a slot the running pass has yet to reach; the pass
  // number makes that pass skip it. 0 marks a tween started between passes.
  slot.startPass = advancing ? pass : 0;
  ++activeCount;
  return TweenHandle(this, MakeId(index, generation));
}

TweenHandle Tweens::Move(Transform& target, Vec3 position, float seconds) {
  TweenHandle handle = Start(Kind::MoveWorld, target, seconds);
  // The tween was started just above, so Find cannot return null here. Only the end value is set;
  // Begin reads the start value later.
  Find(handle.Id())->to = position;
  return handle;
}

TweenHandle Tweens::MoveLocal(Transform& target, Vec3 localPosition, float seconds) {
  TweenHandle handle = Start(Kind::MoveLocal, target, seconds);
  Find(handle.Id())->to = localPosition;
  return handle;
}

TweenHandle Tweens::Scale(Transform& target, Vec3 localScale, float seconds) {
  TweenHandle handle = Start(Kind::Scale, target, seconds);
  Find(handle.Id())->to = localScale;
  return handle;
}

TweenHandle Tweens::RotateAround(Transform& target, Vec3 axis, float degrees, float seconds,
                                 Space space) {
  TweenHandle handle = Start(Kind::Rotate, target, seconds);
  Slot& slot = *Find(handle.Id());
  slot.axis = axis;
  slot.degrees = degrees;
  slot.space = space;
  return handle;
}

TweenHandle Tweens::MoveVec2(Component& owner, std::function<Vec2()> get,
                             std::function<void(Vec2)> set, Vec2 value, float seconds) {
  TweenHandle handle = Start(Kind::Value2, owner, seconds);
  Slot& slot = *Find(handle.Id());
  slot.to = Vec3(value, 0.0f);
  slot.get = std::move(get);
  slot.set = std::move(set);
  return handle;
}

Tweens::Slot* Tweens::Find(TweenId id) {
  return const_cast<Slot*>(static_cast<const Tweens*>(this)->Find(id));
}

const Tweens::Slot* Tweens::Find(TweenId id) const {
  // The low half is the slot index plus 1, so 0 or a number above the slot count names no tween.
  // The generation then turns away an id whose tween has ended, even if the slot is in use again.
  const uint64_t low = id & 0xffffffffu;
  if (low == 0 || low > slots.size()) return nullptr;
  const Slot& slot = slots[static_cast<size_t>(low - 1)];
  if (!slot.active || slot.generation != static_cast<uint32_t>(id >> 32)) return nullptr;
  return &slot;
}

void Tweens::SetEase(TweenId id, Ease ease) {
  if (Slot* slot = Find(id)) slot->ease = ease;
}

void Tweens::SetDelay(TweenId id, float seconds) {
  // A delay set after the tween has begun is ignored, since its start value has been read and its
  // progress would jump back.
  if (Slot* slot = Find(id); slot != nullptr && !slot->begun) slot->delay = NonNegative(seconds);
}

void Tweens::SetOnComplete(TweenId id, std::function<void()> callback) {
  if (Slot* slot = Find(id)) slot->onComplete = std::move(callback);
}

bool Tweens::IsActive(TweenId id) const {
  return Find(id) != nullptr;
}

// --- Tweens: ending ---------------------------------------------------------------------------

void Tweens::Cancel(TweenId id) {
  // Cancelling leaves the target where the last step put it and does not run the completion
  // callback.
  if (Find(id) != nullptr) Release(static_cast<size_t>((id & 0xffffffffu) - 1));
}

void Tweens::CancelAll(const SceneObject& object) {
  const Handle handle = object.GetHandle();
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].active && slots[i].object == handle) Release(i);
  }
}

void Tweens::CancelAll() {
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].active) Release(i);
  }
}

// The id dies at once; the slot's functions are dropped (and the slot reused) only when no pass
// is running, because one of them may be executing right now.
void Tweens::Release(size_t index) {
  Slot& slot = slots[index];
  slot.active = false;
  // The counter wraps to 1, so 0 is not reached this way.
  slot.generation = slot.generation == UINT32_MAX ? 1 : slot.generation + 1;
  --activeCount;
  if (advancing) {
    // A slot enters this list at most once a pass, because it cannot be handed out again before it
    // is recycled. Room for one entry per slot is therefore enough.
    releasedThisPass.push_back(static_cast<uint32_t>(index));
  } else {
    Recycle(index);
  }
}

void Tweens::Recycle(size_t index) {
  Slot& slot = slots[index];
  slot.onComplete = nullptr;
  slot.get = nullptr;
  slot.set = nullptr;
  slot.target = nullptr;
  freeSlots.push_back(static_cast<uint32_t>(index));
}

// --- Tweens: the frame ------------------------------------------------------------------------

void Tweens::AdvanceTweens(float deltaTime) {
  const double step = deltaTime > 0.0f ? static_cast<double>(deltaTime) : 0.0;
  advancing = true;
  ++pass;
  // Tweens started by callbacks during this pass begin next frame.
  const size_t count = slots.size();
  for (size_t i = 0; i < count; ++i) {
    if (slots[i].active && slots[i].startPass != pass) Advance(i, step);
  }
  advancing = false;
  for (uint32_t index : releasedThisPass)
    Recycle(index);
  releasedThisPass.clear();
}

void Tweens::Advance(size_t index, double deltaTime) {
  Slot& slot = slots[index];
  Component* target = slot.target.Get();
  // With its target gone the tween ends without calling its completion callback.
  if (target == nullptr) return Release(index);
  slot.elapsed += deltaTime;
  // Time beyond the delay counts at once: with a delay of 0.3 s and a duration of 0.4 s, 0.5 s
  // elapsed gives 0.2 s running, which is halfway.
  const double running = slot.elapsed - slot.delay;
  if (running < -Time::kEpsilon) return;
  // Getters and setters are outside code that may cancel this tween, so the generation is noted
  // first and compared after each of them has run.
  const uint32_t generation = slot.generation;
  if (!slot.begun) {
    slot.begun = true;
    Begin(slot, *target);
    // A getter may have cancelled this tween or destroyed its owner.
    if (!slot.active || slot.generation != generation || slot.target.Get() == nullptr) return;
  }
  // A duration of 0 is done on the first step past the delay, so the division below never has 0 as
  // its divisor.
  const bool done = running >= slot.duration - Time::kEpsilon;
  const float eased =
      done ? 1.0f : EaseValue(slot.ease, static_cast<float>(running / slot.duration));
  Apply(slot, *target, eased, done);
  // A setter that cancelled the tween has already released the slot; going on would release it
  // twice and run a callback that was called off.
  if (!done || !slot.active || slot.generation != generation) return;
  // The callback is moved out and the tween released before the call, so inside it the id is
  // already inactive and new tweens can be started.
  std::function<void()> callback = std::move(slot.onComplete);
  Release(index);
  if (callback) callback();
}

// Runs when the delay is over, not at Start, so a delayed tween sets off from wherever its target
// is by then. Rotations are read in the space they will be written in.
void Tweens::Begin(Slot& slot, Component& target) {
  auto& transform = static_cast<Transform&>(target);
  switch (slot.kind) {
    case Kind::MoveWorld:
      slot.from = transform.Position();
      break;
    case Kind::MoveLocal:
      slot.from = transform.LocalPosition();
      break;
    case Kind::Scale:
      slot.from = transform.LocalScale();
      break;
    case Kind::Rotate:
      slot.startRotation =
          slot.space == Space::World ? transform.Rotation() : transform.LocalRotation();
      break;
    case Kind::Value2:
      // Without a getter the start equals the end, so the setter receives the end value at every
      // step.
      slot.from = slot.get ? Vec3(slot.get(), 0.0f) : slot.to;
      break;
  }
}

void Tweens::Apply(Slot& slot, Component& target, float eased, bool done) {
  // The last step writes the target itself, not from + (to - from) * 1, which may round.
  const Vec3 value = done ? slot.to : slot.from + (slot.to - slot.from) * eased;
  auto& transform = static_cast<Transform&>(target);
  switch (slot.kind) {
    case Kind::MoveWorld:
      transform.SetPosition(value);
      break;
    case Kind::MoveLocal:
      transform.SetLocalPosition(value);
      break;
    case Kind::Scale:
      transform.SetLocalScale(value);
      break;
    case Kind::Rotate: {
      // The angle is scaled instead of blending between two rotations, so turns above 180 degrees
      // run in full: 720 degrees at an eased value of 0.5 is one whole turn.
      const Quat turn = AngleAxisDegrees(done ? slot.degrees : slot.degrees * eased, slot.axis);
      if (slot.space == Space::World) {
        // Multiplying on the left turns about an axis in world space; the local case multiplies on
        // the right, which turns about the axis in the transform's own starting frame.
        transform.SetRotation(turn * slot.startRotation);
      } else {
        transform.SetLocalRotation(slot.startRotation * turn);
      }
      break;
    }
    case Kind::Value2:
      if (slot.set) slot.set(Vec2(value));
      break;
  }
}

// --- Tween ------------------------------------------------------------------------------------

namespace {

Tweens* System() {
  Tweens* system = Tweens::Current();
  // Only the functions that start a tween come through here and log; cancelling or asking about
  // one without a system stays silent.
  if (system == nullptr) Log::Error("Tween: no tween system in this app run; the tween is ignored");
  return system;
}

}  // namespace

TweenHandle Tween::Move(Transform& target, Vec3 position, float seconds) {
  Tweens* system = System();
  // The empty handle ignores its setters, so callers can chain an ease or a callback without
  // checking for a system.
  return system != nullptr ? system->Move(target, position, seconds) : TweenHandle();
}

TweenHandle Tween::MoveLocal(Transform& target, Vec3 localPosition, float seconds) {
  Tweens* system = System();
  return system != nullptr ? system->MoveLocal(target, localPosition, seconds) : TweenHandle();
}

TweenHandle Tween::Scale(Transform& target, Vec3 localScale, float seconds) {
  Tweens* system = System();
  return system != nullptr ? system->Scale(target, localScale, seconds) : TweenHandle();
}

TweenHandle Tween::RotateAround(Transform& target, Vec3 axis, float degrees, float seconds,
                                Space space) {
  Tweens* system = System();
  return system != nullptr ? system->RotateAround(target, axis, degrees, seconds, space)
                           : TweenHandle();
}

TweenHandle Tween::MoveVec2(Component& owner, std::function<Vec2()> get,
                            std::function<void(Vec2)> set, Vec2 value, float seconds) {
  Tweens* system = System();
  return system != nullptr ? system->MoveVec2(owner, std::move(get), std::move(set), value, seconds)
                           : TweenHandle();
}

void Tween::Cancel(TweenId id) {
  if (Tweens* system = Tweens::Current()) system->Cancel(id);
}

void Tween::CancelAll(const SceneObject& object) {
  if (Tweens* system = Tweens::Current()) system->CancelAll(object);
}

bool Tween::IsActive(TweenId id) {
  Tweens* system = Tweens::Current();
  return system != nullptr && system->IsActive(id);
}

}  // namespace sr
