/*
 * Checks particle effects by stepping frames of a sixtieth of a second and reading the list of
 * live particles. Play starts an effect, steps age it and emit more, and Stop or deactivating the
 * object clears it. An effect that runs out by itself deactivates its object unless told to keep
 * it, and systems on child objects count as parts of the outermost one. Nothing is drawn: a
 * particle's size, colour and model matrix are asked for directly. Further tests read curves and
 * ranges from JSON and compare bursts prepared while a scene loads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Time.h"
#include "engine/data/ReadContext.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderQueue.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

class ParticleSystemTest : public EngineTest {
 protected:
  ParticleSystemTest() : object(Create("fx")), ps(Add<ParticleSystem>(object)) {
    ps.burstCount = 10;
    ps.lifetime = 0.5f;
    // Without variation the particles of a burst die in the same frame, the 30th for 0.5 s, so the
    // tests can count them exactly.
    ps.lifetimeVariation = 0.0f;
    Step();  // past the first frame, so Time::deltaTime is the fixed frame
  }

  // Must stay declared before ps: members are initialised in the order of declaration, and ps is
  // added to this object.
  SceneObject& object;
  ParticleSystem& ps;
};

TEST_F(ParticleSystemTest, BurstLivesItsLifetimeThenDeactivatesItsObject) {
  ps.Play();
  EXPECT_TRUE(ps.IsPlaying());
  EXPECT_EQ(ps.Particles().size(), 10u);
  Step(29);  // 29/60 s < 0.5 s
  EXPECT_TRUE(ps.IsPlaying());
  EXPECT_EQ(ps.Particles().size(), 10u);
  EXPECT_TRUE(object.ActiveSelf());
  Step(1);  // 30/60 s: every particle has lived its life
  EXPECT_FALSE(ps.IsPlaying());
  EXPECT_TRUE(ps.Particles().empty());
  EXPECT_FALSE(object.ActiveSelf());
}

TEST_F(ParticleSystemTest, PooledInstanceCanBeReactivatedAndPlayedAgain) {
  ps.Play();
  // 40 frames outlast the 30 of the lifetime, so the burst has ended and the object has switched
  // itself off.
  Step(40);
  ASSERT_FALSE(object.ActiveSelf());
  ps.Play();  // inactive: nothing happens
  EXPECT_FALSE(ps.IsPlaying());
  object.SetActive(true);
  ps.Play();
  EXPECT_TRUE(ps.IsPlaying());
  EXPECT_EQ(ps.Particles().size(), 10u);
}

TEST_F(ParticleSystemTest, KeepsItsObjectWhenAskedTo) {
  ps.deactivateOnFinish = false;
  ps.Play();
  Step(40);
  EXPECT_FALSE(ps.IsPlaying());
  EXPECT_TRUE(object.ActiveSelf());
}

TEST_F(ParticleSystemTest, StopClearsWithoutDeactivating) {
  ps.Play();
  Step(5);
  ps.Stop();
  EXPECT_FALSE(ps.IsPlaying());
  EXPECT_TRUE(ps.Particles().empty());
  // Twice the burst's lifetime: a finish that Stop had merely put off would switch the object off
  // in this time.
  Step(60);
  EXPECT_TRUE(object.ActiveSelf());
}

TEST_F(ParticleSystemTest, DeactivatingTheObjectStopsTheBurst) {
  ps.Play();
  // The burst has to end within this call, as no step follows before the checks.
  object.SetActive(false);
  EXPECT_FALSE(ps.IsPlaying());
  EXPECT_TRUE(ps.Particles().empty());
}

TEST_F(ParticleSystemTest, ColourAndSizeChangeOverLife) {
  ps.startColor = Color{1, 0, 0, 1};
  ps.endColor = Color{0, 0, 1, 0};
  ps.startSize = 1.0f;
  ps.endSize = 0.0f;
  // A life of 60 frames puts frame 30 at the middle, where size, red, blue and alpha are each the
  // mean of 1 and 0.
  ps.lifetime = 1.0f;
  ps.Play();
  Step(30);  // half its life
  // Refers into the system's own list, so no step and no Play may come before its last use.
  const ParticleSystem::Particle& p = ps.Particles().at(0);
  EXPECT_NEAR(ParticleSystem::Progress(p), 0.5f, 1e-4f);
  const Color c = ps.ColorOf(p);
  EXPECT_NEAR(c.r, 0.5f, 1e-4f);
  EXPECT_NEAR(c.b, 0.5f, 1e-4f);
  EXPECT_NEAR(c.a, 0.5f, 1e-4f);
  EXPECT_NEAR(ps.SizeOf(p), 0.5f, 1e-4f);
}

TEST_F(ParticleSystemTest, ParticlesFlyFromTheObjectAndFall) {
  // Moved before Play, because particles take their starting place from the object when they are
  // born.
  object.GetTransform().SetPosition(Vec3(3, 4, 5));
  ps.startSpeed = 0.0f;
  ps.gravity = Vec3(0, -10, 0);
  ps.lifetime = 2.0f;
  ps.Play();
  for (const auto& p : ps.Particles())
    EXPECT_EQ(p.position, Vec3(3, 4, 5));
  // Adding up the fall frame by frame does not hit 1.25 exactly, so the check below asks for more
  // than 1.
  Step(30);
  for (const auto& p : ps.Particles()) {
    EXPECT_LT(p.position.y, 4.0f - 1.0f);  // about ½ g t² = 1.25 down after 0.5 s
    EXPECT_NEAR(p.position.x, 3.0f, 1e-5f);
  }
}

TEST_F(ParticleSystemTest, ConeLimitsTheDirections) {
  ps.burstCount = 200;
  ps.coneAngle = 10.0f;
  ps.speedVariation = 0.0f;
  ps.gravity = Vec3(0.0f);
  ps.Play();
  for (const auto& p : ps.Particles()) {
    // A smaller angle has a larger cosine, so directions within 10 degrees give at least cos 10° ≈
    // 0.985. Normalising needs a velocity that is not zero, so the test relies on the default
    // startSpeed.
    const float cosine = glm::dot(glm::normalize(p.velocity), kUp);
    EXPECT_GE(cosine, std::cos(glm::radians(10.0f)) - 1e-5f);
  }
}

TEST_F(ParticleSystemTest, FrozenGameTimeFreezesTheBurst) {
  ps.Play();
  Time::timeScale = 0.0f;
  // At normal speed these 120 frames would be four lifetimes.
  Step(120);
  EXPECT_TRUE(ps.IsPlaying());
  EXPECT_EQ(ps.Particles().size(), 10u);
  // The time scale is static, so it is set back here. The checks above are EXPECTs, which do not
  // leave the test, so this line is reached even when one fails.
  Time::timeScale = 1.0f;
}

TEST_F(ParticleSystemTest, PlayOnEnablePlaysWhenActivated) {
  ps.playOnEnable = true;
  // The object is already active, so it has to go off first for the next line to count as enabling
  // it.
  object.SetActive(false);
  object.SetActive(true);
  EXPECT_TRUE(ps.IsPlaying());
}

TEST_F(ParticleSystemTest, EmitsInBurstsAndOverTime) {
  struct Case {
    const char* what;
    int burstCount;
    std::vector<ParticleSystem::Burst> bursts;
    float rate, duration;
    bool looping;
    int maxParticles;
    int frames;
    size_t alive;
  };
  // The counts follow from the times. A rate of 10 over 30 frames (0.5 s) adds 5 to the opening 3,
  // and with a duration of 0.5 s it still gives 5 after 90 frames. At 30 frames the burst at 0.25
  // s has fired and the one at 0.75 s has not. The loop of 0.5 s fires at 0, 0.5 and 1 s within
  // its 60 frames, which makes three bursts of 2.
  const Case cases[] = {
      {"a burst at the start only", 3, {}, 0.0f, 0.0f, false, 200, 30, 3},
      {"a rate adds up frame by frame", 3, {}, 10.0f, 2.0f, false, 200, 30, 3 + 5},
      {"the rate stops at the duration", 0, {}, 10.0f, 0.5f, false, 200, 90, 5},
      {"timed bursts fire once their time has come",
       2,
       {{0.25f, 4}, {0.75f, 6}},
       0.0f,
       1.0f,
       false,
       200,
       30,
       2 + 4},
      {"bursts after the duration never fire",
       2,
       {{0.25f, 4}, {0.75f, 6}},
       0.0f,
       0.5f,
       false,
       200,
       60,
       2 + 4},
      {"a loop starts its burst again", 2, {}, 0.0f, 0.5f, true, 200, 60, 2 + 2 + 2},
      {"no more than maxParticles live at once", 10, {}, 100.0f, 2.0f, false, 25, 60, 25},
  };
  for (const Case& c : cases) {
    SceneObject& o = Create("emitter");
    ParticleSystem& e = Add<ParticleSystem>(o);
    // The longest case runs 90 frames, or 1.5 s, so nobody dies and the number alive is the number
    // born. It also keeps each emitter playing after its emission is over.
    e.lifetime = 10.0f;
    e.lifetimeVariation = 0.0f;
    e.burstCount = c.burstCount;
    e.bursts = c.bursts;
    e.emissionRate = c.rate;
    e.duration = c.duration;
    e.looping = c.looping;
    e.maxParticles = c.maxParticles;
    e.Play();
    Step(c.frames);
    EXPECT_EQ(e.Particles().size(), c.alive) << c.what;
    EXPECT_TRUE(e.IsPlaying()) << c.what;
    // Otherwise the emitters of earlier cases would go on running in the steps of later ones.
    GetScene().DestroyImmediate(o);
  }
}

TEST_F(ParticleSystemTest, AnEmitterEndsOnceItsDurationAndItsParticlesAreOver) {
  // Without an opening burst, the end depends on the particles born over the duration alone.
  ps.burstCount = 0;
  ps.emissionRate = 20.0f;
  ps.duration = 0.5f;
  ps.lifetime = 0.25f;
  ps.Play();
  Step(44);  // the last particles are born just before 0.5 s and live 0.25 s
  EXPECT_TRUE(ps.IsPlaying());
  EXPECT_TRUE(object.ActiveSelf());
  // Frame 44 was at 0.733 s and frame 46 is at 0.767 s. In between lies 0.5 + 0.25 = 0.75 s, by
  // which the last particle must have died.
  Step(2);
  EXPECT_FALSE(ps.IsPlaying());
  EXPECT_FALSE(object.ActiveSelf());
}

TEST_F(ParticleSystemTest, CurvesHoldTheirEndKeysAndMixBetween) {
  Curve curve;
  curve.keys = {{0.2f, 2.0f}, {0.6f, 4.0f}, {1.0f, 0.5f}};
  EXPECT_FLOAT_EQ(curve.Evaluate(0.0f), 2.0f);
  EXPECT_FLOAT_EQ(curve.Evaluate(-1.0f), 2.0f);
  // 0.4 is half way from the key at 0.2 to the one at 0.6, so the value is half way from 2 to 4.
  EXPECT_FLOAT_EQ(curve.Evaluate(0.4f), 3.0f);
  EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 0.5f);
  EXPECT_FLOAT_EQ(curve.Evaluate(7.0f), 0.5f);
  // A curve without keys gives 1, so it leaves the size or alpha it multiplies as it was.
  EXPECT_FLOAT_EQ(Curve{}.Evaluate(0.3f), 1.0f);
  Gradient gradient;
  gradient.colors = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}, Color{0, 0, 1, 0}};
  EXPECT_EQ(gradient.Evaluate(0.0f), (Color{1, 0, 0, 1}));
  EXPECT_EQ(gradient.Evaluate(1.0f), (Color{0, 0, 1, 0}));
  // Three colours sit at 0, 0.5 and 1, so 0.25 is an even mix of the first two.
  const Color quarter = gradient.Evaluate(0.25f);
  EXPECT_FLOAT_EQ(quarter.r, 0.5f);
  EXPECT_FLOAT_EQ(quarter.g, 0.5f);
}

TEST_F(ParticleSystemTest, EveryPaletteEntryTintsSomeParticles) {
  ps.burstCount = 64;
  // The burst is cut at maxParticles, so the limit is set to the burst's own size.
  ps.maxParticles = 64;
  ps.palette = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}, Color{0, 0, 1, 1}};
  ps.Play();
  ASSERT_EQ(ps.Particles().size(), 64u);
  for (const Color& entry : ps.palette) {
    // With an even pick, the chance that 64 particles all miss a given entry of three is (2/3)^64,
    // about 5 in a million million, so a miss means that the pick leaves the entry out.
    const auto uses = std::count_if(ps.Particles().begin(), ps.Particles().end(),
                                    [&entry](const auto& p) { return p.tint == entry; });
    EXPECT_GT(uses, 0) << "a palette entry is never chosen";
  }
  // The other direction: no particle may carry a colour from outside the palette.
  for (const ParticleSystem::Particle& p : ps.Particles())
    EXPECT_NE(std::find(ps.palette.begin(), ps.palette.end(), p.tint), ps.palette.end());
}

TEST_F(ParticleSystemTest, OverLifeCurvesShapeAParticleFromBirthToDeath) {
  ps.burstCount = 1;
  ps.startSize = 2.0f;
  // Start and end size are equal, so any change comes from the curve, which multiplies them: 2 · 0
  // at birth, 2 · 1.5 = 3 half way and 2 · 0.25 = 0.5 at death.
  ps.endSize = 2.0f;
  ps.sizeOverLife.keys = {{0.0f, 0.0f}, {0.5f, 1.5f}, {1.0f, 0.25f}};
  ps.colorOverLife.colors = {Color{1, 1, 0, 1}, Color{0, 0, 1, 1}};
  ps.alphaOverLife.keys = {{0.0f, 1.0f}, {1.0f, 0.0f}};
  ps.palette = {Color{0.5f, 1, 1, 1}};
  ps.Play();
  // A copy, so its age can be set by hand without touching the running system.
  ParticleSystem::Particle p = ps.Particles().at(0);
  EXPECT_FLOAT_EQ(ps.SizeOf(p), 0.0f);
  EXPECT_EQ(ps.ColorOf(p), (Color{0.5f, 1, 0, 1}));  // the palette tints the gradient
  p.age = p.life * 0.5f;
  EXPECT_FLOAT_EQ(ps.SizeOf(p), 3.0f);
  p.age = p.life;
  EXPECT_FLOAT_EQ(ps.SizeOf(p), 0.5f);
  EXPECT_EQ(ps.ColorOf(p), (Color{0, 0, 1, 0}));
}

TEST_F(ParticleSystemTest, CurvesAndRangesAreReadFromData) {
  std::vector<DataError> errors;
  ReadContext ctx("test", errors, nullptr);
  Curve curve;
  // Bare numbers are spread evenly over a life, so the second of three sits at 0.5. The pairs read
  // further down give time and value themselves.
  FieldCodec<Curve>::Read(Json::parse("[0, 1, 0.5]"), curve, ctx, "c");
  ASSERT_EQ(curve.keys.size(), 3u);
  EXPECT_FLOAT_EQ(curve.keys[1].time, 0.5f);
  EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 0.5f);
  FieldCodec<Curve>::Read(Json::parse("[[0, 2], [0.3, 1]]"), curve, ctx, "c");
  EXPECT_FLOAT_EQ(curve.Evaluate(0.3f), 1.0f);
  FloatRange range;
  FieldCodec<FloatRange>::Read(Json::parse("[1, 3]"), range, ctx, "r");
  EXPECT_FLOAT_EQ(range.At(0.5f), 2.0f);
  EXPECT_TRUE(errors.empty());
  // Three refusals with one error each: key times that fall, a range that runs from high to low,
  // and a shape with an unknown name. The readers add to the list and go on, so the shape's error
  // is the third.
  FieldCodec<Curve>::Read(Json::parse("[[0.5, 1], [0.2, 1]]"), curve, ctx, "falling");
  FieldCodec<FloatRange>::Read(Json::parse("[3, 1]"), range, ctx, "upside-down");
  ParticleShape shape = ParticleShape::Point;
  FieldCodec<ParticleShape>::Read(Json::parse("\"cube\""), shape, ctx, "shape");
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(curve.Evaluate(0.3f), 1.0f);  // the bad curve left the good one in place
  EXPECT_FLOAT_EQ(range.min, 1.0f);
  EXPECT_NE(errors[2].message.find("\"sphere\""), std::string::npos);
}

TEST_F(ParticleSystemTest, TheObjectsScaleScalesTheWholeEffect) {
  // Two emitters alike but for scale: positions, speeds, sizes and the fall all grow with it.
  auto emitter = [this](float scale) -> ParticleSystem& {
    SceneObject& o = Create("scaled");
    o.GetTransform().SetLocalScale(Vec3(scale));
    ParticleSystem& e = Add<ParticleSystem>(o);
    e.shape = ParticleShape::Sphere;
    e.radius = 1.0f;
    e.burstCount = 50;
    e.startSpeed = 2.0f;
    e.speedVariation = 0.0f;
    e.startSize = e.endSize = 0.5f;
    e.gravity = Vec3(0.0f, -4.0f, 0.0f);
    e.lifetime = 5.0f;
    return e;
  };
  ParticleSystem& small = emitter(1.0f);
  ParticleSystem& big = emitter(3.0f);
  small.Play();
  big.Play();
  for (const ParticleSystem* e : {&small, &big}) {
    const float scale = e == &big ? 3.0f : 1.0f;
    for (const auto& p : e->Particles()) {
      // Both emitters stand at the origin, so a particle's distance from it is at most the radius
      // times the scale.
      EXPECT_LE(glm::length(p.position), scale + 1e-4f);
      EXPECT_NEAR(glm::length(p.velocity), 2.0f * scale, 1e-4f);
      // Column 0 of the model matrix is the particle's width axis, so its length is the drawn
      // size.
      EXPECT_NEAR(glm::length(Vec3(e->ModelOf(p, RenderView{})[0])), 0.5f * scale, 1e-4f);
    }
  }
  // Falling from rest at the centre: ½ g t² per unit of scale.
  small.startSpeed = big.startSpeed = 0.0f;
  small.radius = big.radius = 0.0f;
  // Playing again replaces the first bursts, so particle 0 is one that starts at rest in the
  // centre.
  small.Play();
  big.Play();
  Step(30);
  // ½ · 4 · 0.5² = 0.5 down at scale 1 and 1.5 at scale 3. The 0.05 allows for a fall added up in
  // frames.
  EXPECT_NEAR(small.Particles().at(0).position.y, -0.5f * 4.0f * 0.25f, 0.05f);
  EXPECT_NEAR(big.Particles().at(0).position.y, 3.0f * small.Particles().at(0).position.y, 1e-3f);
}

TEST_F(ParticleSystemTest, ShapesPlaceAndAimTheirParticles) {
  ps.burstCount = 100;
  ps.speedVariation = 0.0f;
  ps.shape = ParticleShape::Box;
  // The size is the full edge length, so particles reach 2 either way in x and 1 in z. With a
  // height of 0 they all start at y = 0.
  ps.boxSize = Vec3(4.0f, 0.0f, 2.0f);
  ps.coneAngle = 0.0f;
  ps.Play();
  float widest = 0.0f;
  for (const auto& p : ps.Particles()) {
    EXPECT_LE(std::abs(p.position.x), 2.0f);
    EXPECT_LE(std::abs(p.position.z), 1.0f);
    EXPECT_FLOAT_EQ(p.position.y, 0.0f);
    EXPECT_NEAR(glm::normalize(p.velocity).y, 1.0f, 1e-5f);
    widest = std::max(widest, std::abs(p.position.x));
  }
  EXPECT_GT(widest, 1.5f);  // they spread over the box, not at its centre
  ps.shape = ParticleShape::Cone;
  ps.radius = 1.0f;
  ps.coneAngle = 45.0f;
  ps.Play();
  for (const auto& p : ps.Particles()) {
    // The farther out a particle starts, the more it leans out, up to the cone's angle at the rim.
    const float out = glm::length(Vec2(p.position.x, p.position.z));
    EXPECT_LE(out, 1.0f + 1e-5f);
    const float lean = std::acos(glm::normalize(p.velocity).y);
    // The lean grows in proportion to the distance from the axis: at half the radius it is 22.5
    // degrees, at the rim 45.
    EXPECT_NEAR(lean, glm::radians(45.0f) * out, 1e-3f);
  }
}

TEST_F(ParticleSystemTest, LocalParticlesTravelWithTheObject) {
  ps.simulateInWorld = false;
  ps.startSpeed = 0.0f;
  ps.gravity = Vec3(0.0f);
  ps.lifetime = 2.0f;
  ps.Play();
  Step(5);
  // Moved after the particles were born, so the matrix shows whether they follow the object's
  // present place.
  object.GetTransform().SetPosition(Vec3(10, 0, 0));
  const Mat4 model = ps.ModelOf(ps.Particles().at(0), RenderView{});
  EXPECT_NEAR(model[3].x, 10.0f, 1e-5f);
  ps.simulateInWorld = true;
  // In world mode the new burst is born at x = 10 and must stay there when the object goes to −4.
  ps.Play();
  object.GetTransform().SetPosition(Vec3(-4, 0, 0));
  EXPECT_NEAR(ps.ModelOf(ps.Particles().at(0), RenderView{})[3].x, 10.0f, 1e-5f);
}

TEST_F(ParticleSystemTest, StretchedParticlesLieAlongTheirMotionOnScreen) {
  ps.burstCount = 1;
  ps.startSize = ps.endSize = 0.5f;
  ps.renderMode = ParticleRenderMode::Stretched;
  ps.stretch = 0.25f;
  ps.Play();
  ParticleSystem::Particle p = ps.Particles().at(0);
  p.velocity = Vec3(8.0f, 0.0f, 3.0f);  // the view looks along +z: only x shows on screen
  const Mat4 model = ps.ModelOf(p, RenderView{});
  // The length is the size plus the speed seen on screen times the stretch: 0.5 + 8 · 0.25 = 2.5.
  // The 3 along the view adds nothing, and the width in column 1 stays 0.5.
  EXPECT_NEAR(glm::length(Vec3(model[0])), 0.5f + 8.0f * 0.25f, 1e-4f);
  EXPECT_NEAR(glm::normalize(Vec3(model[0])).x, 1.0f, 1e-5f);
  EXPECT_NEAR(glm::length(Vec3(model[1])), 0.5f, 1e-5f);
  ps.renderMode = ParticleRenderMode::Horizontal;
  // A quad faces −z in its own space, so this is its front normal after the transform. The 0 in w
  // keeps the position out of it.
  const Vec3 normal = glm::normalize(Vec3(ps.ModelOf(p, RenderView{}) * Vec4(0, 0, -1, 0)));
  EXPECT_NEAR(normal.y, 1.0f, 1e-5f);  // lies flat, face up
}

TEST_F(ParticleSystemTest, SystemsBelowArePartsOfOneEffect) {
  SceneObject& child = Create("part");
  child.GetTransform().SetParent(&object.GetTransform());
  ParticleSystem& part = Add<ParticleSystem>(child);
  part.burstCount = 4;
  part.lifetime = 1.0f;
  part.lifetimeVariation = 0.0f;
  // One call on the outer system starts the systems below it as well.
  ps.Play();
  EXPECT_EQ(part.Particles().size(), 4u);
  Step(40);  // the root's own particles died at 0.5 s, the part's live on
  // IsPlayingSelf answers for this system alone, IsPlaying for the ones below it too. At 40 frames
  // (0.67 s) the two therefore differ.
  EXPECT_FALSE(ps.IsPlayingSelf());
  EXPECT_TRUE(ps.IsPlaying());
  EXPECT_TRUE(child.ActiveSelf());
  EXPECT_TRUE(object.ActiveSelf());
  // Frame 62 is at 1.03 s, just past the part's lifetime of 1 s.
  Step(22);
  EXPECT_FALSE(ps.IsPlaying());
  EXPECT_FALSE(object.ActiveSelf());  // the outermost system ends the effect
  EXPECT_TRUE(child.ActiveSelf());    // a part never deactivates itself
  // The child stayed active, so switching on the outer object is enough to play the whole effect
  // again.
  object.SetActive(true);
  ps.Play();
  EXPECT_EQ(part.Particles().size(), 4u);
  ps.Stop();
  EXPECT_TRUE(part.Particles().empty());
  EXPECT_FALSE(ps.IsPlaying());
}

TEST_F(ParticleSystemTest, AThemesPaletteReachesThePartsThatDrawFromOne) {
  SceneObject& confetti = Create("confetti");
  confetti.GetTransform().SetParent(&object.GetTransform());
  ParticleSystem& part = Add<ParticleSystem>(confetti);
  part.palette = {Color{1, 0, 0, 1}};
  // Called on the outer system, this reaches those below. It replaces a palette where one is set,
  // and the new one may have another length.
  ps.ReplacePalette({Color{0, 1, 0, 1}, Color{0, 0, 1, 1}});
  EXPECT_TRUE(ps.palette.empty());  // the root's own sparkle keeps its colour
  ASSERT_EQ(part.palette.size(), 2u);
  EXPECT_EQ(part.palette[1], (Color{0, 0, 1, 1}));
}

// A system's opening burst is drawn when it enters the scene, so a first play mid-level only
// copies it. Two fresh runs load the same effect; in the second, code changes a range the draws
// use and gives the theme's palette before the play. The second burst must honour both and
// still be the same draws: the same lives, sizes, spins and palette entries.
class ParticleDrawnAheadTest : public EngineTest {
 protected:
  // Loads the effect, may change it as code would, and plays it three frames later. The list is
  // returned by value, so it outlives the run it came from.
  std::vector<ParticleSystem::Particle> LoadAndPlay(bool changeAfterLoad) {
    EXPECT_TRUE(LoadSceneJson(R"({"objects": [{"id": 1, "name": "fx", "position": [1, 2, 3],
      "components": [{"type": "ParticleSystem", "fields": {
        "burstCount": 12, "bursts": [[0, 5], [0.5, 3]], "duration": 1, "maxParticles": 15,
        "shape": "sphere", "radius": 0.5, "startSpeed": [2, 3], "speedVariation": 0, "lifetime": [0.5, 1.5],
        "startSize": [0.2, 0.4], "rotationSpeed": [-90, 90],
        "palette": [[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 1], [1, 1, 1, 1]]}}]}]})"));
    SceneObject* object = FindAnywhere("fx");
    EXPECT_NE(object, nullptr);
    // The ASSERT macros need a function that returns void, so after a failed EXPECT the function
    // leaves by hand, before the null pointer is used.
    if (object == nullptr) return {};
    auto* ps = object->GetComponent<ParticleSystem>();
    if (changeAfterLoad) {
      // The new range does not overlap the loaded 2 to 3, so a speed shows which of the two it was
      // taken from.
      ps->startSpeed = FloatRange(20.0f, 30.0f);
      ps->ReplacePalette(themed);
    }
    Step(3);
    ps->Play();
    return ps->Particles();
  }

  // Has as many entries as the loaded palette, in the same order, so an entry can be matched by
  // its index in both.
  const std::vector<Color> themed{
      {0.5f, 0, 0, 1}, {0, 0.5f, 0, 1}, {0, 0, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}};
};

TEST_F(ParticleDrawnAheadTest, ABurstDrawnAtLoadHonoursWhatCodeChangedBeforeThePlay) {
  // The 12 of the opening burst and the 5 at time 0 would make 17; maxParticles cuts them to 15.
  // The burst at 0.5 s is not due yet.
  const std::vector<ParticleSystem::Particle> asLoaded = LoadAndPlay(false);
  // The new run has to start its random draws from the same point as the first, or none of the
  // comparisons below could hold.
  StartRun();
  const std::vector<ParticleSystem::Particle> changed = LoadAndPlay(true);
  // The burst at time 0 joins the opening one, up to maxParticles.
  ASSERT_EQ(asLoaded.size(), 15u);
  // Stops the test on a mismatch, because the loop reads both lists by the same index.
  ASSERT_EQ(changed.size(), asLoaded.size());
  const std::vector<Color> loadedPalette{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
  for (size_t i = 0; i < asLoaded.size(); ++i) {
    const ParticleSystem::Particle& a = asLoaded[i];
    const ParticleSystem::Particle& b = changed[i];
    // Lives, sizes and spins must match exactly, without a tolerance: they come from the same
    // draws and from ranges that did not change.
    EXPECT_EQ(a.position, b.position) << "particle " << i;
    EXPECT_EQ(a.life, b.life) << "particle " << i;
    EXPECT_EQ(a.startSize, b.startSize) << "particle " << i;
    EXPECT_EQ(a.rotationSpeed, b.rotationSpeed) << "particle " << i;
    // With speedVariation at 0, the length of the velocity is the drawn start speed itself.
    const float speedA = glm::length(a.velocity), speedB = glm::length(b.velocity);
    EXPECT_GE(speedA, 2.0f - 1e-4f);
    EXPECT_LE(speedA, 3.0f + 1e-4f);
    EXPECT_GE(speedB, 20.0f - 1e-3f) << "the burst kept the speeds drawn before the change";
    EXPECT_LE(speedB, 30.0f + 1e-3f);
    const auto entry = std::find(loadedPalette.begin(), loadedPalette.end(), a.tint);
    // Must stop here if the tint is not found: the end position would give index 4, one past the
    // last themed colour.
    ASSERT_NE(entry, loadedPalette.end()) << "particle " << i;
    EXPECT_EQ(b.tint, themed[static_cast<size_t>(entry - loadedPalette.begin())])
        << "particle " << i;
  }
}

}  // namespace
}  // namespace sr::test
