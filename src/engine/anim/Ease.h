#pragma once

namespace sr {

/// The shape of a tween's progress over its duration.
enum class Ease {
  Linear,          ///< constant speed (the default)
  QuadraticInOut,  ///< speeds up through the first half, slows down through the second
  BackOut,         ///< overshoots the target a little, then settles back onto it
  BounceOut,       ///< reaches the target early and bounces on it, smaller each time
};

/// Eased progress for linear progress `t` (clamped to [0, 1]): 0 at 0 and 1 at 1 for every curve;
/// BackOut rises above 1 on the way.
float EaseValue(Ease ease, float t);

}  // namespace sr
