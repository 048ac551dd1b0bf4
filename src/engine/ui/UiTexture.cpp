#include "engine/ui/UiTexture.h"

#include <atomic>
#include <utility>

namespace sr {
namespace {
std::atomic<uint64_t> nextTextureId{1};
}  // namespace

UiTexture::UiTexture(int w, int h, int c, std::vector<uint8_t> data)
    : width(w), height(h), channels(c), pixels(std::move(data)), id(nextTextureId++) {}

const std::vector<MipLevel>& UiTexture::MipLevels() const {
  std::call_once(mipsOnce, [this] {
    mips = MipChain(pixels.data(), width, height, channels);
    mipsMade.store(true, std::memory_order_release);
  });
  return mips;
}

std::shared_ptr<const UiTexture> UiTexture::White() {
  // Immutable and shared by every run: nothing in it can carry state between tests.
  static const std::shared_ptr<const UiTexture> white =
      std::make_shared<UiTexture>(1, 1, 4, std::vector<uint8_t>{255, 255, 255, 255});
  return white;
}

}  // namespace sr
