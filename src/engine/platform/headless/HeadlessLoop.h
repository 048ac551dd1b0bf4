#pragma once

#include <cstdint>

namespace sr {

class Runtime;

/// The headless platform: no window, no devices; frames advance by a fixed real step so that
/// every run is repeatable to the bit.
class HeadlessLoop {
 public:
  static constexpr double kFrameStep = 1.0 / 60.0;  ///< real seconds per frame

  /// Runs `frames` frames, then quits the app.
  static void Run(Runtime& runtime, int64_t frames);
};

}  // namespace sr
