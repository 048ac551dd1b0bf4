#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/ParticleTypes.h"

namespace sr {

/// The pictures particles are drawn with, painted in code into one texture so that particles of
/// every sprite share one texture binding. Pictures are white (shaded grey where a face turns
/// away) with coverage in alpha; a particle's colour tints them.
class ParticleAtlas {
 public:
  static constexpr int kColumns = 3;
  static constexpr int kRows = 2;
  static constexpr int kCellPixels = 64;
  static constexpr int kWidth = kColumns * kCellPixels;
  static constexpr int kHeight = kRows * kCellPixels;

  /// RGBA pixels, top row first, kWidth × kHeight; sprite i fills cell (i % kColumns, i /
  /// kColumns).
  static std::vector<uint8_t> Paint();
  /// The pixels Paint makes, painted once per process: by the thread PaintAhead started, else
  /// by the first caller.
  static const std::vector<uint8_t>& Pixels();
  /// Starts painting the atlas for Pixels() on a thread of its own, so that it is done while
  /// the caller goes on (loading the GL driver). Only where the platform has threads.
  static void PaintAhead();

  /// A unit quad per sprite, one sub-mesh each (sub-mesh index = sprite), facing −z like
  /// Primitive::Quad, its texture coordinates inside that sprite's cell. Built once per process.
  static std::shared_ptr<const Mesh> SpriteMesh();

  /// Brightness (0..1) and coverage (0..1) of `sprite` at (x, y), each −1..1 across its cell
  /// with +y up, before antialiasing.
  static Vec2 Sample(ParticleSprite sprite, float x, float y);
};

}  // namespace sr
