#pragma once

#include <string_view>

namespace sr {

/// Times the app's start, phase by phase, up to its first frame. Each mark is logged at debug
/// level (`--log-level debug`), so a benchmark that starts the game can read where the
/// start-up's time goes; at any other level a mark costs one comparison.
class StartupTimer {
 public:
  /// Starts the clock (the app's entry) and forgets an earlier start's first frame.
  static void Begin();
  /// Logs that `phase` ended: milliseconds since Begin, and since the previous mark.
  static void Mark(std::string_view phase);
  /// Logs the first frame done, once per Begin, with the steady clock's reading in seconds
  /// (CLOCK_MONOTONIC on Linux), so that the program which started this one can time the whole
  /// start, the loading of the executable included.
  static void FirstFrame();
  /// True until FirstFrame has been logged since the last Begin.
  static bool Waiting();
};

}  // namespace sr
