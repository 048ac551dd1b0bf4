/*
 * Writes a WAV file front to back in one pass: the size fields are worked out from the sample
 * count before the data they cover, so nothing is patched afterwards.
 */
#include "engine/audio/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <initializer_list>

namespace sr {
namespace {

// Low byte first, as RIFF needs whatever the host's byte order: 0x1234 in 2 bytes goes out as 34,
// then 12.
void Put(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.put(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

}  // namespace

bool WriteWav(const AudioClip& clip, const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary);
  if (!out) return false;
  const auto rate = static_cast<uint32_t>(clip.sampleRate);
  const auto dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
  // An 8-byte chunk header, then nine and six fields of 4 bytes: (9 + 6) * 4 = 60.
  const uint32_t loopBytes = clip.loopHint ? 8 + 60 : 0;
  out.write("RIFF", 4);
  Put(out, 36 + dataBytes + loopBytes, 4);
  out.write("WAVEfmt ", 8);
  Put(out, 16, 4);
  Put(out, 1, 2);  // PCM
  Put(out, 1, 2);  // mono
  Put(out, rate, 4);
  Put(out, rate * 2, 4);
  Put(out, 2, 2);
  Put(out, 16, 2);
  out.write("data", 4);
  Put(out, dataBytes, 4);
  for (float sample : clip.samples) {
    // Clamping keeps samples beyond full scale from wrapping round in the cast; 0.5 becomes 16384.
    const auto pcm = static_cast<int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
    Put(out, static_cast<uint16_t>(pcm), 2);
  }
  if (clip.loopHint && !clip.samples.empty()) {
    // A sampler chunk with one forward loop over the whole clip, as samplers and editors read it.
    out.write("smpl", 4);
    Put(out, 60, 4);
    for (uint32_t value : {0u, 0u, 1000000000u / rate, 60u, 0u, 0u, 0u, 1u, 0u})
      Put(out, value, 4);
    // The loop's end is the last sample played, not one past it, hence size - 1.
    for (uint32_t value : {0u, 0u, 0u, static_cast<uint32_t>(clip.samples.size() - 1), 0u, 0u})
      Put(out, value, 4);
  }
  return static_cast<bool>(out);
}

}  // namespace sr
