#pragma once

#include <filesystem>

#include "engine/audio/AudioClip.h"

namespace sr {

/// Writes a clip as a mono 16-bit PCM WAV file (for listening to recipes); false if it cannot.
/// A looping clip gets a sampler (`smpl`) chunk marking the whole clip as its loop.
bool WriteWav(const AudioClip& clip, const std::filesystem::path& file);

}  // namespace sr
