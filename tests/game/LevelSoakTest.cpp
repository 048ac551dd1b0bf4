#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/storage/StoredSettings.h"
#include "game/GameController.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

namespace fs = std::filesystem;

/// Every shipped level, played by random fingers from a fresh install: touches anywhere (menus,
/// joysticks, the results panel), drags, pauses and focus changes. Under the sanitizers a crash,
/// leak or undefined behaviour fails the run; the test itself checks that nothing was logged as
/// an error and that the stored settings on disk stay readable and in range.
class LevelSoakTest : public sr::test::EngineTest {
 protected:
  LevelSoakTest() { UseShippedAssets(); }

  static constexpr int kFrames = 1800;  // 30 s of play per level

  void Soak(int level, uint32_t randomSeed) {
    std::mt19937 random(randomSeed);
    const auto chance = [&](double p) {
      return std::uniform_real_distribution<>(0, 1)(random) < p;
    };
    const auto anywhere = [&] {
      return sr::Vec2(std::uniform_real_distribution<float>(0, float(sr::Screen::width))(random),
                      std::uniform_real_distribution<float>(0, float(sr::Screen::height))(random));
    };
    if (GameController* controller = GameController::Instance()) controller->CheckForIntro();
    bool down = false;
    sr::Vec2 finger(0.0f);
    for (int frame = 0; frame < kFrames; ++frame) {
      if (!down && chance(0.08)) {
        finger = anywhere();
        PushTouchDown(finger);
        down = true;
      } else if (down && chance(0.1)) {
        PushTouchUp(finger);
        down = false;
      } else if (down) {
        finger += sr::Vec2(std::normal_distribution<float>(0, 40)(random),
                           std::normal_distribution<float>(0, 60)(random));
        PushTouchMove(finger);
      }
      if (chance(0.003)) {
        GetScene().NotifyAppPause(true);
        GetScene().NotifyAppPause(false);
      }
      if (chance(0.003)) {
        GetScene().NotifyAppFocus(false);
        GetScene().NotifyAppFocus(true);
      }
      Step();
      // A claimed result reloads the scene; the next level starts like the first.
      if (frame % 120 == 0)
        if (GameController* controller = GameController::Instance();
            controller != nullptr &&
            controller->CurrentGameState == GameController::GameState::Menu)
          controller->CheckForIntro();
    }
    SCOPED_TRACE("level " + std::to_string(level + 1) + ", seed " + std::to_string(randomSeed));
    for (const auto& line : Log().Lines())
      EXPECT_LT(line.level, sr::LogLevel::Error) << line.text;
    GetRuntime().Quit();  // flushes, as closing the app does
    sr::StoredSettings onDisk(sr::StoredSettings::Current().File());
    ASSERT_EQ(onDisk.Load(), sr::StoredSettings::LoadResult::Loaded);
    EXPECT_GE(onDisk.GetInt(GameController::GOLD_PREF_KEY), 0);
    const int current = onDisk.GetInt(GameController::CURRENT_LEVEL_PREF_KEY);
    EXPECT_GE(current, 0);
    EXPECT_LT(current, GameController::NumberOfLevels());
  }
};

TEST_F(LevelSoakTest, RandomFingersOnEveryLevelNeitherCrashNorDamageTheStoredSettings) {
  EndRun();
  StartRun();  // on the shipped assets
  ASSERT_TRUE(GetScene().LoadSceneNow("MainScene"));
  const int levels = GameController::NumberOfLevels();
  ASSERT_GT(levels, 0);
  for (int level = 0; level < levels; ++level) {
    EndRun();
    fs::remove_all(DataDir());
    StartRun();
    sr::StoredSettings::Current().SetInt(GameController::CURRENT_LEVEL_PREF_KEY, level);
    sr::StoredSettings::Current().SetInt(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, level);
    ASSERT_TRUE(GetScene().LoadSceneNow("MainScene"));
    Step();
    Log().Clear();
    Soak(level, 1000u + static_cast<uint32_t>(level));
  }
}

}  // namespace
}  // namespace spellrun
