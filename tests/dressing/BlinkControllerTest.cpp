#include "dressing/BlinkController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/render/Renderer.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

// One frame's look at the eyes: the game time, the weight on blend shape 0 and the controller's
// last written weight (set to 100 by a trigger).
struct Sample {
  double time;
  float weight;
  float progress;
};

class BlinkControllerTest : public sr::test::EngineTest {
 protected:
  /// A face with a skinned renderer and a BlinkController with these JSON fields.
  void Load(const std::string& fields) {
    ASSERT_TRUE(LoadSceneJson(R"({"objects": [{"id": 1, "name": "Face", "components": [
      {"type": "SkinnedMeshRenderer"}, {"type": "BlinkController", "fields": {)" +
                              fields + "}}]}]}"));
  }

  BlinkController& Blinker() { return *FindAnywhere("Face")->GetComponent<BlinkController>(); }
  float Weight() {
    return FindAnywhere("Face")->GetComponent<sr::SkinnedMeshRenderer>()->GetBlendShapeWeight(0);
  }

  /// Runs `seconds` of real time frame by frame.
  std::vector<Sample> Record(double seconds) {
    std::vector<Sample> samples;
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) {
      Step();
      samples.push_back({sr::Time::time, Weight(), Blinker().BlinkProgress()});
    }
    return samples;
  }

  /// The frames that wrote a weight: a blink runs from the frame after its trigger (progress
  /// set to 100) until the first write of 1 or less.
  static std::vector<Sample> Writes(const std::vector<Sample>& samples) {
    std::vector<Sample> writes;
    for (size_t i = 1; i < samples.size(); ++i) {
      if (samples[i - 1].progress > 1.0f) writes.push_back(samples[i]);
    }
    return writes;
  }

  /// Times of the frames that triggered a blink: progress jumped to 100 from rest (routines
  /// run after the frame's weight update, so the trigger frame itself writes nothing).
  static std::vector<double> Triggers(const std::vector<Sample>& samples) {
    std::vector<double> times;
    for (size_t i = 0; i < samples.size(); ++i) {
      const bool resting = i == 0 || samples[i - 1].progress <= 1.0f;
      if (resting && samples[i].progress == 100.0f) times.push_back(samples[i].time);
    }
    return times;
  }

  static float Wave(double t, float speed) {
    return std::clamp(static_cast<float>(100.0 + 100.0 * std::sin(t * speed)), 0.0f, 100.0f);
  }
};

TEST_F(BlinkControllerTest, ByDefaultABlinkComesEveryTwoSecondsAndFollowsTheWaveToItsTrough) {
  Load("");
  Step();  // start: the first wait begins
  const double start = sr::Time::time;
  const std::vector<Sample> samples = Record(5.0);
  const std::vector<double> triggers = Triggers(samples);
  ASSERT_EQ(triggers.size(), 2u);
  EXPECT_NEAR(triggers[0] - start, 2.0, 1e-6);
  EXPECT_NEAR(triggers[1] - triggers[0], 2.0, kFrame + 1e-6);

  const std::vector<Sample> writes = Writes(samples);
  ASSERT_GE(writes.size(), 2u);
  for (size_t i = 0; i < writes.size(); ++i) {
    EXPECT_NEAR(writes[i].weight, Wave(writes[i].time, 10.0f), 1e-3f) << "t=" << writes[i].time;
    // Every write but each blink's last is above 1; the last of a blink is 1 or less.
    const bool last = i + 1 == writes.size() || writes[i + 1].time - writes[i].time > 1.5;
    EXPECT_EQ(writes[i].weight <= 1.0f, last) << "t=" << writes[i].time;
  }
  // Between blinks the last value stays on the mesh.
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i - 1].progress <= 1.0f && samples[i].progress <= 1.0f) {
      EXPECT_EQ(samples[i].weight, samples[i - 1].weight);
    }
  }
}

TEST_F(BlinkControllerTest, ATriggerAtTheWavesTroughBlinksForOneFrameOnly) {
  // Find when the first blink writes at the default speed, then choose a speed that puts the
  // wave's lowest point exactly there.
  Load("");
  Step();
  const std::vector<Sample> probe = Writes(Record(2.5));
  ASSERT_FALSE(probe.empty());
  const double firstWrite = probe[0].time;

  StartRun();
  const float speed = static_cast<float>(1.5 * M_PI / firstWrite);
  Load(R"("speed": )" + std::to_string(speed));
  Step();
  const std::vector<Sample> writes = Writes(Record(2.5));
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_NEAR(writes[0].time, firstWrite, 1e-9);
  EXPECT_LE(writes[0].weight, 1.0f);
}

TEST_F(BlinkControllerTest, RandomValuesApplyFromTheSecondCycleOn) {
  Load(R"("frequency": 3, "randomValues": true)");
  Step();
  const double start = sr::Time::time;
  const float drawnFrequency = Blinker().Frequency();
  EXPECT_GE(drawnFrequency, 1.5f);
  EXPECT_LE(drawnFrequency, 2.0f);
  EXPECT_GE(Blinker().Speed(), 10.0f);
  EXPECT_LE(Blinker().Speed(), 13.0f);

  const std::vector<double> triggers = Triggers(Record(7.5));
  ASSERT_GE(triggers.size(), 3u);
  EXPECT_NEAR(triggers[0] - start, 3.0, kFrame + 1e-6);  // the configured wait, not the drawn one
  EXPECT_NEAR(triggers[1] - triggers[0], drawnFrequency, kFrame + 1e-6);
  EXPECT_NEAR(triggers[2] - triggers[1], drawnFrequency, kFrame + 1e-6);
}

TEST_F(BlinkControllerTest, MultiBlinkingFollowsSeveralPeriodsWithWeightsInsideZeroToHundred) {
  Load(R"("multiBlinking": true, "frequency": 1)");
  Step();
  const std::vector<Sample> samples = Record(3.9);  // the next trigger comes at 4 s
  const std::vector<Sample> writes = Writes(samples);
  int closes = 0;  // frames at full closure, counted once per close
  for (size_t i = 0; i < writes.size(); ++i) {
    EXPECT_GE(writes[i].weight, 0.0f);
    EXPECT_LE(writes[i].weight, 100.0f);
    if (writes[i].weight < 50.0f && i + 1 < writes.size() && writes[i + 1].weight >= 50.0f) {
      ++closes;
    }
  }
  // 2 s at 10 rad/s is about three periods; the blink runs on past the 2 s to a trough.
  EXPECT_GE(closes, 3);
  ASSERT_FALSE(writes.empty());
  EXPECT_GE(writes.back().time - writes.front().time, 2.0);
  EXPECT_LE(writes.back().weight, 1.0f);
}

TEST_F(BlinkControllerTest, SlowMotionStretchesTheWaitByTheTimeScale) {
  Load("");
  Step();
  sr::Time::timeScale = 0.25f;
  const double realStart = sr::Time::unscaledTime;
  double firstTriggerReal = -1.0;
  for (int i = 0; i < 9 * 60 && firstTriggerReal < 0.0; ++i) {
    Step();
    if (Blinker().BlinkProgress() == 100.0f) firstTriggerReal = sr::Time::unscaledTime;
  }
  EXPECT_NEAR(firstTriggerReal - realStart, 8.0, 2 * kFrame);
}

}  // namespace
}  // namespace spellrun
