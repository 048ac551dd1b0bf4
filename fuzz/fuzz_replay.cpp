// Feeds bytes to the replay reader; what it accepts must write back to text that reads again
// to the same replay.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/platform/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  sr::Replay replay;
  std::string error;
  if (!sr::Replay::Parse(text, replay, error)) return 0;
  if (replay.frames > sr::kMaxReplayFrames) std::abort();
  sr::Replay again;
  if (!sr::Replay::Parse(replay.ToText(), again, error)) std::abort();
  if (again.ToText() != replay.ToText()) std::abort();
  return 0;
}
