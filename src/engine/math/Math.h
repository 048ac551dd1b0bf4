#pragma once

// The engine's maths: GLM types plus the conventions every system agrees on.
//
// World axes: +x right, +y up, +z forward, as seen by an unrotated camera. That is a left-handed
// frame, so views and projections go through the *LH helpers below; GLM's default right-handed
// ones would mirror the picture. Rotations are unit quaternions; Euler angles are in degrees.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace sr {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;  ///< Unit quaternion; glm::quat(w, x, y, z) when built by hand.
using Mat4 = glm::mat4;  ///< Column-major, column vectors: M * v.

/// Linear RGBA colour with components nominally in [0, 1].
struct Color {
  float r = 1;  ///< red,   default 1 (white)
  float g = 1;  ///< green, default 1
  float b = 1;  ///< blue,  default 1
  float a = 1;  ///< alpha, default 1 (opaque)

  /// Component-wise exact equality.
  friend bool operator==(const Color&, const Color&) = default;
};

/// Component-wise blend from a (t = 0) to b (t = 1); t is clamped to [0, 1].
Color Lerp(Color a, Color b, float t);

inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};  ///< +z, where an unrotated object faces
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};    ///< +x
inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};       ///< +y

/// t clamped to [0, 1].
float Clamp01(float t);

// --- Rotations ------------------------------------------------------------------------------

/// Rotation from Euler angles in degrees (x pitch, y yaw, z roll) applied about z, then x, then y:
/// the same rotation as glm::eulerAngleYXZ(yaw, pitch, roll). The quaternion is the product of the
/// three half-angle quaternions, so its sign is fixed by the angles: yaw 270 and yaw -90 give
/// opposite quaternions, which matters to LerpRotation.
Quat EulerDegrees(Vec3 degrees);

/// Euler angles in degrees, each in [0, 360), such that EulerDegrees() of them is the same
/// rotation. Pitch comes back in [0, 90] or [270, 360). At pitch ±90 yaw and roll are one degree of
/// freedom; roll is then reported as 0.
Vec3 ToEulerDegrees(Quat rotation);

/// Component-wise blend of the four quaternion components, then normalised; t clamped to [0, 1].
/// No sign flip: a and b on opposite hemispheres turn the long way round. When the blend cancels
/// out (a = -b at t = 0.5, which are the same rotation) the result is a.
Quat LerpRotation(Quat a, Quat b, float t);

/// Constant-speed interpolation along the shorter arc; t clamped to [0, 1].
Quat SlerpRotation(Quat a, Quat b, float t);

/// Rotation of `degrees` about `axis` (need not be unit length); identity for a zero axis.
Quat AngleAxisDegrees(float degrees, Vec3 axis);

/// Angle in degrees, in [0, 180], of the rotation that takes a to b (q and -q count as equal).
float AngleDegrees(Quat a, Quat b);

/// Rotation whose +z points along forward and whose +y is as close to up as possible, with w >= 0.
/// Identity for a zero forward. When forward is parallel to up (or up is zero) there is no best
/// roll; the result is then the smallest turn from +z onto forward, so looking straight up tips
/// the object's top backwards and looking straight down tips it forwards, like a nodding head.
Quat LookRotation(Vec3 forward, Vec3 up = kUp);

// --- Motion ---------------------------------------------------------------------------------

/// current moved straight towards target by at most maxDelta, landing exactly on target when it is
/// nearer than that. A negative maxDelta moves away from target by -maxDelta (when current equals
/// target there is no direction to move away in, so target is returned).
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);

/// Scalar MoveTowards with the same rules.
float MoveTowards(float current, float target, float maxDelta);

/// One critically damped smoothing step from current towards target over deltaTime seconds.
/// smoothTime (seconds, floored at 0.0001) is roughly the time to reach the target; velocity
/// (units per second) carries the motion from one call to the next and is updated. A step that
/// would pass the target lands on it and zeroes the velocity. No speed limit.
Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime);

// --- Camera ---------------------------------------------------------------------------------

/// Left-handed view matrix: the camera at eye looks towards centre, +x of the view is its right.
Mat4 LookAtLH(Vec3 eye, Vec3 centre, Vec3 up = kUp);

/// Left-handed perspective projection with OpenGL's clip depth range -1 (near) .. 1 (far).
/// fovYDegrees is the full vertical field of view; aspect is width / height.
Mat4 PerspectiveLH(float fovYDegrees, float aspect, float nearPlane, float farPlane);

/// Where a world point lands on the view for a perspective viewProj (projection * view): x and y
/// in [0, 1] across the view, (0, 0) bottom-left; z the distance in front of the camera along its
/// view direction (negative behind it, where x and y come out mirrored). A point in the camera's
/// own plane has no position on the view and yields (0.5, 0.5, 0).
Vec3 WorldToViewport(const Mat4& viewProj, Vec3 world);

}  // namespace sr
