/*
 * Ticks a runtime back to back, without waiting on a clock.
 */
#include "engine/platform/headless/HeadlessLoop.h"

#include "engine/platform/Runtime.h"
#include "engine/platform/StartupTimer.h"

namespace sr {

void HeadlessLoop::Run(Runtime& runtime, int64_t frames, double step) {
  for (int64_t i = 0; i < frames; ++i) {
    runtime.Tick(step);
    if (i == 0) StartupTimer::FirstFrame();
  }
  // Also reached when `frames` is zero or negative.
  runtime.Quit();
}

}  // namespace sr
