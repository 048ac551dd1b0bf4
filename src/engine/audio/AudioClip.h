#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sr {

/// A sound ready to play: mono samples made by synthesis when the clip is loaded.
struct AudioClip {
  static constexpr int kSampleRate = 44100;  ///< samples per second of every synthesised clip
  static constexpr size_t kPeakBlock = 256;  ///< samples per entry of blockPeaks (5.8 ms)

  std::string name;              ///< asset name (`sounds/<name>.json`)
  int sampleRate = kSampleRate;  ///< samples per second
  std::vector<float> samples;    ///< mono, each in -1..1
  bool loopHint = false;         ///< the recipe was written to loop seamlessly
  /// Largest |sample| of each kPeakBlock samples, for the mixer's headroom: made with the
  /// samples (MeasurePeaks), so the first play of a clip mid-level computes nothing. Empty: not
  /// measured, the mixer measures it itself.
  std::vector<float> blockPeaks;

  /// Fills blockPeaks from the samples.
  void MeasurePeaks() {
    blockPeaks.assign((samples.size() + kPeakBlock - 1) / kPeakBlock, 0.0f);
    for (size_t i = 0; i < samples.size(); ++i)
      blockPeaks[i / kPeakBlock] = std::max(blockPeaks[i / kPeakBlock], std::fabs(samples[i]));
  }

  /// Length in seconds.
  double Length() const {
    return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0;
  }
};

/// A field that names a clip (`assets/sounds/<name>.json`); the clip is loaded on first play.
struct AudioClipRef {
  std::string name;  ///< asset name; empty = none

  bool IsEmpty() const { return name.empty(); }
  friend bool operator==(const AudioClipRef&, const AudioClipRef&) = default;
};

}  // namespace sr
