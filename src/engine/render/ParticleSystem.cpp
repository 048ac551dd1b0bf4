/*
 * Emits particles, moves and ages them each frame, and works out their colour, size and model
 * matrix when asked. Play restarts a system and the active ones below it, so nested systems act as
 * one effect whose outermost member notices the end. Spawn makes the random choices in the
 * object's space and Add turns the result into a live particle, a split that lets OnEnterScene
 * draw the opening burst early and Restart merely place it. After that OnFrame simulates, emits
 * what has come due and checks for the end, in that order. Both paths must take random numbers in
 * the same sequence.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/RenderQueue.h"

namespace sr {
namespace {

constexpr float kTwoPi = 6.2831853f;
// Ages and clocks are float sums of frame times; the tolerance keeps a 0.5 s life at 1/60 s
// frames from lasting a frame longer through rounding.
constexpr double kTimeSlop = 1e-5;

// Calls `visit` on the first particle system of every object below `parent`, depth first.
template <class Visit>
void ForEachBelow(const Transform& parent, const Visit& visit) {
  // Objects without a system are walked through too, so a part may sit several levels down. The
  // loop runs over the live child list, so `visit` must not add or remove children.
  for (const Transform* child : parent.Children()) {
    if (ParticleSystem* part = child->GetObject().GetComponent<ParticleSystem>()) visit(*part);
    ForEachBelow(*child, visit);
  }
}

bool AnyPlayingBelow(const Transform& parent) {
  for (const Transform* child : parent.Children()) {
    const ParticleSystem* part = child->GetObject().GetComponent<ParticleSystem>();
    // Asks for the part's own state, not IsPlaying, because the recursion already covers what lies
    // below it.
    if ((part != nullptr && part->IsPlayingSelf()) || AnyPlayingBelow(*child)) return true;
  }
  return false;
}

}  // namespace

// Reads into a local and copies it out only if no error was added, so a faulty entry leaves `out`
// as it was. [0.5, 20] becomes 20 particles at 0.5 s.
void FieldCodec<ParticleSystem::Burst>::Read(const Json& j, ParticleSystem::Burst& out,
                                             ReadContext& ctx, const std::string& path) {
  if (!j.is_array() || j.size() != 2)
    return ctx.Error(path, "expected [time, count], found " + DescribeJsonType(j));
  ParticleSystem::Burst burst;
  const size_t before = ctx.ErrorCount();
  FieldCodec<float>::Read(j[0], burst.time, ctx, JsonPathJoin(path, 0));
  FieldCodec<int>::Read(j[1], burst.count, ctx, JsonPathJoin(path, 1));
  if (ctx.ErrorCount() == before) out = burst;
}

void ParticleSystem::Describe(TypeBuilder<ParticleSystem>& type) {
  // The range given for burstCount and maxParticles belongs to the field description; code can
  // still assign the members directly, so the counting methods clamp negative values themselves.
  type.Field("duration", &ParticleSystem::duration)
      .Field("looping", &ParticleSystem::looping)
      .Field("burstCount", &ParticleSystem::burstCount, 0, kMaxParticlesLimit)
      .Field("bursts", &ParticleSystem::bursts)
      .Field("emissionRate", &ParticleSystem::emissionRate)
      .Field("maxParticles", &ParticleSystem::maxParticles, 0, kMaxParticlesLimit)
      .Field("shape", &ParticleSystem::shape)
      .Field("coneAngle", &ParticleSystem::coneAngle)
      .Field("radius", &ParticleSystem::radius)
      .Field("boxSize", &ParticleSystem::boxSize)
      .Field("lifetime", &ParticleSystem::lifetime)
      .Field("lifetimeVariation", &ParticleSystem::lifetimeVariation)
      .Field("startSpeed", &ParticleSystem::startSpeed)
      .Field("speedVariation", &ParticleSystem::speedVariation)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("endSize", &ParticleSystem::endSize)
      .Field("startRotation", &ParticleSystem::startRotation)
      .Field("rotationSpeed", &ParticleSystem::rotationSpeed)
      .Field("palette", &ParticleSystem::palette)
      .Field("startColor", &ParticleSystem::startColor)
      .Field("endColor", &ParticleSystem::endColor)
      .Field("colorOverLife", &ParticleSystem::colorOverLife)
      .Field("alphaOverLife", &ParticleSystem::alphaOverLife)
      .Field("sizeOverLife", &ParticleSystem::sizeOverLife)
      .Field("gravity", &ParticleSystem::gravity)
      .Field("drag", &ParticleSystem::drag)
      .Field("simulateInWorld", &ParticleSystem::simulateInWorld)
      .Field("sprite", &ParticleSystem::sprite)
      .Field("renderMode", &ParticleSystem::renderMode)
      .Field("stretch", &ParticleSystem::stretch)
      .Field("material", &ParticleSystem::material)
      .Field("playOnEnable", &ParticleSystem::playOnEnable)
      .Field("deactivateOnFinish", &ParticleSystem::deactivateOnFinish)
      .Method("Play", &ParticleSystem::Play)
      .Method("Stop", &ParticleSystem::Stop);
}

void ParticleSystem::Play() {
  if (!IsActiveAndEnabled()) return;
  // A system under another is a part of that effect, which decides when the object goes.
  const Transform* parent = GetTransform().Parent();
  outermost = parent == nullptr ||
              parent->GetObject().GetComponentInParent<ParticleSystem>(true) == nullptr;
  // Restart does not touch this flag, so parts restarted below never arm it here. A nested system
  // played by itself gets false and leaves its object active when it ends.
  awaitingEnd = outermost;
  Restart();
  ForEachBelow(GetTransform(), [](ParticleSystem& part) {
    if (part.IsActiveAndEnabled()) part.Restart();
  });
}

// Removes living particles at once instead of letting them run out. Clearing awaitingEnd keeps
// OnFrame from treating the stop as a natural finish, so deactivateOnFinish does not act. Disabled
// parts are stopped as well, whereas Play skips them.
void ParticleSystem::Stop() {
  particles.clear();
  playing = emitting = awaitingEnd = false;
  ForEachBelow(GetTransform(), [](ParticleSystem& part) {
    part.particles.clear();
    part.playing = part.emitting = part.awaitingEnd = false;
  });
}

// A system with an empty palette stays without one, and passing an empty list therefore makes
// later replacements pass it by. Living particles keep the tint Add copied into them; only new
// ones use the new colours.
void ParticleSystem::ReplacePalette(const std::vector<Color>& colors) {
  if (!palette.empty()) palette = colors;
  ForEachBelow(GetTransform(), [&colors](ParticleSystem& part) {
    if (!part.palette.empty()) part.palette = colors;
  });
}

bool ParticleSystem::IsPlaying() const {
  return playing || AnyPlayingBelow(GetTransform());
}

// An upper bound used to reserve memory. With burstCount 5, no bursts, rate 10 and duration 2 it
// gives 5 + 20 + 1 = 26, or maxParticles if that is lower. A looping system gets the full limit,
// since particles of several cycles can be alive together.
size_t ParticleSystem::MostAlive() const {
  const auto most = static_cast<size_t>(std::max(maxParticles, 0));
  if (looping) return most;
  double emitted = std::max(burstCount, 0);
  for (const Burst& burst : bursts)
    emitted += std::max(burst.count, 0);
  // The rate's share, rounded up, with one more for the debt carried across frames.
  emitted += std::ceil(std::max(emissionRate, 0.0f) * std::max(duration, 0.0f)) + 1.0;
  return std::min(most, static_cast<size_t>(emitted));
}

void ParticleSystem::OnEnterScene() {
  const size_t capacity = MostAlive();
  if (particles.capacity() < capacity) particles.reserve(capacity);
  DrawAhead();
}

void ParticleSystem::SeedOnce() {
  // Seeding happens once, not per Play, so a replay continues the sequence and differs from the
  // play before it.
  if (seeded) return;
  // Its own generator, seeded by creation order: effects look the same run to run and draw
  // nothing from the game's shared random sequence.
  random.Seed(Sequence());
  seeded = true;
}

// Must cover every setting that Spawn and OpeningCount read; one left out here or in CurrentInputs
// would let Restart use outdated draws. The palette counts by size alone because a Drawn stores an
// index and Add looks up the colour. Colours, gravity and simulateInWorld are absent since they
// apply after spawning.
bool ParticleSystem::SpawnInputs::operator==(const SpawnInputs& o) const {
  auto same = [](const FloatRange& a, const FloatRange& b) {
    return a.min == b.min && a.max == b.max;
  };
  return shape == o.shape && coneAngle == o.coneAngle && radius == o.radius &&
         boxSize == o.boxSize && same(lifetime, o.lifetime) && same(startSpeed, o.startSpeed) &&
         same(startSize, o.startSize) && same(endSize, o.endSize) &&
         same(startRotation, o.startRotation) && same(rotationSpeed, o.rotationSpeed) &&
         lifetimeVariation == o.lifetimeVariation && speedVariation == o.speedVariation &&
         paletteSize == o.paletteSize && count == o.count;
}

ParticleSystem::SpawnInputs ParticleSystem::CurrentInputs() const {
  SpawnInputs in;
  in.shape = shape;
  in.coneAngle = coneAngle;
  in.radius = radius;
  in.boxSize = boxSize;
  in.lifetime = lifetime;
  in.startSpeed = startSpeed;
  in.startSize = startSize;
  in.endSize = endSize;
  in.startRotation = startRotation;
  in.rotationSpeed = rotationSpeed;
  in.lifetimeVariation = lifetimeVariation;
  in.speedVariation = speedVariation;
  in.paletteSize = palette.size();
  in.count = OpeningCount();
  return in;
}

int ParticleSystem::OpeningCount() const {
  // As Restart's Emit(burstCount) and EmitDue(-1, 0) would, each limited by the room left.
  const int most = std::max(maxParticles, 0);
  int count = 0;
  // With maxParticles 100, burstCount 80 and a burst of 30 at time 0, this adds 80 and then only
  // the 20 that still fit. A negative request adds nothing.
  auto emit = [&](int wanted) { count += std::max(0, std::min(wanted, most - count)); };
  emit(burstCount);
  for (const Burst& burst : bursts) {
    // The same test as EmitDue's with from = -1 and to = 0; the two have to change together, or
    // the burst drawn ahead would differ in size from the one Restart emits.
    if (burst.time > -1.0 + kTimeSlop && burst.time <= kTimeSlop && burst.time <= duration)
      emit(burst.count);
  }
  return count;
}

void ParticleSystem::DrawAhead() {
  haveDrawnAhead = false;
  // A system already playing goes on drawing where it stands.
  if (playing) return;
  SeedOnce();
  // Copied after seeding and before the first draw, so that TakeDrawnAhead can rewind to exactly
  // this point.
  randomBeforeAhead = random;
  drawnWith = CurrentInputs();
  drawnAhead.resize(static_cast<size_t>(drawnWith.count));
  for (Drawn& drawn : drawnAhead)
    Spawn(drawn);
  haveDrawnAhead = true;
}

bool ParticleSystem::TakeDrawnAhead() {
  if (!haveDrawnAhead) return false;
  // The draws serve one Restart only, whichever way the comparison goes; a second one would
  // otherwise repeat the same burst. On a match the generator already stands behind these draws,
  // just as if they had been made now.
  haveDrawnAhead = false;
  if (CurrentInputs() == drawnWith) return true;
  // Changed since (a field set by code after the load): draw afresh from where the generator
  // stood, so the burst is the one it would have been without drawing ahead.
  random = randomBeforeAhead;
  return false;
}

void ParticleSystem::Restart() {
  SeedOnce();
  const size_t capacity = MostAlive();
  if (particles.capacity() < capacity) particles.reserve(capacity);
  particles.clear();
  time = 0.0;
  rateDebt = 0.0;
  playing = true;
  // With a duration of 0 the opening burst is all there is, and OnFrame only waits for it to die
  // out.
  emitting = duration > 0.0f;
  if (TakeDrawnAhead()) {
    // Taken now rather than when drawing ahead, because the object may have been moved in between.
    const Mat4 toWorld = simulateInWorld ? GetTransform().LocalToWorldMatrix() : Mat4(1.0f);
    for (const Drawn& drawn : drawnAhead)
      Add(drawn, toWorld);
    return;
  }
  Emit(burstCount);
  // Starting at -1 puts bursts at time 0 inside the window; ending at 0 keeps the rate from adding
  // anything yet.
  EmitDue(-1.0, 0.0);
}

void ParticleSystem::EmitDue(double from, double to) {
  for (const Burst& burst : bursts) {
    // The window excludes its start and includes its end, both shifted by the same tolerance, so
    // consecutive frames fire a burst once even when it falls on their shared boundary.
    if (burst.time > from + kTimeSlop && burst.time <= to + kTimeSlop && burst.time <= duration)
      Emit(burst.count);
  }
  if (emissionRate <= 0.0f || to <= 0.0) return;
  // Fractions are carried over: at rate 30 and 1/60 s frames the debt grows by 0.5, so every
  // second frame emits one. Time past the duration earns nothing.
  rateDebt += emissionRate * (std::min(to, static_cast<double>(duration)) - std::max(from, 0.0));
  const double whole = std::floor(rateDebt + kTimeSlop);
  if (whole >= 1.0) {
    Emit(static_cast<int>(whole));
    // The whole amount is paid off even if Emit had no room for it, so particles lost to the limit
    // are not made up later.
    rateDebt -= whole;
  }
}

void ParticleSystem::Emit(int count) {
  const auto room =
      static_cast<int>(std::max(maxParticles, 0)) - static_cast<int>(particles.size());
  // What does not fit is dropped. The room is negative if maxParticles was lowered below the
  // number alive, and then nothing is emitted.
  count = std::min(count, room);
  if (count <= 0) return;
  // Spawning moves nothing, so one matrix serves the whole burst.
  const Mat4 toWorld = simulateInWorld ? GetTransform().LocalToWorldMatrix() : Mat4(1.0f);
  for (int i = 0; i < count; ++i) {
    Drawn drawn;
    Spawn(drawn);
    Add(drawn, toWorld);
  }
}

void ParticleSystem::Add(const Drawn& drawn, const Mat4& toWorld) {
  Particle p = drawn.particle;
  // The index is not checked here: it must have been drawn for a palette of the present size,
  // which TakeDrawnAhead ensures by comparing sizes.
  if (drawn.paletteIndex >= 0) p.tint = palette[static_cast<size_t>(drawn.paletteIndex)];
  if (simulateInWorld) {
    p.position = Vec3(toWorld * Vec4(drawn.localPosition, 1.0f));
    // The 0 in w leaves out the object's translation, while rotation and scale still apply to the
    // velocity.
    p.velocity = Vec3(toWorld * Vec4(drawn.localVelocity, 0.0f));
  } else {
    p.position = drawn.localPosition;
    p.velocity = drawn.localVelocity;
  }
  particles.push_back(p);
}

Vec3 ParticleSystem::ConeDirection() {
  // Uniform over the spherical cap of half-angle coneAngle around +y.
  const float maxAngle = glm::radians(std::clamp(coneAngle, 0.0f, 180.0f));
  // Equal steps in the cosine cover equal areas of a sphere, so directions do not crowd around the
  // axis. A coneAngle of 90 gives cosines from 0 to 1, the upper half sphere; 0 gives straight up.
  const float cosTheta = 1.0f - random.Value() * (1.0f - std::cos(maxAngle));
  const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
  const float phi = random.Value() * kTwoPi;
  return Vec3(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
}

void ParticleSystem::Spawn(Drawn& drawn) {
  drawn = Drawn{};
  Particle& p = drawn.particle;
  Vec3& localPosition = drawn.localPosition;
  Vec3 direction(0.0f, 1.0f, 0.0f);
  switch (shape) {
    case ParticleShape::Point:
      direction = ConeDirection();
      break;
    case ParticleShape::Sphere: {
      const float z = random.Range(-1.0f, 1.0f);
      const float phi = random.Value() * kTwoPi;
      const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
      direction = Vec3(ring * std::cos(phi), z, ring * std::sin(phi));
      // Volume grows with the cube of the distance, so the cube root fills the ball evenly: a draw
      // of 0.125 lands at half the radius.
      localPosition = direction * (radius * std::cbrt(random.Value()));
      break;
    }
    case ParticleShape::Cone: {
      // Out from a disc: the farther from the axis a particle starts, the more it leans out,
      // up to coneAngle at the rim.
      const float along = std::sqrt(random.Value());
      const float phi = random.Value() * kTwoPi;
      const Vec3 outwards(std::cos(phi), 0.0f, std::sin(phi));
      // The square root in `along` spreads starts evenly over the disc. A draw of 0.25 gives 0.5:
      // half the radius out and, with coneAngle 30, leaning 15 degrees.
      localPosition = outwards * (radius * along);
      const float lean = glm::radians(std::clamp(coneAngle, 0.0f, 180.0f)) * along;
      direction = outwards * std::sin(lean) + Vec3(0.0f, std::cos(lean), 0.0f);
      break;
    }
    case ParticleShape::Box:
      localPosition =
          Vec3(random.Range(-0.5f, 0.5f), random.Range(-0.5f, 0.5f), random.Range(-0.5f, 0.5f)) *
          boxSize;
      direction = ConeDirection();
      break;
  }
  const float speed =
      startSpeed.At(random.Value()) * (1.0f - Clamp01(speedVariation) * random.Value());
  drawn.localVelocity = direction * speed;
  // Variation only shortens: a life of 2 with variation 0.25 ends between 1.5 and 2.
  p.life = std::max(lifetime.At(random.Value()), 0.0f) *
           (1.0f - Clamp01(lifetimeVariation) * random.Value());
  // One draw serves both sizes, so a particle's place in the start range is also its place in the
  // end range.
  const float size = random.Value();
  p.startSize = startSize.At(size);
  p.endSize = endSize.At(size);
  p.rotation = startRotation.At(random.Value());
  p.rotationSpeed = rotationSpeed.At(random.Value());
  if (!palette.empty()) {
    drawn.paletteIndex = random.Range(0, static_cast<int>(palette.size()));  // [0, size)
  }
}

void ParticleSystem::Simulate(float dt) {
  // In the world the effect's scale stretches its fall like everything else; in the object's
  // space the object's matrix scales it when drawn.
  const Vec3 fall =
      simulateInWorld ? gravity * WorldScale() : GetTransform().InverseTransformDirection(gravity);
  // Clamped so that strong drag in a long frame stops a particle instead of reversing it: drag 100
  // over 0.02 s would give -1.
  const float keep = std::max(0.0f, 1.0f - drag * dt);
  for (Particle& p : particles) {
    p.velocity = (p.velocity + fall * dt) * keep;
    p.position += p.velocity * dt;
    p.rotation += p.rotationSpeed * dt;
    p.age += dt;
  }
  particles.erase(std::remove_if(particles.begin(), particles.end(),
                                 [](const Particle& p) { return p.age + kTimeSlop >= p.life; }),
                  particles.end());
}

void ParticleSystem::OnFrame() {
  const float dt = Time::deltaTime;
  if (playing) {
    // Runs before emission, so particles born this frame are first drawn at their starting point
    // with age 0.
    Simulate(dt);
    if (emitting) {
      const double before = time;
      time += dt;
      EmitDue(before, time);
      if (time + kTimeSlop >= duration) {
        if (looping && duration > 0.0f) {
          // Carries the overshoot into the next cycle: with duration 1, a time of 1.01 becomes
          // 0.01. The tolerance can end a cycle slightly early, hence the floor at 0. Restart
          // would not do here, as it clears particles still alive.
          time = std::max(0.0, time - duration);
          rateDebt = 0.0;
          Emit(burstCount);
          EmitDue(-1.0, time);
        } else {
          emitting = false;
        }
      }
    }
    if (!emitting && particles.empty()) playing = false;
  }
  // Checked even when this system has finished itself, since parts below may still be playing.
  if (awaitingEnd && !IsPlaying()) {
    awaitingEnd = false;
    if (deactivateOnFinish) GetObject().SetActive(false);
  }
}

// Sprites need a single factor, so the axes are averaged: a scale of (1, 2, 3) gives 2. Mirrored
// axes count by their size.
float ParticleSystem::WorldScale() const {
  const Vec3 s = glm::abs(GetTransform().LossyScale());
  return (s.x + s.y + s.z) / 3.0f;
}

Color ParticleSystem::ColorOf(const Particle& p) const {
  const float t = Progress(p);
  Color c =
      colorOverLife.colors.empty() ? Lerp(startColor, endColor, t) : colorOverLife.Evaluate(t);
  c.r *= p.tint.r;
  c.g *= p.tint.g;
  c.b *= p.tint.b;
  c.a *= p.tint.a * alphaOverLife.Evaluate(t);
  return c;
}

float ParticleSystem::SizeOf(const Particle& p) const {
  const float t = Progress(p);
  return (p.startSize + (p.endSize - p.startSize) * t) * sizeOverLife.Evaluate(t);
}

Mat4 ParticleSystem::ModelOf(const Particle& p, const RenderView& view) const {
  const Mat4& toWorld = GetTransform().LocalToWorldMatrix();
  const Vec3 position = simulateInWorld ? p.position : Vec3(toWorld * Vec4(p.position, 1.0f));
  const float size = SizeOf(p) * WorldScale();
  const glm::mat3 camera = glm::mat3_cast(view.rotation);
  Mat4 model(1.0f);
  if (renderMode == ParticleRenderMode::Stretched) {
    const Vec3 velocity = simulateInWorld ? p.velocity : Vec3(toWorld * Vec4(p.velocity, 0.0f));
    const Vec3 forward = camera[2];
    // Removes the part of the velocity along the view axis, leaving the motion visible on screen.
    // A particle flying straight along that axis has no direction left and is drawn as an ordinary
    // billboard below.
    const Vec3 across = velocity - forward * glm::dot(velocity, forward);
    const float speed = glm::length(across);
    if (speed > 1e-4f) {
      const Vec3 along = across / speed;
      // Size 0.5, speed 4 and stretch 0.1 give a quad 0.9 long and 0.5 wide.
      model[0] = Vec4(along * (size + speed * stretch), 0.0f);
      model[1] = Vec4(glm::cross(forward, along) * size, 0.0f);
      model[2] = Vec4(forward, 0.0f);
      model[3] = Vec4(position, 1.0f);
      return model;
    }
  }
  if (renderMode == ParticleRenderMode::Horizontal) {
    // The quad faces −z; a quarter turn about x lays it face up, its top towards +z.
    model = glm::rotate(Mat4(1.0f), glm::radians(p.rotation), kUp) *
            glm::rotate(Mat4(1.0f), glm::radians(90.0f), kRight);
  } else {
    model = Mat4(camera) * glm::rotate(Mat4(1.0f), glm::radians(p.rotation), kForward);
  }
  model = model * glm::scale(Mat4(1.0f), Vec3(size));
  // Set last, since the rotations and scale built above are all about the origin.
  model[3] = Vec4(position, 1.0f);
  return model;
}

namespace {

// Made with the program rather than at the first draw that needs it: its name does not fit in a
// short string, so making it then would take from the heap in the middle of play.
const Material kFallbackMaterial = [] {
  Material m;
  m.name = "default-particle";
  m.shading = Shading::Particle;
  return m;
}();

}  // namespace

// Chosen at each call, so assigning or clearing `material` takes effect at the next one.
const Material& ParticleSystem::DrawMaterial() const {
  return material != nullptr ? *material : kFallbackMaterial;
}

void ParticleSystem::OnEnable() {
  if (playOnEnable) Play();
}

void ParticleSystem::OnDisable() {
  // Ends the parts below as well, even those still enabled; they do not resume by themselves when
  // this system is enabled again.
  Stop();
}

}  // namespace sr
