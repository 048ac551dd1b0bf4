#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sr {

/// A sound ready to play: mono samples made by synthesis when the clip is loaded.
struct AudioClip {
  static constexpr int kSampleRate = 44100;  ///< samples per second of every synthesised clip

  std::string name;              ///< asset name (`sounds/<name>.json`)
  int sampleRate = kSampleRate;  ///< samples per second
  std::vector<float> samples;    ///< mono, each in -1..1
  bool loopHint = false;         ///< the recipe was written to loop seamlessly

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
