#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace sr::gl {

/// Writes RGBA pixels (rows top first, 4 bytes each) as a PNG file. False, with one log line,
/// when the size does not match the pixels or the file cannot be written.
bool WritePng(const std::filesystem::path& file, int width, int height,
              const std::vector<uint8_t>& rgba);

}  // namespace sr::gl
