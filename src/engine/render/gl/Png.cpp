#include "engine/render/gl/Png.h"

#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"

namespace sr::gl {

bool WritePng(const std::filesystem::path& file, int width, int height,
              const std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    Log::Error("PNG ", file.string(), ": ", rgba.size(), " bytes do not make a ", width, "x",
               height, " RGBA image");
    return false;
  }
  // stbi_write_png ignores failed writes, so a full disk would leave a truncated file behind
  // a success: encode in memory, then check every step of writing it.
  std::vector<unsigned char> png;
  const auto append = [](void* target, void* data, int size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    static_cast<std::vector<unsigned char>*>(target)->insert(
        static_cast<std::vector<unsigned char>*>(target)->end(), bytes, bytes + size);
  };
  if (stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4) == 0) {
    Log::Error("PNG ", file.string(), ": cannot encode the image");
    return false;
  }
  std::FILE* stream = std::fopen(file.c_str(), "wb");
  if (stream == nullptr) {
    Log::Error("PNG ", file.string(), ": cannot write the file (",
               std::generic_category().message(errno), ")");
    return false;
  }
  int error = 0;
  if (std::fwrite(png.data(), 1, png.size(), stream) != png.size()) error = errno;
  if (std::fclose(stream) != 0 && error == 0) error = errno;
  if (error == 0) return true;
  // No truncated picture is left looking like a screenshot (devices such as /dev/full stay).
  std::error_code ignored;
  if (std::filesystem::is_regular_file(file, ignored)) std::filesystem::remove(file, ignored);
  Log::Error("PNG ", file.string(), ": cannot write the file (",
             std::generic_category().message(error), ")");
  return false;
}

}  // namespace sr::gl
