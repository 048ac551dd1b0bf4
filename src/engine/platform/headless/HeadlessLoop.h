#pragma once

#include <cstdint>

namespace sr {

class Runtime;

/// The headless platform: no window, no devices; frames advance by a fixed real step so that
/// every run is repeatable to the bit. Input comes from what tests push into the run's
/// InputSystem, or from a replay's feed.
class HeadlessLoop {
 public:
  static constexpr double kFrameStep = 1.0 / 60.0;  ///< real seconds per frame

  /// Runs `frames` frames of `step` real seconds each, then quits the app.
  static void Run(Runtime& runtime, int64_t frames, double step = kFrameStep);
};

}  // namespace sr
