#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/EngineTest.h"

namespace sr::test {
namespace {

// Counts physics steps and records the clock as each hook sees it.
class Clock final : public Behaviour {
 public:
  int physicsSteps = 0;
  std::vector<float> physicsDeltas;
  float frameDelta = -1.0f;

  void OnPhysicsStep() override {
    ++physicsSteps;
    physicsDeltas.push_back(Time::deltaTime);
  }
  void OnFrame() override { frameDelta = Time::deltaTime; }
};

using TimeTest = EngineTest;

TEST_F(TimeTest, PhysicsStepsFollowAccumulatedGameTime) {
  struct Case {
    float scale;
    int steps;  // in 60 frames of 1/60 s
  };
  for (const Case& c : {Case{1.0f, 50}, Case{0.25f, 12}, Case{0.0f, 0}, Case{2.0f, 100}}) {
    StartRun();
    Clock& clock = Add<Clock>(Create("clock"));
    Time::timeScale = c.scale;
    Step(60);
    EXPECT_EQ(clock.physicsSteps, c.steps) << "scale " << c.scale;
    for (float delta : clock.physicsDeltas)
      ASSERT_EQ(delta, Time::fixedDeltaTime);
    EXPECT_FLOAT_EQ(clock.frameDelta, static_cast<float>(kFrame) * c.scale);
  }
}

TEST_F(TimeTest, LongRunKeepsExactlyFiftyStepsPerSecond) {
  Clock& clock = Add<Clock>(Create("clock"));
  Step(60 * 60);
  EXPECT_EQ(clock.physicsSteps, 50 * 60);
}

TEST_F(TimeTest, FrameValuesAreRealTimesScaleCappedBeforeScaling) {
  Clock& clock = Add<Clock>(Create("clock"));
  Time::timeScale = 0.5f;
  GetRuntime().Tick(2.0);  // a stall: real time is capped before it is scaled
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, 2.0f);
  EXPECT_FLOAT_EQ(Time::deltaTime, Time::maximumDeltaTime * 0.5f);
  EXPECT_FLOAT_EQ(clock.frameDelta, Time::maximumDeltaTime * 0.5f);
  EXPECT_DOUBLE_EQ(Time::unscaledTime, 2.0);
  EXPECT_NEAR(Time::time, Time::maximumDeltaTime * 0.5, 1e-6);
  EXPECT_EQ(Time::frameCount, 1);
  GetRuntime().Tick(-1.0);  // a clock going backwards counts as no time
  EXPECT_EQ(Time::deltaTime, 0.0f);
  EXPECT_EQ(Time::frameCount, 2);
}

TEST_F(TimeTest, PhysicsStepsPerFrameAreBounded) {
  Clock& clock = Add<Clock>(Create("clock"));
  Time::maximumDeltaTime = 10.0f;
  GetRuntime().Tick(5.0);
  EXPECT_EQ(clock.physicsSteps, Scene::kMaxPhysicsStepsPerFrame);
  // The backlog is dropped, not paid back over the next frames.
  clock.physicsSteps = 0;
  Step(2);
  EXPECT_LE(clock.physicsSteps, 3);
}

TEST_F(TimeTest, NewRunStartsTheClockAfresh) {
  Time::timeScale = 0.0f;
  Step(10);
  EXPECT_EQ(Time::frameCount, 10);
  StartRun();
  EXPECT_EQ(Time::frameCount, 0);
  EXPECT_EQ(Time::timeScale, 1.0f);
  EXPECT_EQ(Time::time, 0.0);
}

}  // namespace
}  // namespace sr::test
