#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/render/MipChain.h"

namespace sr {

/// Pixels that UI quads sample: a font atlas (one channel, coverage) or a sprite sheet (RGBA).
/// Immutable once made; renderers key their GPU copies by `Id()`, which is never reused.
/// Its mipmap levels are kept only where a painter that paints ahead of a window asked for them
/// (so the window's first frame need not make them); a renderer makes them for the upload
/// alone otherwise.
class UiTexture {
 public:
  /// Takes `pixels` (rows top first, `channels` bytes each; channels is 1 or 4).
  UiTexture(int width, int height, int channels, std::vector<uint8_t> pixels);

  /// A 1×1 opaque white RGBA texture: solid colours sample it.
  static std::shared_ptr<const UiTexture> White();

  int Width() const { return width; }
  int Height() const { return height; }
  /// 1: coverage in the red channel, drawn as white with that alpha; 4: RGBA.
  int Channels() const { return channels; }
  const std::vector<uint8_t>& Pixels() const { return pixels; }
  /// Every mipmap level below Pixels() (MipChain); thread-safe, made at the first call and kept.
  const std::vector<MipLevel>& MipLevels() const;
  /// Whether MipLevels has been made.
  bool HasMipLevels() const { return mipsMade.load(std::memory_order_acquire); }
  /// Unique for the life of the process.
  uint64_t Id() const { return id; }

 private:
  int width;
  int height;
  int channels;
  std::vector<uint8_t> pixels;
  uint64_t id;
  mutable std::once_flag mipsOnce;
  mutable std::atomic<bool> mipsMade{false};
  mutable std::vector<MipLevel> mips;
};

}  // namespace sr
