/*
 * Runs the player character from the start of play to the win or lose pose. Each frame turns
 * touches and joystick axes into state changes and facing, while each physics step turns the
 * current state into a body velocity. Triggers push objects, collect money, end the level or start
 * one of two timed routines, a jump or a car boost. CurrentPlayerState ties these together: the
 * frame code, the contacts and the routines write it, and the physics step acts on it. OnStart has
 * to run first, since it fetches the components and the jump duration, and running waits for the
 * game-start event.
 */
#include "player/PlayerController.h"

#include <vector>

#include "common/GameStart.h"
#include "enchanting/Atm.h"
#include "enchanting/Banana.h"
#include "enchanting/Car.h"
#include "enchanting/CastPointer.h"
#include "enchanting/Cow.h"
#include "enchanting/Door.h"
#include "enchanting/EnchantHighlight.h"
#include "enchanting/Toilet.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "hazards/ImpulsePushableItem.h"
#include "player/FloatingJoystick.h"
#include "presentation/AudioPlayer.h"
#include "presentation/CameraController.h"
#include "presentation/GameObjectPool.h"
#include "presentation/ParticleEffects.h"

namespace spellrun {

namespace {

// Slow motion runs game time at a quarter of its rate, so what lasts 1 s of game time takes 4 s
// for the person playing.
constexpr float kSlomoTimeScale = 0.25f;
constexpr float kPushMoveTime = 5.0f;     // s of game time a pushed object slides
constexpr float kCarBoostSeconds = 2.0f;  // s of game time a car boost lasts
constexpr size_t kCarsInHand = 4;         // cars the hand keeps room for at once
// Kept apart from CarSpeedMultiplier, so tuning the run speed of a boost leaves its animation
// speed alone.
constexpr float kCarAnimationFactor = 2.0f;

constexpr sr::Vec2 kSwipeUp{0.0f, 1.0f};
constexpr sr::Vec2 kSwipeDown{0.0f, -1.0f};

// Gives the strength of the world's gravity without its direction; the jump formula takes it as
// pointing down. With no current physics world it falls back to 9.81, so that formula still has a
// finite value to work with.
float GravityMagnitude() {
  const sr::PhysicsWorld* world = sr::PhysicsWorld::Current();
  return world != nullptr ? glm::length(world->Gravity()) : 9.81f;
}

}  // namespace

// Registers the fields that data can set by name. forwardSpeed, sidewaysSpeed and
// IsSpeedDoubledFromCar are also written in play by DoubleSpeed, so during a boost they hold
// boosted values, not the tuned ones.
void PlayerController::Describe(sr::TypeBuilder<PlayerController>& type) {
  type.Field("JoystickMovement", &PlayerController::JoystickMovement)
      .Field("JoystickCast", &PlayerController::JoystickCast)
      .Field("forwardSpeed", &PlayerController::forwardSpeed)
      .Field("sidewaysSpeed", &PlayerController::sidewaysSpeed)
      .Field("forwardSpeedJump", &PlayerController::forwardSpeedJump)
      .Field("forwardSpeedDoor", &PlayerController::forwardSpeedDoor)
      .Field("rotationSpeedBase", &PlayerController::rotationSpeedBase)
      .Field("distMoveToCastOrJumpThreshold", &PlayerController::distMoveToCastOrJumpThreshold)
      .Field("jumpApexHeightNormal", &PlayerController::jumpApexHeightNormal)
      .Field("jumpApexHeightDoor", &PlayerController::jumpApexHeightDoor)
      .Field("floorHeight", &PlayerController::floorHeight)
      .Field("CastPointer", &PlayerController::CastPointer)
      .Field("jumpClip", &PlayerController::jumpClip)
      .Field("handForCar", &PlayerController::handForCar)
      .Field("carScale", &PlayerController::carScale)
      .Field("carOffset", &PlayerController::carOffset)
      .Field("carRotation", &PlayerController::carRotation)
      .Field("IsSpeedDoubledFromCar", &PlayerController::IsSpeedDoubledFromCar)
      .Field("PushSpeed", &PlayerController::PushSpeed)
      .Field("CarSpeedMultiplier", &PlayerController::CarSpeedMultiplier)
      .Field("losePS", &PlayerController::losePS)
      .Field("winPS", &PlayerController::winPS);
}

// --- Start --------------------------------------------------------------------------------

// Values a template may get wrong in ways that would otherwise only show as a broken run.
void PlayerController::CheckTuning() {
  // Written as a negated test so that NaN fails it as well. Zero must not get through, because
  // DoubleSpeed multiplies the speeds by this value and later divides by it: 5 * 0 / 0 would leave
  // NaN as the running speed.
  if (!(CarSpeedMultiplier > 0.0f)) {
    sr::Log::Warning("PlayerController on '", GetObject().Name(), "': CarSpeedMultiplier ",
                     CarSpeedMultiplier, " must be above 0; using 2");
    CarSpeedMultiplier = 2.0f;
  }
  // Without an Animator there is no clip list to check, and OnStart has already chosen a jump of 1
  // s.
  const sr::Animator* controller = animator.Get();
  if (controller == nullptr) return;
  bool listed = false;
  for (const sr::ClipLength& clip : controller->clips)
    listed |= clip.name == jumpClip;
  // A missing clip is reported but not corrected; the duration fetched in OnStart stays in use,
  // which is why the message prints it.
  if (!listed)
    sr::Log::Warning("PlayerController on '", GetObject().Name(), "': the Animator lists no clip '",
                     jumpClip, "' for the jump; jumps last ", fullJumpDuration, " s");
}

// Fetches the sibling components once. A missing one is no hard failure: the code that uses the
// body, animator, collider or joysticks tests for null and skips its part or reads zero.
void PlayerController::OnStart() {
  rb = GetComponent<sr::RigidBody>();
  animator = GetComponent<sr::Animator>();
  coll = GetComponent<sr::Collider>();
  if (rb == nullptr)
    sr::Log::Warning("PlayerController on '", GetObject().Name(),
                     "' has no RigidBody; the character will not move");
  if (JoystickMovement == nullptr || JoystickCast == nullptr)
    sr::Log::Warning("PlayerController on '", GetObject().Name(),
                     "' is missing a joystick; steering and casting read zero");

  if (FloatingJoystick* movement = JoystickMovement.Get())
    movement->sendEventJoystick = JoystickCast;
  // Starts with the cast joystick hidden to match the Moving state, the same arrangement that
  // ReleaseSlomo restores after a cast.
  if (FloatingJoystick* cast = JoystickCast.Get()) cast->SetIsHidden(true);
  CurrentPlayerState = PlayerState::Moving;
  // A car collected in play is parented to the hand; its room is taken now.
  if (sr::Transform* hand = handForCar.Get())
    hand->ReserveChildren(hand->ChildCount() + kCarsInHand);
  const sr::Camera* mainCamera = sr::Camera::Main();
  // The field has the same name as its class, so inside these methods the type must be written
  // spellrun::CameraController. The same goes for CastPointer. With no main camera the field stays
  // null and the camera cues are skipped.
  CameraController =
      mainCamera != nullptr ? mainCamera->GetComponent<spellrun::CameraController>() : nullptr;
  // The fallback of 1 s keeps the divisions by duration in Jump valid when there is no Animator.
  // This comes before CheckTuning, whose warning reports the value.
  fullJumpDuration = animator != nullptr ? animator->ClipLengthOf(jumpClip) : 1.0f;
  CheckTuning();

  // The listener holds a Ref and looks it up when the event comes, so an event that arrives after
  // this component is gone does nothing. A raw this would dangle there.
  const sr::Ref<PlayerController> self(this);
  GameStart::AddListener(GetObject(), [self] {
    if (PlayerController* player = self.Get()) player->GameStart();
  });
}

// Opens the gate that OnFrame, OnPhysicsStep and most contact handlers test. It is not closed
// again at the end of the level; there the Won and Lost states keep the character still.
void PlayerController::GameStart() {
  active = true;
  SetAnimatorBool(ANIMATOR_ACTIVE_KEY, true);
}

// --- Frame: gestures and facing -------------------------------------------------------------

void PlayerController::OnFrame() {
  if (!active) {
    // The touch that ends the tutorial starts play; it is not a swipe itself.
    GameFlow* controller = gameController.Find();
    if (sr::Input::GetTouchDown() && controller != nullptr &&
        controller->CurrentState() == GameFlow::GameState::Intro) {
      // Passes the touch on to the game flow without setting active here; that happens in
      // GameStart() when the start event is raised.
      controller->SetGameActive();
    }
    // Leaving before HandleGestures means this touch does not set isSwiping, so dragging the same
    // finger on triggers nothing until it is lifted and put down again.
    return;
  }
  // Gestures go first: if one enters slow motion, the state is no longer Moving and the turn below
  // is skipped, so it cannot overwrite the forward rotation that EnterSlomo has just set.
  HandleGestures();
  if (CurrentPlayerState == PlayerState::Moving) {
    const FloatingJoystick* movement = JoystickMovement.Get();
    HorDirectionToRotation(movement != nullptr ? movement->HorizontalRaw() : 0.0f);
  }
}

// Follows one touch from down to up. isSwiping stays set through slow motion, so lifting the
// finger is what casts, and through a jump, so a stick still held down at landing starts the next
// jump.
void PlayerController::HandleGestures() {
  if (sr::Input::GetTouchDown()) {
    isSwiping = true;
    initialSwipePosition = sr::Vec3(sr::Input::TouchPosition(), 0.0f);
  } else if (sr::Input::GetTouchUp() && isSwiping) {
    isSwiping = false;
    if (CurrentPlayerState == PlayerState::Slomo) ReleaseSlomo();
  } else if (sr::Input::GetTouch() && isSwiping && CurrentPlayerState == PlayerState::Moving) {
    const FloatingJoystick* movement = JoystickMovement.Get();
    const sr::Vec2 axes = movement != nullptr
                              ? sr::Vec2(movement->Horizontal(), movement->Vertical())
                              : sr::Vec2(0.0f);
    // Compares the stick with the tip of the unit circle. A stick at (0.6, 0.8) is about 0.63 from
    // straight up, so a threshold of 0.7 accepts it and 0.5 does not. The threshold must stay
    // below 1, because a centred stick is exactly 1 away and would count as a swipe up.
    if (glm::distance(axes, kSwipeUp) <= distMoveToCastOrJumpThreshold)
      EnterSlomo();
    else if (glm::distance(axes, kSwipeDown) <= distMoveToCastOrJumpThreshold)
      StartSwipeJump();
  }
}

// The boost has to be applied here because DoubleSpeed scales forwardSpeed and sidewaysSpeed but
// not forwardSpeedJump.
void PlayerController::StartSwipeJump() {
  const float speed = forwardSpeedJump * (IsSpeedDoubledFromCar ? CarSpeedMultiplier : 1.0f);
  StartRoutine(Jump(jumpApexHeightNormal, speed, false));
}

// Movement comes first in the argument list. EnterSlomo passes (true, false) and ReleaseSlomo
// (false, true), so one stick is on show at a time.
void PlayerController::SetJoysticksHidden(bool movementHidden, bool castHidden) {
  if (FloatingJoystick* cast = JoystickCast.Get()) cast->SetIsHidden(castHidden);
  if (FloatingJoystick* movement = JoystickMovement.Get()) movement->SetIsHidden(movementHidden);
}

// Switches from running to aiming. What is changed here is undone in ReleaseSlomo, so a new effect
// needs its counterpart there, and in ManageEndgameState too if it must not outlast a level that
// ends while aiming.
void PlayerController::EnterSlomo() {
  CurrentPlayerState = PlayerState::Slomo;
  // The time scale is global, so a path that leaves Slomo has to set it back to 1, or the whole
  // game stays slow.
  sr::Time::timeScale = kSlomoTimeScale;
  SetJoysticksHidden(true, false);
  // Only the look snaps forward; rotationState is kept, so the next turn starts from it.
  GetTransform().SetRotation(rotationForward);
  if (spellrun::CastPointer* pointer = CastPointer.Get()) pointer->GetObject().SetActive(true);
  if (spellrun::CameraController* camera = CameraController.Get())
    camera->SetFollow(spellrun::CameraController::FollowMode::PlayerToCast, 0.0f);
  AudioPlayer::TurnSlomoLoop(true);
}

void PlayerController::ReleaseSlomo() {
  SetJoysticksHidden(false, true);
  sr::Time::timeScale = 1.0f;
  // Back to Moving before the spells take effect, so Enchant() code that asks IsRunningOnFoot()
  // gets true.
  CurrentPlayerState = PlayerState::Moving;
  if (spellrun::CastPointer* pointer = CastPointer.Get()) pointer->GetObject().SetActive(false);
  if (spellrun::CameraController* camera = CameraController.Get())
    camera->SetFollow(spellrun::CameraController::FollowMode::CastToPlayer, 0.0f);
  // Has to come before the highlights are cleared, since it takes its targets from the highlighted
  // markers.
  EnchantHighlighted();
  EnchantHighlight::ClearHighlights();
  AudioPlayer::TurnSlomoLoop(false);
}

namespace {

// Calls Enchant() on the component of type K beside the marker, when there is one.
template <class K>
void EnchantKind(const EnchantHighlight& highlight) {
  // A marker with no K beside it is passed over without a message, though its IsEnchanted flag has
  // been set by then.
  if (K* kind = highlight.GetComponent<K>()) kind->Enchant();
}

}  // namespace

void PlayerController::EnchantHighlighted() {
  using Kind = EnchantHighlight::EnchantType;
  // A copy: enchanting may destroy a marker, which takes itself out of the registry. By index,
  // since a marker entering the scene meanwhile (a spawned object's) may grow the copy's room.
  const std::vector<sr::Ref<EnchantHighlight>>& entries = EnchantHighlight::CopyOfHighlighted();
  // The size is read again on each pass, so entries added during the loop are visited too. The
  // marker pointer is fetched afresh from its Ref and not used after Enchant(), which may have
  // destroyed it.
  for (size_t i = 0; i < entries.size(); ++i) {
    EnchantHighlight* highlight = entries[i].Get();
    if (highlight == nullptr) continue;
    const Kind kind = highlight->enchantType;
    // Relies on the enum running from Door to Toilet without gaps. A kind added outside that range
    // is skipped; one added inside it also needs a case below, or it is marked as enchanted with
    // nothing happening.
    if (kind < Kind::Door || kind > Kind::Toilet) continue;  // skipped, and not marked
    // Set before Enchant() runs, so code reached from there already sees the mark. The contact
    // code reads it too: a marked banana or cow ends the run in defeat on touch.
    highlight->IsEnchanted = true;
    switch (kind) {
      case Kind::Door:
        EnchantKind<Door>(*highlight);
        break;
      case Kind::Banana:
        EnchantKind<Banana>(*highlight);
        break;
      case Kind::Atm:
        EnchantKind<Atm>(*highlight);
        break;
      case Kind::Cow:
        EnchantKind<Cow>(*highlight);
        break;
      case Kind::Car:
        EnchantKind<Car>(*highlight);
        break;
      case Kind::Toilet:
        EnchantKind<Toilet>(*highlight);
        break;
    }
  }
  // One sound for the whole batch. It looks at the live registry and not the copy, so it too
  // depends on ReleaseSlomo clearing the highlights afterwards.
  if (!EnchantHighlight::CurrentlyHighlighted().empty()) AudioPlayer::Play(*AudioPlayer::Enchant);
}

// Turns the character smoothly as the snapped axis changes. rotationState runs from -1 (left)
// through 0 (forward) to 1 (right). With rotationSpeedBase 5, going from 0 to 1 runs at 5 per
// second and from -1 to 1 at 10, so both take 0.2 s.
void PlayerController::HorDirectionToRotation(float newDir) {
  const float delta = newDir - horRawOnPreviousFrame;
  if (delta != 0.0f) {
    rotationStateTarget = newDir;
    rotationSpeedCurrentDirection = delta > 0.0f ? 1.0f : -1.0f;
    // Proportional to the jump in the axis, so every turn from a settled facing takes as long.
    rotationSpeedCurrent = delta * rotationSpeedBase;
  }
  if (rotationSpeedCurrent != 0.0f) {
    rotationState += rotationSpeedCurrent * sr::Time::deltaTime;
    // The direction of the turn decides which side counts as past the target. Clamping there stops
    // a long frame from overshooting, and the zero speed ends the turn, so the rotation is not
    // written again until the axis changes.
    if ((rotationSpeedCurrentDirection > 0.0f && rotationState >= rotationStateTarget) ||
        (rotationSpeedCurrentDirection < 0.0f && rotationState <= rotationStateTarget)) {
      rotationState = rotationStateTarget;
      rotationSpeedCurrent = 0.0f;
    }
    // The sign picks the side and the size is the blend weight: -0.25 gives a quarter of the way
    // from forward to left.
    const sr::Quat facing = rotationState >= 0.0f
                                ? sr::LerpRotation(rotationForward, rotationRight, rotationState)
                                : sr::LerpRotation(rotationForward, rotationLeft, -rotationState);
    GetTransform().SetRotation(facing);
  }
  horRawOnPreviousFrame = newDir;
}

// --- Physics: running, steering, walls ------------------------------------------------------

void PlayerController::OnPhysicsStep() {
  sr::RigidBody* body = rb.Get();
  if (!active || body == nullptr) return;
  switch (CurrentPlayerState) {
    case PlayerState::Jump:
      // The body's own gravity is switched on during a jump; this adds the remainder that Jump
      // worked out, and has to be repeated on each step for the arc to come out right.
      body->AddAcceleration(additionalGravity);
      break;
    case PlayerState::Slomo:
      // Steering is off while aiming. The forward speed is unchanged here; the slowdown comes from
      // the time scale alone.
      body->SetVelocity(sr::Vec3(0.0f, 0.0f, forwardSpeed));
      break;
    case PlayerState::Moving: {
      // The velocity is rebuilt from nothing on each step, so sideways motion stops as soon as the
      // stick is centred, and the zero height component keeps the run level.
      sr::Vec3 velocity(0.0f, 0.0f, forwardSpeed);
      const FloatingJoystick* movement = JoystickMovement.Get();
      const float raw = movement != nullptr ? movement->HorizontalRaw() : 0.0f;
      // A wall only stops steering into it; running along it and steering away go on.
      if ((raw > 0.0f && !collidingWithWallRight) || (raw < 0.0f && !collidingWithWallLeft))
        velocity += sr::Vec3(raw * sidewaysSpeed, 0.0f, 0.0f);
      body->SetVelocity(velocity);
      break;
    }
    default:
      break;
  }
}

// Remembers which side is blocked. A left-tagged wall stops steering with a negative axis in
// OnPhysicsStep until OnCollisionEnd clears the flag.
void PlayerController::OnCollisionBegin(sr::Collider& other) {
  if (!active) return;
  if (other.GetObject().CompareTag(WALL_LEFT_TAG))
    collidingWithWallLeft = true;
  else if (other.GetObject().CompareTag(WALL_RIGHT_TAG))
    collidingWithWallRight = true;
}

void PlayerController::OnCollisionEnd(sr::Collider& other) {
  if (!active) return;
  if (other.GetObject().CompareTag(WALL_LEFT_TAG))
    collidingWithWallLeft = false;
  else if (other.GetObject().CompareTag(WALL_RIGHT_TAG))
    collidingWithWallRight = false;
}

// --- Contacts -------------------------------------------------------------------------------

sr::Vec3 PlayerController::PushVelocity() const {
  // Uses the facing being turned to, not the one reached so far. Comparing floats exactly works
  // because the target is copied from an axis snapped to -1, 0 or +1. Normalising keeps diagonals
  // at the same speed: with PushSpeed 10, a push to the right is about (7.07, 0, 7.07).
  sr::Vec3 direction(0.0f, 0.0f, 1.0f);
  if (rotationStateTarget == 1.0f)
    direction = glm::normalize(sr::Vec3(1.0f, 0.0f, 1.0f));
  else if (rotationStateTarget != 0.0f)
    direction = glm::normalize(sr::Vec3(-1.0f, 0.0f, 1.0f));
  return direction * PushSpeed * (IsSpeedDoubledFromCar ? CarSpeedMultiplier : 1.0f);
}

// Returns true when the object was shoved, which tells OnTriggerEnter to stop there. An object
// that is not a door needs an unenchanted marker as well as a pushable item; without a marker it
// is not pushed.
bool PlayerController::Push(sr::Collider& other) {
  const sr::SceneObject& object = other.GetObject();
  ImpulsePushableItem* pushable = object.GetComponent<ImpulsePushableItem>();
  const EnchantHighlight* highlight = object.GetComponent<EnchantHighlight>();
  // Closed doors are knocked away; other objects only while they are not enchanted.
  if (pushable == nullptr || !pushable->IsPushable) return false;
  if (!object.CompareTag(tags::Door) && (highlight == nullptr || highlight->IsEnchanted))
    return false;
  pushable->StartMovement(PushVelocity(), kPushMoveTime);
  const sr::Vec3 midpoint = 0.5f * (object.GetTransform().Position() + GetTransform().Position());
  PlayPooledEffect(GameObjectPool::PUSH_PS_INDEX, midpoint, *AudioPlayer::PushTrigger);
  return true;
}

void PlayerController::OnTriggerEnter(sr::Collider& other) {
  if (!active) return;
  const sr::SceneObject& object = other.GetObject();
  // Money counts in every state and before anything else; it is never pushed.
  if (object.CompareTag(tags::Money)) {
    if (GameFlow* controller = gameController.Find()) controller->MoneyCollected();
    return;
  }
  // A push ends the handling, so what is shoved away can neither hurt the character nor set off a
  // reaction. An enchanted door therefore launches a jump only after Push has turned it down.
  if (Push(other)) return;

  const EnchantHighlight* highlight = object.GetComponent<EnchantHighlight>();
  const bool enchanted = highlight != nullptr && highlight->IsEnchanted;
  if (object.CompareTag(ENEMY_TAG) || object.CompareTag(TRAP_TAG) ||
      object.CompareTag(tags::Katana) || (object.CompareTag(tags::Banana) && enchanted)) {
    ManageEndgameState(false);
  } else if (object.CompareTag(tags::Toilet)) {
    // An enchanted or unpushable toilet is still shoved, without the push effect.
    if (ImpulsePushableItem* pushable = object.GetComponent<ImpulsePushableItem>())
      pushable->StartMovement(PushVelocity(), kPushMoveTime);
    AudioPlayer::PlayRandom(*AudioPlayer::PushTrigger);
  }
  ReactToTagged(other);
}

void PlayerController::ReactToTagged(sr::Collider& other) {
  sr::SceneObject& object = other.GetObject();
  if (object.CompareTag(tags::Door)) {
    const Door* door = object.GetComponent<Door>();
    // A boosted character is not launched by doors, the same rule that CanBeLaunchedByDoor
    // applies.
    if (CurrentPlayerState == PlayerState::Moving && !IsSpeedDoubledFromCar && door != nullptr &&
        door->IsEnchanted)
      StartRoutine(Jump(jumpApexHeightDoor, forwardSpeedDoor, true));
  } else if (object.CompareTag(Car::CAR_TAG)) {
    const spellrun::Car* car = object.GetComponent<spellrun::Car>();
    // Cars can be taken on foot or while aiming but not in the air, and picking one up does not
    // change the player state.
    const bool canTake =
        CurrentPlayerState == PlayerState::Moving || CurrentPlayerState == PlayerState::Slomo;
    if (canTake && car != nullptr && car->IsEnchanted)
      StartRoutine(DoubleSpeed(sr::Ref<sr::SceneObject>(object)));
  } else if (object.CompareTag(tags::Cow)) {
    const EnchantHighlight* highlight = object.GetComponent<EnchantHighlight>();
    if (highlight != nullptr && highlight->IsEnchanted) ManageEndgameState(false);
  } else if (object.CompareTag(tags::Endpoint)) {
    ManageEndgameState(true);
  }
}

// Being inside a door is noted even before play starts, as neither this nor OnTriggerExit tests
// active. CanBeLaunchedByDoor reads the flag.
void PlayerController::OnTriggerStay(sr::Collider& other) {
  if (other.GetObject().CompareTag(tags::Door)) IsInDoorCollider = true;
}

void PlayerController::OnTriggerExit(sr::Collider& other) {
  if (other.GetObject().CompareTag(tags::Door)) IsInDoorCollider = false;
}

// --- End of the level -----------------------------------------------------------------------

void PlayerController::ManageEndgameState(bool win) {
  if (GameFlow* controller = gameController.Find()) controller->Endgame(win);
  // Stops further contacts from reporting a second result. A jump in progress can still land,
  // because Jump sets the floor height itself and does not rely on a collision.
  if (sr::Collider* collider = coll.Get()) collider->SetEnabled(false);
  sr::Animator* animation = animator.Get();
  if (IsSpeedDoubledFromCar && animation != nullptr) animation->speed = 1.0f;
  if (CurrentPlayerState == PlayerState::Jump) {
    // The result is stored and acted on at touchdown, so that the character does not freeze in the
    // air.
    changeStateAfterJumpEndToWin = win;
    changeStateAfterJumpEnd = true;
  } else if (CurrentPlayerState == PlayerState::Slomo) {
    // The slow-motion loop, the cast joystick and the lit markers are left as they are.
    sr::Time::timeScale = 1.0f;
    if (spellrun::CastPointer* pointer = CastPointer.Get()) pointer->GetObject().SetActive(false);
    if (spellrun::CameraController* camera = CameraController.Get())
      camera->SetFollow(spellrun::CameraController::FollowMode::CastToPlayer, 0.0f);
  }
  if (changeStateAfterJumpEnd) return;  // the landing takes the final pose
  if (win)
    Win();
  else
    Lose();
}

void PlayerController::FinalPose(PlayerState state, std::string_view animatorKey,
                                 sr::ParticleSystem* effect) {
  // Stops the body and makes it kinematic, so that forces and contacts no longer move it during
  // the final pose.
  if (sr::RigidBody* body = rb.Get()) {
    body->SetVelocity(sr::Vec3(0.0f));
    body->SetKinematic(true);
  }
  CurrentPlayerState = state;
  SetAnimatorBool(animatorKey, true);
  ActivateAndPlay(effect);
}

void PlayerController::Win() {
  FinalPose(PlayerState::Won, ANIMATOR_WIN_KEY, winPS.Get());
}

void PlayerController::Lose() {
  FinalPose(PlayerState::Lost, ANIMATOR_LOSE_KEY, losePS.Get());
}

void PlayerController::SetAnimatorBool(std::string_view key, bool value) {
  if (sr::Animator* animation = animator.Get()) animation->SetBool(key, value);
}

// --- Timed routines: jumps and car boosts ---------------------------------------------------

bool PlayerController::IsRunningOnFoot() const {
  return CurrentPlayerState == PlayerState::Moving;
}

bool PlayerController::CanBeLaunchedByDoor() const {
  // Tests IsJumping to avoid starting a second jump while one is still in the air.
  return IsInDoorCollider && !IsJumping && !IsSpeedDoubledFromCar;
}

void PlayerController::DoorJump() {
  // Makes no checks of its own; CanBeLaunchedByDoor holds the conditions to test beforehand. The
  // speed is used unscaled because that test rules out a boost.
  StartRoutine(Jump(jumpApexHeightDoor, forwardSpeedDoor, true));
}

// Launches the character, waits out the flight, then lands it. The landing comes from the timer
// and not from touching the ground, so launch speed, extra pull and wait must all use the same
// duration.
sr::Routine PlayerController::Jump(float jumpApexHeight, float horSpeed, bool doorInduced) {
  const std::string_view animationKey =
      jumpConsecutiveLastNormal ? ANIMATOR_JUMP_MIRRORED_KEY : ANIMATOR_JUMP_KEY;
  SetAnimatorBool(animationKey, true);
  CurrentPlayerState = PlayerState::Jump;
  // A boosted jump takes half the time to the same height. With CarSpeedMultiplier 2 the swipe
  // jump is also twice as fast, so it covers the same distance.
  const float duration = fullJumpDuration * (IsSpeedDoubledFromCar ? 0.5f : 1.0f);
  // Launch speed and extra pull together make a parabola of apex h after T/2 and landing after
  // T, whatever the world's gravity: the total downward pull is 8h / T².
  const float launchSpeed = 4.0f * jumpApexHeight / duration;
  // For height 2 and duration 1 the launch speed is 8 and the total pull 16, so about 6.19 is
  // added to a gravity of 9.81. For height 1 the total is 8, less than gravity, and the extra
  // turns upwards by 1.81.
  additionalGravity = sr::Vec3(0.0f, -(2.0f * launchSpeed / duration - GravityMagnitude()), 0.0f);
  if (sr::RigidBody* body = rb.Get()) {
    body->SetConstraints(constraintsJump);
    body->SetVelocity(sr::Vec3(0.0f, launchSpeed, horSpeed));
    body->SetUseGravity(true);
  }
  GetTransform().SetRotation(rotationForward);
  if (spellrun::CameraController* camera = CameraController.Get())
    camera->SetFollow(spellrun::CameraController::FollowMode::JumpToPlayer, duration);
  AudioPlayer::Play(doorInduced ? *AudioPlayer::JumpBig : *AudioPlayer::Jump);
  IsJumping = true;

  // Waits in game time, the clock that a change of time scale also slows, so the flight and the
  // timer stay together.
  co_await sr::WaitSeconds{duration};

  IsJumping = false;
  // Works out the key again from the flag, which must not flip until after this line, or the wrong
  // animation would be cleared. The flip then makes the next jump use the mirrored counterpart.
  SetAnimatorBool(jumpConsecutiveLastNormal ? ANIMATOR_JUMP_MIRRORED_KEY : ANIMATOR_JUMP_KEY,
                  false);
  jumpConsecutiveLastNormal = !jumpConsecutiveLastNormal;
  // Discrete steps never land exactly: put the character back on the floor.
  const sr::Vec3 position = GetTransform().Position();
  GetTransform().SetPosition(sr::Vec3(position.x, floorHeight, position.z));
  if (sr::RigidBody* body = rb.Get()) {
    body->SetConstraints(constraintsNormal);
    body->SetUseGravity(false);
  }
  // If the level ended during the flight, ManageEndgameState left the result here, and the pose
  // takes the place of running on.
  if (!changeStateAfterJumpEnd)
    CurrentPlayerState = PlayerState::Moving;
  else if (changeStateAfterJumpEndToWin)
    Win();
  else
    Lose();
}

// Boosts may overlap, and each multiplies the speeds again. With multiplier 2 and two cars, a
// speed of 5 goes to 10, then 20, then back to 10 and 5. The count keeps IsSpeedDoubledFromCar set
// until the last boost has worn off.
sr::Routine PlayerController::DoubleSpeed(sr::Ref<sr::SceneObject> car) {
  IsSpeedDoubledFromCar = true;
  ++carActiveAmount;
  forwardSpeed *= CarSpeedMultiplier;
  sidewaysSpeed *= CarSpeedMultiplier;
  if (sr::Animator* animation = animator.Get()) animation->speed *= kCarAnimationFactor;
  if (spellrun::CameraController* camera = CameraController.Get())
    camera->PlayerSpeedChanged(CarSpeedMultiplier);
  if (sr::SceneObject* carObject = car.Get()) {
    if (ImpulsePushableItem* pushable = carObject->GetComponent<ImpulsePushableItem>()) {
      // Ends a slide that may still be running and rules out a new push; otherwise the car could
      // be moved while it is held in the hand.
      pushable->IsPushable = false;
      pushable->StopMovement();
    }
    const spellrun::Car* carBehaviour = carObject->GetComponent<spellrun::Car>();
    if (sr::ParticleSystem* shrink =
            carBehaviour != nullptr ? carBehaviour->shrinkPS.Get() : nullptr) {
      // Detached so that the effect stays where the car was while the car flies to the hand.
      shrink->GetTransform().SetParent(nullptr, true);
      shrink->GetObject().SetActive(true);
      shrink->Play();
    }
    sr::Transform& carTransform = carObject->GetTransform();
    carTransform.SetLocalScale(carScale);
    if (sr::Transform* hand = handForCar.Get()) carTransform.SetParent(hand, true);
    // Set after the parenting, so that offset and rotation are measured from the hand. With no
    // hand they are relative to whatever parent the car already had.
    carTransform.SetLocalPosition(carOffset);
    carTransform.SetLocalRotation(carRotation);
    if (sr::Collider* carCollider = carObject->GetComponent<sr::Collider>())
      carCollider->SetEnabled(false);
  }
  AudioPlayer::Play(*AudioPlayer::CarCollect);

  // This is game time, so slow motion stretches the boost: at a scale of 0.25 throughout, 2 s
  // would last 8 s of real time.
  co_await sr::WaitSeconds{kCarBoostSeconds};

  AudioPlayer::Play(*AudioPlayer::CarWearOff);
  --carActiveAmount;
  if (carActiveAmount == 0) IsSpeedDoubledFromCar = false;
  // Undoes the multiplication made at the start, which works only if CarSpeedMultiplier has kept
  // its value during the wait.
  forwardSpeed /= CarSpeedMultiplier;
  sidewaysSpeed /= CarSpeedMultiplier;
  if (sr::Animator* animation = animator.Get()) animation->speed /= kCarAnimationFactor;
  if (spellrun::CameraController* camera = CameraController.Get())
    camera->PlayerSpeedChanged(1.0f / CarSpeedMultiplier);
  // The car is looked up again because it may have been destroyed during the wait. Destroying it
  // here also frees its place in the hand, where room is reserved for kCarsInHand cars.
  if (sr::SceneObject* carObject = car.Get()) carObject->GetScene().Destroy(*carObject);
}

}  // namespace spellrun
