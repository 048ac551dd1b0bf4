/*
 * Checks that an app run is counted once, however often its scene is loaded, and that the next run
 * on the same data continues the count. Each test loads a small scene written by the fixture, then
 * reloads it or starts another run, and reads the counts from the "game_start" events. The event
 * recorder keeps its events across StartRun, so two runs show up as {1, 2}.
 */
#include "game/SessionCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/services/Analytics.h"
#include "engine/storage/StoredSettings.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

/// A scene with the counter and a controller, whose quit handling flushes the stored settings.
class SessionCounterTest : public sr::test::EngineTest {
 protected:
  SessionCounterTest() {
    // One bare template serves as both the level and the character the controller asks for.
    WriteAsset("templates/Empty.json",
               R"({"root": {"name": "Empty", "components": [{"type": "LevelSettings"}]}})");
    WriteAsset("scenes/MainScene.json", R"({"objects": [
      {"name": "Counter", "tag": "SessionCounter", "components": [{"type": "SessionCounter"}]},
      {"name": "GameController", "components": [{"type": "GameController", "fields": {
        "Levels": ["Empty"], "LevelWinGold": [0], "Characters": ["Empty"]}}]}]})");
  }

  void LoadMainScene() {
    ASSERT_TRUE(GetScene().LoadSceneNow("MainScene"));
    Step();
  }

  std::vector<int> GameStartCounts() {
    std::vector<int> counts;
    for (const sr::AnalyticsEvent& event : AnalyticsEvents().Events()) {
      if (event.name != "game_start") continue;
      const sr::AnalyticsValue* count = event.Field("count");
      // A "game_start" without a count becomes -1, so it fails the comparison instead of being
      // skipped.
      counts.push_back(count != nullptr ? std::get<int32_t>(*count) : -1);
    }
    return counts;
  }

  size_t Counters() {
    std::vector<sr::SceneObject*> counters;
    GetScene().FindAllWithTag(SessionCounter::SESSION_COUNTER_TAG, counters);
    return counters.size();
  }
};

TEST_F(SessionCounterTest, OneAppStartPerRunHoweverOftenTheSceneIsLoaded) {
  LoadMainScene();
  EXPECT_TRUE(sr::Analytics::IsInitialized());
  for (int reload = 0; reload < 3; ++reload) {
    GetScene().LoadScene("MainScene");
    // LoadScene does not load on the spot as LoadSceneNow does; the frames stepped here let the
    // reload happen and the new copy start.
    Step(2);
    EXPECT_EQ(Counters(), 1u);  // the survivor; each new copy removed itself
  }
  EXPECT_EQ(GameStartCounts(), std::vector<int>{1});
}

TEST_F(SessionCounterTest, TheNextRunOnTheSameDataCountsTwoEvenWithoutALevelPlayed) {
  LoadMainScene();
  GetRuntime().Quit();  // the controller flushes the count
  StartRun();
  LoadMainScene();
  EXPECT_EQ(GameStartCounts(), (std::vector<int>{1, 2}));
  EXPECT_EQ(sr::StoredSettings::Current().GetInt("PREFKEY_sessions_count"), 2);
}

TEST_F(SessionCounterTest, TheCountIsStoredWhenItIsCountedSoAKilledRunCannotReuseIt) {
  LoadMainScene();
  // Read before any Quit, so the count must have reached the file by itself.
  sr::StoredSettings onDisk(sr::StoredSettings::Current().File());
  ASSERT_EQ(onDisk.Load(), sr::StoredSettings::LoadResult::Loaded);
  EXPECT_EQ(onDisk.GetInt("PREFKEY_sessions_count"), 1);
  StartRun();  // the first run ends without a flush of its own, as a killed one does
  LoadMainScene();
  EXPECT_EQ(GameStartCounts(), (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace spellrun
