#pragma once

#include <cstdint>

namespace sr {

/// The frame clock as game code reads it. The scene writes the frame values at the start of each
/// frame; game code may set `timeScale`, `targetFrameRate` and `vSyncCount`. Game time is kept in
/// double seconds so that waits summed over many frames come out exact in whole frames.
struct Time {
  static inline float deltaTime =
      0.0f;  ///< this frame's game time, s (the fixed step inside physics steps)
  static inline float unscaledDeltaTime = 0.0f;  ///< this frame's real time, s
  static inline float timeScale = 1.0f;          ///< game time per real time; 0 stops game time
  static inline double time = 0.0;               ///< game time since the app run started, s
  static inline double unscaledTime = 0.0;       ///< real time since the app run started, s
  static inline int64_t frameCount = 0;          ///< frames started in this app run; the first is 1
  static inline float fixedDeltaTime = 0.02f;    ///< game time per physics step, s
  static inline float maximumDeltaTime =
      1.0f / 3.0f;  ///< cap on one frame's real time before scaling, s
  static inline int targetFrameRate =
      -1;  ///< frames per second the platform aims for; -1 = platform default
  static inline int vSyncCount = 1;  ///< display refreshes per frame; 0 = no vertical sync

  /// Waits and step accumulation treat times this close as equal, so float rounding of a
  /// frame's delta never costs a whole frame.
  static constexpr double kEpsilon = 1e-6;

  /// Puts every value back to its start-of-run default.
  static void Reset();
};

}  // namespace sr
