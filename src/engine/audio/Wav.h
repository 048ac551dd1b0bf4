#pragma once

#include <filesystem>

#include "engine/audio/AudioClip.h"

namespace sr {

/// Writes a clip as a mono 16-bit PCM WAV file (for listening to recipes); false if it cannot.
bool WriteWav(const AudioClip& clip, const std::filesystem::path& file);

}  // namespace sr
