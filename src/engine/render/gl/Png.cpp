#include "engine/render/gl/Png.h"

#include <stb/stb_image_write.h>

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
  if (stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4) == 0) {
    Log::Error("PNG ", file.string(), ": cannot write the file");
    return false;
  }
  return true;
}

}  // namespace sr::gl
