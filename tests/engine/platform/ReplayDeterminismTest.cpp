#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/math/Random.h"
#include "engine/platform/Replay.h"
#include "engine/platform/StateHash.h"
#include "engine/storage/StoredSettings.h"
#include "support/EngineTest.h"

namespace sr {
namespace {

using test::EngineTest;

// Walks towards the touch while it is held (with a random wobble, so the seed matters too),
// turns on each press, counts Space presses and notes its x on Return in the stored settings.
class TouchSteer final : public Behaviour {
 public:
  void OnFrame() override {
    Transform& transform = GetTransform();
    if (Input::GetTouchDown()) transform.Rotate(kUp, 15.0f);
    if (Input::GetTouch()) {
      const Vec3 target(Input::TouchPosition() / 100.0f, 0.0f);
      const Vec3 wobble(Random::Shared().Range(-0.01f, 0.01f), 0.0f, 0.0f);
      transform.SetPosition(transform.Position() +
                            (target - transform.Position()) * (2.0f * Time::deltaTime) + wobble);
    }
    StoredSettings& settings = StoredSettings::Current();
    if (Input::GetKeyDown(KeyCode::Space)) settings.SetInt("jumps", settings.GetInt("jumps") + 1);
    if (Input::GetKeyDown("return")) settings.SetFloat("where", transform.Position().x);
  }
};

// The input a player gives in frame `frame` (pushed before it).
using Script = std::function<void(int64_t frame, InputSystem& input)>;

void Play(int64_t frame, InputSystem& input, Vec2 dragEnd, bool jump) {
  if (frame == 3) input.PushTouch(TouchPhase::Down, {100.0f, 300.0f}, 0);
  if (frame > 3 && frame < 40) {
    const float t = static_cast<float>(frame - 3) / 37.0f;
    input.PushTouch(TouchPhase::Move, glm::mix(Vec2(100.0f, 300.0f), dragEnd, t), 0);
  }
  if (frame == 40) input.PushTouch(TouchPhase::Up, dragEnd, 0);
  if (frame == 50 && jump) input.PushKey(KeyCode::Space, true);
  if (frame == 52 && jump) input.PushKey(KeyCode::Space, false);
  if (frame == 55) input.PushKey(KeyCode::Return, true);
  if (frame == 58) input.PushTouch(TouchPhase::Down, {700.0f, 1500.0f}, 0);
  if (frame == 59) input.PushTouch(TouchPhase::Up, {700.0f, 1500.0f}, 0);
}

class ReplayDeterminismTest : public EngineTest {
 protected:
  static constexpr int64_t kFrames = 70;

  // A fresh run from empty stored settings, with the steering object in its scene.
  void FreshRun(uint64_t runSeed) {
    EndRun();
    std::filesystem::remove(DataDir() / "settings.json");
    StartRun(runSeed);
    Add<TouchSteer>(Create("Steerer"));
  }
  uint64_t Hash() { return StateHash::OfRun(GetScene(), GetRuntime().Settings()); }

  uint64_t Record(const Script& script, Replay& out, uint64_t runSeed = 4) {
    FreshRun(runSeed);
    out = Replay();
    out.seed = runSeed;
    out.scene = "Steer";
    ReplayRecorder recorder(out);
    GetInput().SetRecorder(&recorder);
    for (int64_t frame = 1; frame <= kFrames; ++frame) {
      script(frame, GetInput());
      Step();
    }
    GetInput().SetRecorder(nullptr);
    out.frames = Time::frameCount;
    return Hash();
  }

  uint64_t PlayBack(const Replay& replay) {
    FreshRun(replay.seed);
    ReplayPlayer player(replay);
    GetInput().SetFeed(&player);
    for (int64_t frame = 1; frame <= replay.frames; ++frame) {
      PushTouchDown({1.0f, 1.0f});  // live input must not leak into a playback
      Step();
    }
    GetInput().SetFeed(nullptr);
    return Hash();
  }
};

TEST_F(ReplayDeterminismTest, PlayingARecordingTwiceEndsInTheRecordedState) {
  Replay recorded;
  const uint64_t live = Record(
      [](int64_t f, InputSystem& in) {
        Play(f, in, {900, 1200}, true);
      },
      recorded);
  // The run did react, so equal hashes below mean something.
  EXPECT_EQ(GetRuntime().Settings().GetInt("jumps"), 1);
  EXPECT_GT(GetScene().Find("Steerer")->GetTransform().Position().x, 1.0f);
  ASSERT_EQ(recorded.frames, kFrames);
  ASSERT_FALSE(recorded.events.empty());

  EXPECT_EQ(PlayBack(recorded), live);
  EXPECT_EQ(PlayBack(recorded), live);
  Replay reread;
  std::string error;
  ASSERT_TRUE(Replay::Parse(recorded.ToText(), reread, error)) << error;
  EXPECT_EQ(PlayBack(reread), live) << "the file carries every bit the run needs";
}

TEST_F(ReplayDeterminismTest, DifferentInputOrSeedEndsInADifferentState) {
  Replay base, moved, noJump, otherSeed;
  const uint64_t baseHash = Record(
      [](int64_t f, InputSystem& in) {
        Play(f, in, {900, 1200}, true);
      },
      base);
  const uint64_t movedHash = Record(
      [](int64_t f, InputSystem& in) {
        Play(f, in, {901, 1200}, true);
      },
      moved);
  // The Space press only changes a stored setting: this shows the settings are in the hash.
  const uint64_t noJumpHash = Record(
      [](int64_t f, InputSystem& in) {
        Play(f, in, {900, 1200}, false);
      },
      noJump);
  const uint64_t seedHash = Record(
      [](int64_t f, InputSystem& in) {
        Play(f, in, {900, 1200}, true);
      },
      otherSeed, 5);
  EXPECT_NE(movedHash, baseHash);
  EXPECT_NE(noJumpHash, baseHash);
  EXPECT_NE(seedHash, baseHash);
  EXPECT_EQ(PlayBack(moved), movedHash);
  EXPECT_EQ(PlayBack(noJump), noJumpHash);
  EXPECT_EQ(PlayBack(otherSeed), seedHash);
}

TEST_F(ReplayDeterminismTest, AReplayShorterThanTheRunJustStopsFeeding) {
  Replay recorded;
  Record([](int64_t f, InputSystem& in) { Play(f, in, {900, 1200}, true); }, recorded);
  const uint64_t live = Hash();
  Replay longer = recorded;
  longer.frames = kFrames + 30;
  const uint64_t played = PlayBack(longer);  // 30 frames past the last event
  EXPECT_FALSE(Input::GetTouch());
  // Nothing moves without input, so the extra frames change nothing but the clock.
  EXPECT_EQ(played, live);
}

}  // namespace
}  // namespace sr
