#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "engine/math/Math.h"

namespace sr {

/// The joints a primitive rig may have, found by these child names. A rig may lack any of them.
enum class RigJoint : uint8_t { Hips, Spine, Head, ArmL, ArmR, LegL, LegR, Rotor, Count };

inline constexpr size_t kRigJointCount = static_cast<size_t>(RigJoint::Count);

/// The child name that stands for a joint ("Hips", "Spine", "Head", "ArmL", "ArmR", "LegL",
/// "LegR", "Rotor").
std::string_view RigJointName(RigJoint joint);

/// A pose as offsets from the rig's rest pose: a turn per joint, applied after the joint's rest
/// rotation, and a lift of the hips along the parent's y.
struct RigPose {
  std::array<Vec3, kRigJointCount> degrees{};  ///< Euler offsets per joint, degrees (z, x, y)
  float hipsLift = 0.0f;                       ///< hips raised above rest, local units

  /// Component-wise blend from a (w = 0) to b (w = 1).
  static RigPose Blend(const RigPose& a, const RigPose& b, float w);
};

/// A built-in procedural motion: its pose at a normalised time, and whether it repeats.
struct PoseLibraryEntry {
  std::string_view name;  ///< state name that selects it, e.g. "run"
  bool loops = false;     ///< repeats every clip length; otherwise holds its last pose
  RigPose (*sample)(float t) =
      nullptr;  ///< pose at normalised time t (wrapped or clamped to [0, 1])
};

/// The built-in motion named `state`, or nullptr. Known: idle, run, jump, jumpMirrored, win,
/// lose (characters); walk, pushed, wait (enemies); spin (a "Rotor" joint turning about y).
const PoseLibraryEntry* FindPose(std::string_view state);

}  // namespace sr
