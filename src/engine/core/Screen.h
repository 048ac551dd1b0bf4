#pragma once

namespace sr {

/// The size of the view the game draws into, in pixels. The platform writes it when the window
/// opens or resizes; headless runs keep the portrait phone default.
struct Screen {
  static inline int width = 1080;    ///< pixels
  static inline int height = 1920;   ///< pixels
  static inline float dpi = 160.0f;  ///< dots per inch, for gesture thresholds

  /// Back to the headless default.
  static void Reset() {
    width = 1080;
    height = 1920;
    dpi = 160.0f;
  }
};

}  // namespace sr
