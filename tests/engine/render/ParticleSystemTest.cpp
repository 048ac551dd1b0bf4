#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

class ParticleSystemTest : public EngineTest {
 protected:
  ParticleSystemTest() : object(Create("fx")), ps(Add<ParticleSystem>(object)) {
    ps.burstCount = 10;
    ps.lifetime = 0.5f;
    ps.lifetimeVariation = 0.0f;
    Step();  // past the first frame, so Time::deltaTime is the fixed frame
  }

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
  Step(60);
  EXPECT_TRUE(object.ActiveSelf());
}

TEST_F(ParticleSystemTest, DeactivatingTheObjectStopsTheBurst) {
  ps.Play();
  object.SetActive(false);
  EXPECT_FALSE(ps.IsPlaying());
  EXPECT_TRUE(ps.Particles().empty());
}

TEST_F(ParticleSystemTest, ColourAndSizeChangeOverLife) {
  ps.startColor = Color{1, 0, 0, 1};
  ps.endColor = Color{0, 0, 1, 0};
  ps.startSize = 1.0f;
  ps.endSize = 0.0f;
  ps.lifetime = 1.0f;
  ps.Play();
  Step(30);  // half its life
  const ParticleSystem::Particle& p = ps.Particles().at(0);
  EXPECT_NEAR(ParticleSystem::Progress(p), 0.5f, 1e-4f);
  const Color c = ps.ColorOf(p);
  EXPECT_NEAR(c.r, 0.5f, 1e-4f);
  EXPECT_NEAR(c.b, 0.5f, 1e-4f);
  EXPECT_NEAR(c.a, 0.5f, 1e-4f);
  EXPECT_NEAR(ps.SizeOf(p), 0.5f, 1e-4f);
}

TEST_F(ParticleSystemTest, ParticlesFlyFromTheObjectAndFall) {
  object.GetTransform().SetPosition(Vec3(3, 4, 5));
  ps.startSpeed = 0.0f;
  ps.gravity = Vec3(0, -10, 0);
  ps.lifetime = 2.0f;
  ps.Play();
  for (const auto& p : ps.Particles())
    EXPECT_EQ(p.position, Vec3(3, 4, 5));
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
    const float cosine = glm::dot(glm::normalize(p.velocity), kUp);
    EXPECT_GE(cosine, std::cos(glm::radians(10.0f)) - 1e-5f);
  }
}

TEST_F(ParticleSystemTest, FrozenGameTimeFreezesTheBurst) {
  ps.Play();
  Time::timeScale = 0.0f;
  Step(120);
  EXPECT_TRUE(ps.IsPlaying());
  EXPECT_EQ(ps.Particles().size(), 10u);
  Time::timeScale = 1.0f;
}

TEST_F(ParticleSystemTest, PlayOnEnablePlaysWhenActivated) {
  ps.playOnEnable = true;
  object.SetActive(false);
  object.SetActive(true);
  EXPECT_TRUE(ps.IsPlaying());
}

}  // namespace
}  // namespace sr::test
