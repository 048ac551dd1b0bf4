#include "engine/render/ParticleAtlas.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>

namespace sr {
namespace {

constexpr int kSupersample = 4;  // per axis: the hard-edged pictures come out antialiased

float Smooth(float edge0, float edge1, float x) {
  const float t = Clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3.0f - 2.0f * t);
}

// Which side of the line a → b the point p lies: positive on the left.
float Side(Vec2 a, Vec2 b, Vec2 p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

bool InTriangle(Vec2 a, Vec2 b, Vec2 c, Vec2 p) {
  const float d1 = Side(a, b, p), d2 = Side(b, c, p), d3 = Side(c, a, p);
  return (d1 >= 0.0f && d2 >= 0.0f && d3 >= 0.0f) || (d1 <= 0.0f && d2 <= 0.0f && d3 <= 0.0f);
}

Vec2 SoftDot(float r) {
  return Vec2(1.0f, std::exp(-r * r * 3.5f) * (1.0f - Smooth(0.7f, 0.98f, r)));
}

Vec2 Star(float x, float y) {
  // Two crossed tapering rays and a round core, each a soft falloff so the star glows.
  auto ray = [](float along, float across) {
    const float taper = std::max(0.0f, 1.0f - std::abs(along));
    const float width = 0.02f + 0.16f * taper * taper;
    return taper * std::exp(-(across * across) / (width * width));
  };
  const float r = std::sqrt(x * x + y * y);
  const float core = std::exp(-r * r * 18.0f);
  const float glow = 0.35f * std::exp(-r * r * 5.0f);
  const float a = std::max(ray(x, y), ray(y, x)) + core + glow;
  return Vec2(1.0f, Clamp01(a) * (1.0f - Smooth(0.85f, 0.98f, r)));
}

Vec2 Streak(float x, float y) {
  const float along = std::max(0.0f, 1.0f - x * x);
  const float a = std::exp(-(y * y) / 0.03f) * along * std::sqrt(along);
  return Vec2(1.0f, Clamp01(a * 1.2f));
}

Vec2 Shard(float x, float y) {
  // A splinter of two faces meeting along a ridge, the upper one catching the light.
  const Vec2 p(x, y), tip(0.92f, 0.3f), tail(-0.85f, -0.2f), top(-0.2f, 0.8f),
      bottom(0.05f, -0.75f);
  if (InTriangle(tail, tip, top, p)) return Vec2(1.0f, 1.0f);
  if (InTriangle(tail, bottom, tip, p)) return Vec2(0.6f, 1.0f);
  return Vec2(1.0f, 0.0f);
}

Vec2 Confetti(float x, float y) {
  // A paper rectangle, creased down the middle so its halves shade differently as it spins.
  const bool inside = std::abs(x) < 0.8f && std::abs(y) < 0.45f;
  return Vec2(x < 0.0f ? 1.0f : 0.78f, inside ? 1.0f : 0.0f);
}

Vec2 Puff(float x, float y) {
  struct Blob {
    float x, y, r;
  };
  constexpr Blob kBlobs[] = {{0.0f, -0.1f, 0.55f},
                             {-0.45f, -0.28f, 0.38f},
                             {0.45f, -0.25f, 0.4f},
                             {-0.2f, 0.3f, 0.4f},
                             {0.25f, 0.32f, 0.36f}};
  float a = 0.0f;
  for (const Blob& b : kBlobs) {
    const float d = std::sqrt((x - b.x) * (x - b.x) + (y - b.y) * (y - b.y)) / b.r;
    a = std::max(a, 1.0f - Smooth(0.55f, 1.0f, d));
  }
  // Lit from above, darker underneath, so the cloud reads as a volume rather than a disc.
  const float light = 0.72f + 0.28f * Clamp01((y + 0.8f) / 1.6f);
  return Vec2(light, a * 0.95f);
}

uint8_t Byte(float v) {
  return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f));
}

}  // namespace

