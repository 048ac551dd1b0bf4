/*
 * Restores the shared clock to the same values as the initializers in Time.h.
 */
#include "engine/core/Time.h"

namespace sr {

void Time::Reset() {
  deltaTime = 0.0f;
  unscaledDeltaTime = 0.0f;
  timeScale = 1.0f;
  time = 0.0;
  unscaledTime = 0.0;
  frameCount = 0;
  fixedDeltaTime = 0.02f;
  maximumDeltaTime = 1.0f / 3.0f;
  targetFrameRate = -1;
  vSyncCount = 1;
}

}  // namespace sr
