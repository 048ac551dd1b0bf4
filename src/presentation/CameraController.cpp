#include "presentation/CameraController.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"

namespace spellrun {

void CameraController::Describe(sr::TypeBuilder<CameraController>& type) {
  type.Field("offsetNormal", &CameraController::offsetNormal)
      .Field("offsetCast", &CameraController::offsetCast)
      .Field("rotationNormal", &CameraController::rotationNormal)
      .Field("rotationCast", &CameraController::rotationCast)
      .Field("PlayerController", &CameraController::PlayerController)
      .Field("CastPointer", &CameraController::CastPointer)
      .Field("baseSmoothDampCastToPlayer", &CameraController::baseSmoothDampCastToPlayer)
      .Field("baseSmoothDampJumpToPlayer", &CameraController::baseSmoothDampJumpToPlayer)
      .Field("smoothToRigidMotionDistanceThreshold",
             &CameraController::smoothToRigidMotionDistanceThreshold)
      .Field("slowToFastDampDistanceThreshold", &CameraController::slowToFastDampDistanceThreshold)
      .Field("smoothAcceleratorRate", &CameraController::smoothAcceleratorRate)
      .Field("targetAdditionalHeightFromPlayerHeight",
             &CameraController::targetAdditionalHeightFromPlayerHeight)
      .Field("targetAdditionalHeightFromDistance",
             &CameraController::targetAdditionalHeightFromDistance)
      .Field("moveTowardsAdditionalSpeedFromDistance",
             &CameraController::moveTowardsAdditionalSpeedFromDistance)
      .Field("Active", &CameraController::Active);
}

void CameraController::SetupCamera(Runner* _playerController, sr::Behaviour* _castPointer,
                                   bool active) {
  PlayerController = _playerController;
  CastPointer = _castPointer;
  if (_playerController != nullptr) moveTowardsMinSpeed = 2.0f * _playerController->RunSpeed();
  Active = active;
}

void CameraController::SetFollow(FollowMode _followMode, float smoothOnlyTime) {
  followMode = _followMode;
  isTransitioning = _followMode != FollowMode::PlayerToCast;
  smoothAcceleratorTimer = 1.0f;
  smoothOnlyTimer = smoothOnlyTime;
  isDampInFastRange = smoothOnlyTime <= 0.0f;
}

void CameraController::PlayerSpeedChanged(float rate) {
  baseSmoothDampJumpToPlayer /= rate;
  moveTowardsMinSpeed *= rate;
}

void CameraController::OnStart() {
  GetTransform().SetRotation(rotationNormal);
  followMode = FollowMode::CastToPlayer;
}

sr::Transform* CameraController::Followed() const {
  if (followMode == FollowMode::PlayerToCast) {
    const sr::Behaviour* pointer = CastPointer.Get();
    return pointer != nullptr ? &pointer->GetTransform() : nullptr;
  }
  const Runner* player = PlayerController.Get();
  return player != nullptr ? &player->GetTransform() : nullptr;
}

void CameraController::OnLateFrame() {
  if (!Active) return;
  const sr::Transform* followed = Followed();
  // Nothing to follow (the level is being rebuilt, or the scene lacks a pointer): stay put.
  if (followed == nullptr) return;
  float baseSmoothTime = baseSmoothDampJumpToPlayer;
  if (followMode == FollowMode::PlayerToCast) baseSmoothTime = baseSmoothDampPlayerToCast;
  if (followMode == FollowMode::CastToPlayer) baseSmoothTime = baseSmoothDampCastToPlayer;

  targetPosition = followed->Position();
  if (!isTransitioning) {
    targetPosition = followed->Position() + offsetNormal;
    GetTransform().SetPosition(targetPosition);
    return;
  }
  Transition(*followed, baseSmoothTime);
}

void CameraController::Transition(const sr::Transform& followed, float baseSmoothTime) {
  // The character's height is used even while the pointer is followed: a camera that rises
  // with a jump keeps the landing spot in view.
  const Runner* player = PlayerController.Get();
  const float playerHeight = player != nullptr ? player->GetTransform().Position().y : 0.0f;
  const float heightScale = 1.0f + playerHeight * targetAdditionalHeightFromPlayerHeight;
  targetPosition = followed.Position() + heightScale * offsetNormal;

  // The transition's timers count real time, so slow motion does not drag the camera out.
  const float realDelta = sr::Time::unscaledDeltaTime;
  smoothAcceleratorTimer += realDelta;
  smoothOnlyTimer -= realDelta;

  sr::Transform& self = GetTransform();
  if (!isDampInFastRange) {
    const float smoothTime = baseSmoothTime / (smoothAcceleratorTimer * smoothAcceleratorRate);
    self.SetPosition(
        sr::SmoothDamp(self.Position(), targetPosition, vel, smoothTime, sr::Time::deltaTime));
    if (smoothOnlyTimer <= 0.0f) isDampInFastRange = true;
    return;
  }

  distance = glm::distance(self.Position(), targetPosition);
  if (distance <= smoothToRigidMotionDistanceThreshold) {
    isTransitioning = false;
    return;
  }
  // Raised by the distance along the ground, not the straight-line one: raised by the latter,
  // the target sits exactly where a camera that distance above it hovers, and the catch-up
  // would never come within the threshold of a running character.
  const sr::Vec3 gap = targetPosition - self.Position();
  const float groundDistance = glm::length(sr::Vec2(gap.x, gap.z));
  targetPosition += sr::kUp * groundDistance * targetAdditionalHeightFromDistance;
  const float speed =
      moveTowardsMinSpeed * (1.0f + distance * moveTowardsAdditionalSpeedFromDistance);
  const float step = speed * realDelta;
  // A character running faster than the threshold per frame is never within it when measured
  // (it has moved on since the last frame), so reaching the target also ends the catch-up.
  if (glm::distance(self.Position(), targetPosition) <= step) isTransitioning = false;
  self.SetPosition(sr::MoveTowards(self.Position(), targetPosition, step));
}

}  // namespace spellrun
