/*
 * Computes the built-in motions, each a function from a normalised time to joint turns and a hips
 * lift, with no state kept between calls. FindPose looks a motion up by name in one table, and the
 * caller wraps or clamps the time by the entry's loop flag before sampling. Joints that a motion
 * does not set stay at zero, which is their rest pose.
 */
#include "engine/anim/RigPose.h"

#include <cmath>

namespace sr {
namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kPi = 3.14159265359f;

// With a limb hanging along -y, a negative x turn swings it forwards (+z) and a z turn raises it
// sideways: negative for the left arm, positive for the right.
Vec3& At(RigPose& pose, RigJoint joint) {
  return pose.degrees[static_cast<size_t>(joint)];
}

// Flat at both ends: 0.25 gives 0.15625 and 0.5 gives 0.5. The callers keep t within 0 to 1,
// outside which the curve turns back.
float EaseInOut(float t) {
  return t * t * (3.0f - 2.0f * t);
}

RigPose Stride(float t, float arms, float legs, float lean, float bob) {
  RigPose pose;
  const float s = std::sin(kTwoPi * t);
  // The arm and leg of one side swing opposite ways: at t = 0.25 a run has the left arm at 50,
  // backwards, and the left leg at -45, forwards.
  At(pose, RigJoint::ArmL).x = arms * s;
  At(pose, RigJoint::ArmR).x = -arms * s;
  At(pose, RigJoint::LegL).x = -legs * s;
  At(pose, RigJoint::LegR).x = legs * s;
  At(pose, RigJoint::Spine).x = lean;
  At(pose, RigJoint::Head).x = -0.5f * lean;
  // Two steps per cycle: the hips rise twice.
  pose.hipsLift = bob * 0.5f * (1.0f - std::cos(2.0f * kTwoPi * t));
  return pose;
}

RigPose Idle(float t) {
  RigPose pose;
  const float s = std::sin(kTwoPi * t);
  At(pose, RigJoint::Spine).x = 2.0f * s;
  At(pose, RigJoint::ArmL).z = -4.0f - 2.0f * s;
  At(pose, RigJoint::ArmR).z = 4.0f + 2.0f * s;
  return pose;
}

RigPose Run(float t) {
  return Stride(t, 50.0f, 45.0f, 10.0f, 0.06f);
}

RigPose Walk(float t) {
  return Stride(t, 25.0f, 30.0f, 0.0f, 0.03f);
}

// A jump tucks both legs, the leading one more, and throws the arms up; the tuck peaks mid-air.
RigPose JumpSide(float t, float side) {
  RigPose pose;
  // k is 0 at both ends and 1 at t = 0.5, so a jump starts and lands at rest. At the peak with
  // side 1, the left leg is at -80 and the right at -45.
  const float k = std::sin(kPi * t);
  const bool leftLeads = side > 0.0f;
  At(pose, RigJoint::LegL).x = -(leftLeads ? 80.0f : 45.0f) * k;
  At(pose, RigJoint::LegR).x = -(leftLeads ? 45.0f : 80.0f) * k;
  At(pose, RigJoint::ArmL).z = -(leftLeads ? 70.0f : 110.0f) * k;
  At(pose, RigJoint::ArmR).z = (leftLeads ? 110.0f : 70.0f) * k;
  At(pose, RigJoint::Spine).x = 15.0f * k;
  At(pose, RigJoint::Spine).z = 6.0f * side * k;
  pose.hipsLift = 0.1f * k;
  return pose;
}

RigPose Jump(float t) {
  return JumpSide(t, 1.0f);
}

RigPose JumpMirrored(float t) {
  return JumpSide(t, -1.0f);
}

RigPose Win(float t) {
  RigPose pose;
  const float s = std::sin(kTwoPi * t);
  // Both arms add the same sway, so they tilt to one side together: -138 and 162 at t = 0.25.
  At(pose, RigJoint::ArmL).z = -150.0f + 12.0f * s;
  At(pose, RigJoint::ArmR).z = 150.0f + 12.0f * s;
  At(pose, RigJoint::Head).x = -10.0f;
  pose.hipsLift = 0.12f * std::fabs(s);
  return pose;
}

RigPose Lose(float t) {
  RigPose pose;
  const float k = EaseInOut(t);
  At(pose, RigJoint::Spine).x = 35.0f * k;
  At(pose, RigJoint::Head).x = 30.0f * k;
  At(pose, RigJoint::ArmL).x = -15.0f * k;
  At(pose, RigJoint::ArmR).x = -15.0f * k;
  At(pose, RigJoint::LegL).x = -10.0f * k;
  At(pose, RigJoint::LegR).x = -10.0f * k;
  pose.hipsLift = -0.2f * k;
  return pose;
}

// Pushed: thrown back, arms flung forwards; it settles within the first third of the clip.
RigPose Pushed(float t) {
  RigPose pose;
  const float k = EaseInOut(std::fmin(1.0f, 3.0f * t));
  At(pose, RigJoint::Spine).x = -30.0f * k;
  At(pose, RigJoint::Head).x = -15.0f * k;
  At(pose, RigJoint::ArmL).x = -70.0f * k;
  At(pose, RigJoint::ArmR).x = -70.0f * k;
  At(pose, RigJoint::LegL).x = -20.0f * k;
  return pose;
}

RigPose Wait(float t) {
  RigPose pose;
  const float s = std::sin(kTwoPi * t);
  At(pose, RigJoint::Spine).x = 1.5f * s;
  At(pose, RigJoint::Head).y = 12.0f * s;
  return pose;
}

RigPose Spin(float t) {
  RigPose pose;
  // A full turn at t = 1 looks the same as none at t = 0, so the loop shows no seam.
  At(pose, RigJoint::Rotor).y = 360.0f * t;
  return pose;
}

// A motion marked as looping must end in the pose it starts from, or it would jump at each repeat.
// Lose and pushed end away from rest and hold that pose.
constexpr PoseLibraryEntry kPoses[] = {
    {"idle", true, Idle},  {"run", true, Run},
    {"jump", false, Jump}, {"jumpMirrored", false, JumpMirrored},
    {"win", true, Win},    {"lose", false, Lose},
    {"walk", true, Walk},  {"pushed", false, Pushed},
    {"wait", true, Wait},  {"spin", true, Spin},
};

}  // namespace

std::string_view RigJointName(RigJoint joint) {
  // The order must match RigJoint, whose value is the index here.
  static constexpr std::string_view kNames[kRigJointCount] = {"Hips", "Spine", "Head", "ArmL",
                                                              "ArmR", "LegL",  "LegR", "Rotor"};
  const auto index = static_cast<size_t>(joint);
  return index < kRigJointCount ? kNames[index] : std::string_view();
}

RigPose RigPose::Blend(const RigPose& a, const RigPose& b, float w) {
  RigPose out;
  // Angles blend as plain numbers, not along the shortest arc: a rotor at 270 blending to 0 passes
  // 135 at w = 0.5.
  for (size_t i = 0; i < kRigJointCount; ++i)
    out.degrees[i] = a.degrees[i] + (b.degrees[i] - a.degrees[i]) * w;
  out.hipsLift = a.hipsLift + (b.hipsLift - a.hipsLift) * w;
  return out;
}

const PoseLibraryEntry* FindPose(std::string_view state) {
  // The result points into a constant table, so callers may keep it and never free it.
  for (const PoseLibraryEntry& entry : kPoses) {
    if (entry.name == state) return &entry;
  }
  return nullptr;
}

}  // namespace sr
