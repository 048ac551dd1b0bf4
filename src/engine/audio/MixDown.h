#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/NullAudioDevice.h"

namespace sr {

/// Finds a clip by name for MixDown; nullptr when there is none.
using ClipFinder = std::function<std::shared_ptr<const AudioClip>(const std::string& name)>;

/// Renders what a recording device kept into one mono track at AudioClip::kSampleRate, as the
/// platform mixer plays it in real time: each voice from its start at the gain it was granted,
/// every gain change and stop where it came, loops repeating until stopped. The samples are not
/// clamped, so a mix that would clip shows above 1. Muted plays and clips `find` does not know
/// are left out. Covers real time 0 to `seconds`.
std::vector<float> MixDown(const NullAudioDevice& device, const ClipFinder& find, double seconds);

}  // namespace sr
