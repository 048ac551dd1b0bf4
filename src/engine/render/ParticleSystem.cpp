#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"

namespace sr {

void ParticleSystem::Describe(TypeBuilder<ParticleSystem>& type) {
  type.Field("burstCount", &ParticleSystem::burstCount)
      .Field("lifetime", &ParticleSystem::lifetime)
      .Field("lifetimeVariation", &ParticleSystem::lifetimeVariation)
      .Field("startSpeed", &ParticleSystem::startSpeed)
      .Field("speedVariation", &ParticleSystem::speedVariation)
      .Field("coneAngle", &ParticleSystem::coneAngle)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("endSize", &ParticleSystem::endSize)
      .Field("startColor", &ParticleSystem::startColor)
      .Field("endColor", &ParticleSystem::endColor)
      .Field("gravity", &ParticleSystem::gravity)
      .Field("playOnEnable", &ParticleSystem::playOnEnable)
      .Field("deactivateOnFinish", &ParticleSystem::deactivateOnFinish)
      .Field("material", &ParticleSystem::material)
      .Method("Play", &ParticleSystem::Play)
      .Method("Stop", &ParticleSystem::Stop);
}

void ParticleSystem::Play() {
  if (!IsActiveAndEnabled()) return;
  if (!seeded) {
    // Its own generator, seeded by creation order: bursts look the same run to run and draw
    // nothing from the game's shared random sequence.
    random.Seed(Sequence());
    seeded = true;
  }
  particles.clear();
  const Vec3 origin = GetTransform().Position();
  const int count = std::max(burstCount, 0);
  for (int i = 0; i < count; ++i) {
    Particle p;
    p.position = origin;
    p.velocity = EmitDirection() * startSpeed * (1.0f - Clamp01(speedVariation) * random.Value());
    p.life = std::max(lifetime, 0.0f) * (1.0f - Clamp01(lifetimeVariation) * random.Value());
    particles.push_back(p);
  }
  playing = true;
}

void ParticleSystem::Stop() {
  particles.clear();
  playing = false;
}

Vec3 ParticleSystem::EmitDirection() {
  // Uniform over the spherical cap of half-angle coneAngle around +y, then into world axes.
  const float maxAngle = glm::radians(std::clamp(coneAngle, 0.0f, 180.0f));
  const float cosTheta = 1.0f - random.Value() * (1.0f - std::cos(maxAngle));
  const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
  const float phi = random.Value() * 6.2831853f;
  const Vec3 local(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
  return GetTransform().Rotation() * local;
}

Color ParticleSystem::ColorOf(const Particle& p) const {
  return Lerp(startColor, endColor, Progress(p));
}

float ParticleSystem::SizeOf(const Particle& p) const {
  const float t = Progress(p);
  return startSize + (endSize - startSize) * t;
}

const Material& ParticleSystem::DrawMaterial() const {
  static const Material fallback = [] {
    Material m;
    m.name = "default-particle";
    m.shading = Shading::Particle;
    return m;
  }();
  return material != nullptr ? *material : fallback;
}

void ParticleSystem::OnEnable() {
  if (playOnEnable) Play();
}

void ParticleSystem::OnDisable() {
  Stop();
}

void ParticleSystem::OnFrame() {
  if (!playing) return;
  const float dt = Time::deltaTime;
  for (Particle& p : particles) {
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    p.age += dt;
  }
  // Ages are float sums of frame times; the tolerance keeps a 0.5 s life at 1/60 s frames from
  // lasting a frame longer through rounding.
  particles.erase(std::remove_if(particles.begin(), particles.end(),
                                 [](const Particle& p) { return p.age + 1e-5f >= p.life; }),
                  particles.end());
  if (!particles.empty()) return;
  playing = false;
  if (deactivateOnFinish) GetObject().SetActive(false);
}

}  // namespace sr
