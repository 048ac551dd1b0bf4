#include "engine/platform/headless/HeadlessLoop.h"

#include "engine/platform/Runtime.h"

namespace sr {

void HeadlessLoop::Run(Runtime& runtime, int64_t frames) {
  for (int64_t i = 0; i < frames; ++i)
    runtime.Tick(kFrameStep);
  runtime.Quit();
}

}  // namespace sr
