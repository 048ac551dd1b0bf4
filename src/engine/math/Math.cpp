#include "engine/math/Math.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

namespace sr {
namespace {

// Below this cosine of the pitch, yaw and roll can no longer be told apart in single precision.
constexpr double kGimbalCosine = 1e-4;

// A cross product shorter than this (relative to its inputs) means the vectors are parallel.
constexpr float kParallelSine = 1e-6f;

double WrapDegrees(double degrees) {
  double wrapped = std::fmod(degrees, 360.0);
  if (wrapped < 0.0) wrapped += 360.0;
  // A tiny negative angle wraps to 360 - epsilon, which may round up to 360 in float.
  if (static_cast<float>(wrapped) >= 360.0f) wrapped = 0.0;
  return wrapped;
}

}  // namespace

Color Lerp(Color a, Color b, float t) {
  t = Clamp01(t);
  return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
               a.a + (b.a - a.a) * t};
}

float Clamp01(float t) {
  if (t < 0.0f) return 0.0f;
  if (t > 1.0f) return 1.0f;
  return t;
}

Quat EulerDegrees(Vec3 degrees) {
  const Vec3 radians = glm::radians(degrees);
  return glm::angleAxis(radians.y, kUp) * glm::angleAxis(radians.x, kRight) *
         glm::angleAxis(radians.z, kForward);
}

Vec3 ToEulerDegrees(Quat rotation) {
  // Work in double: near pitch ±90 the yaw and roll come from small differences of products.
  const double x = rotation.x, y = rotation.y, z = rotation.z, w = rotation.w;
  const double n = x * x + y * y + z * z + w * w;
  if (n == 0.0) return Vec3(0.0f);
  const double s = 2.0 / n;  // tolerate quaternions that drifted from unit length
  // Elements of R = Ry(yaw) * Rx(pitch) * Rz(roll), written m<row><column>.
  const double m00 = 1.0 - s * (y * y + z * z), m02 = s * (x * z + w * y);
  const double m10 = s * (x * y + w * z), m11 = 1.0 - s * (x * x + z * z);
  const double m12 = s * (y * z - w * x);
  const double m20 = s * (x * z - w * y), m22 = 1.0 - s * (x * x + y * y);

  const double cosPitch = std::sqrt(m10 * m10 + m11 * m11);
  const double pitch = std::atan2(-m12, cosPitch);
  double yaw = 0.0;
  double roll = 0.0;
  if (cosPitch > kGimbalCosine) {
    yaw = std::atan2(m02, m22);
    roll = std::atan2(m10, m11);
  } else {
    // With the pitch at ±90 only yaw ∓ roll is defined; put it all in yaw.
    yaw = std::atan2(-m20, m00);
  }
  constexpr double kToDegrees = 180.0 / 3.14159265358979323846;
  return Vec3(static_cast<float>(WrapDegrees(pitch * kToDegrees)),
              static_cast<float>(WrapDegrees(yaw * kToDegrees)),
              static_cast<float>(WrapDegrees(roll * kToDegrees)));
}

Quat LerpRotation(Quat a, Quat b, float t) {
  t = Clamp01(t);
  const Quat blend(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                   a.z + (b.z - a.z) * t);
  const float length = glm::length(blend);
  if (length < 1e-6f) return a;
  return blend / length;
}

Quat SlerpRotation(Quat a, Quat b, float t) {
  return glm::slerp(a, b, Clamp01(t));
}

Quat AngleAxisDegrees(float degrees, Vec3 axis) {
  const float length = glm::length(axis);
  if (length == 0.0f) return Quat(1.0f, 0.0f, 0.0f, 0.0f);
  return glm::angleAxis(glm::radians(degrees), axis / length);
}

float AngleDegrees(Quat a, Quat b) {
  // atan2 of the half-angle sine and cosine stays accurate near 0, where acos(dot) does not.
  const Quat delta = glm::inverse(a) * b;
  const float halfSine = glm::length(Vec3(delta.x, delta.y, delta.z));
  return glm::degrees(2.0f * std::atan2(halfSine, std::fabs(delta.w)));
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  const float forwardLength = glm::length(forward);
  if (forwardLength == 0.0f) return Quat(1.0f, 0.0f, 0.0f, 0.0f);
  const Vec3 z = forward / forwardLength;
  const Vec3 side = glm::cross(up, z);
  const float sideLength = glm::length(side);
  Quat result;
  if (sideLength <= kParallelSine * glm::length(up) || sideLength == 0.0f) {
    result = glm::rotation(kForward, z);
  } else {
    const Vec3 x = side / sideLength;
    const Vec3 y = glm::cross(z, x);
    result = glm::quat_cast(glm::mat3(x, y, z));
  }
  result = glm::normalize(result);
  return result.w < 0.0f ? -result : result;
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
  const Vec3 toTarget = target - current;
  const float distance = glm::length(toTarget);
  if (distance == 0.0f || distance <= maxDelta) return target;
  return current + toTarget * (maxDelta / distance);
}

float MoveTowards(float current, float target, float maxDelta) {
  const float toTarget = target - current;
  if (toTarget == 0.0f || std::fabs(toTarget) <= maxDelta) return target;
  return current + (toTarget > 0.0f ? maxDelta : -maxDelta);
}

Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime) {
  const float s = smoothTime > 0.0001f ? smoothTime : 0.0001f;
  const float omega = 2.0f / s;
  const float x = omega * deltaTime;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const Vec3 d = current - target;
  const Vec3 k = (velocity + omega * d) * deltaTime;
  velocity = (velocity - omega * k) * e;
  Vec3 result = target + (d + k) * e;
  if (glm::dot(target - current, result - target) > 0.0f) {
    result = target;
    velocity = Vec3(0.0f);
  }
  return result;
}

Mat4 LookAtLH(Vec3 eye, Vec3 centre, Vec3 up) {
  return glm::lookAtLH(eye, centre, up);
}

Mat4 PerspectiveLH(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
  return glm::perspectiveLH_NO(glm::radians(fovYDegrees), aspect, nearPlane, farPlane);
}

Vec3 WorldToViewport(const Mat4& viewProj, Vec3 world) {
  const Vec4 clip = viewProj * Vec4(world, 1.0f);
  // A left-handed perspective copies view-space depth into w.
  if (std::fabs(clip.w) < 1e-7f) return Vec3(0.5f, 0.5f, 0.0f);
  return Vec3(clip.x / clip.w * 0.5f + 0.5f, clip.y / clip.w * 0.5f + 0.5f, clip.w);
}

}  // namespace sr