Vec2 ParticleAtlas::Sample(ParticleSprite sprite, float x, float y) {
  switch (sprite) {
    case ParticleSprite::SoftDot:
      return SoftDot(std::sqrt(x * x + y * y));
    case ParticleSprite::Star:
      return Star(x, y);
    case ParticleSprite::Streak:
      return Streak(x, y);
    case ParticleSprite::Shard:
      return Shard(x, y);
    case ParticleSprite::Confetti:
      return Confetti(x, y);
    case ParticleSprite::Puff:
      return Puff(x, y);
  }
  return Vec2(1.0f, 0.0f);
}

std::vector<uint8_t> ParticleAtlas::Paint() {
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4, 0);
  for (int sprite = 0; sprite < kParticleSpriteCount; ++sprite) {
    const int left = (sprite % kColumns) * kCellPixels;
    const int topRow = (sprite / kColumns) * kCellPixels;
    for (int py = 0; py < kCellPixels; ++py) {
      for (int px = 0; px < kCellPixels; ++px) {
        float light = 0.0f, coverage = 0.0f;
        for (int sy = 0; sy < kSupersample; ++sy) {
          for (int sx = 0; sx < kSupersample; ++sx) {
            const float u =
                (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSupersample) /
                kCellPixels;
            const float v =
                (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSupersample) /
                kCellPixels;
            // A margin of a few pixels keeps neighbouring cells apart in the smaller mipmaps.
            const Vec2 s = Sample(static_cast<ParticleSprite>(sprite), (u * 2.0f - 1.0f) * 1.08f,
                                  (1.0f - v * 2.0f) * 1.08f);
            light += s.x * s.y;
            coverage += s.y;
          }
        }
        const float samples = kSupersample * kSupersample;
        const size_t i = (static_cast<size_t>(topRow + py) * kWidth + left + px) * 4;
        const float shade = coverage > 0.0f ? light / coverage : 1.0f;
        pixels[i] = pixels[i + 1] = pixels[i + 2] = Byte(shade);
        pixels[i + 3] = Byte(coverage / samples);
      }
    }
  }
  return pixels;
}

namespace {

std::mutex paintingMutex;

std::shared_future<std::vector<uint8_t>>& Painting() {
  static std::shared_future<std::vector<uint8_t>> painting;
  return painting;
}

// The painting under way or done; started by `policy` if none is.
std::shared_future<std::vector<uint8_t>> StartPainting(std::launch policy) {
  const std::lock_guard<std::mutex> lock(paintingMutex);
  if (!Painting().valid()) Painting() = std::async(policy, &ParticleAtlas::Paint).share();
  return Painting();
}

}  // namespace

const std::vector<uint8_t>& ParticleAtlas::Pixels() {
  // The future kept in Painting() holds the pixels for the rest of the process.
  return StartPainting(std::launch::deferred).get();
}

void ParticleAtlas::PaintAhead() {
  StartPainting(std::launch::async);
}

std::shared_ptr<const Mesh> ParticleAtlas::SpriteMesh() {
  static const std::shared_ptr<const Mesh> mesh = [] {
    auto built = std::make_shared<Mesh>();
    built->name = "particle-sprites";
    const Vec3 normal(0.0f, 0.0f, -1.0f);
    for (int sprite = 0; sprite < kParticleSpriteCount; ++sprite) {
      const float u0 = static_cast<float>(sprite % kColumns) / kColumns;
      const float v0 = static_cast<float>(sprite / kColumns) / kRows;
      const float u1 = u0 + 1.0f / kColumns, v1 = v0 + 1.0f / kRows;
      const auto base = static_cast<uint32_t>(built->vertices.size());
      // As Primitive::Quad: the picture's top row at +y, seen upright from −z.
      built->vertices.push_back({Vec3(-0.5f, 0.5f, 0.0f), normal, Vec2(u0, v0)});
      built->vertices.push_back({Vec3(0.5f, 0.5f, 0.0f), normal, Vec2(u1, v0)});
      built->vertices.push_back({Vec3(0.5f, -0.5f, 0.0f), normal, Vec2(u1, v1)});
      built->vertices.push_back({Vec3(-0.5f, -0.5f, 0.0f), normal, Vec2(u0, v1)});
      const auto first = static_cast<uint32_t>(built->indices.size());
      for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        built->indices.push_back(base + i);
      built->subMeshes.push_back(SubMesh{first, 6});
    }
    return std::shared_ptr<const Mesh>(std::move(built));
  }();
  return mesh;
}

}  // namespace sr
