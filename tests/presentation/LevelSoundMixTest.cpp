#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/ClipLibrary.h"
#include "engine/audio/MixDown.h"
#include "engine/core/Time.h"
#include "engine/platform/Replay.h"
#include "engine/storage/StoredSettings.h"
#include "game/GameController.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

namespace fs = std::filesystem;

/// What a player hears through a whole level: the sounds the shipped levels' winning replays
/// set off, mixed offline from the recording device as the platform mixer plays them.
class LevelSoundMixTest : public sr::test::EngineTest {
 protected:
  LevelSoundMixTest() { UseShippedAssets(); }

  void StartOnLevel(int level) {
    EndRun();
    fs::remove_all(DataDir());
    StartRun();
    sr::StoredSettings& settings = sr::StoredSettings::Current();
    settings.SetInt(GameController::CURRENT_LEVEL_PREF_KEY, level);
    settings.SetInt(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, level);
    ASSERT_TRUE(GetScene().LoadSceneNow("MainScene"));
  }
};

TEST_F(LevelSoundMixTest, NoLevelsMixEverGoesPastFullScale) {
  StartOnLevel(0);
  const int levels = GameController::NumberOfLevels();
  ASSERT_GT(levels, 0);
  for (int level = 0; level < levels; ++level) {
    SCOPED_TRACE("level " + std::to_string(level + 1));
    sr::Replay replay;
    std::string error;
    const fs::path file =
        AssetsDir() / "replays" / ("Level" + std::to_string(level + 1) + ".replay");
    ASSERT_TRUE(sr::Replay::Load(file, replay, error)) << error;
    StartOnLevel(level);
    Audio().ClearPlayed();
    sr::ReplayPlayer player(replay);
    GetInput().SetFeed(&player);
    Step(static_cast<int>(replay.frames));
    GetInput().SetFeed(nullptr);

    std::set<std::string> heard;
    for (const auto& play : Audio().Played())
      heard.insert(play.clip);
    // A level that sounds at all: the menu click, pickups, the win.
    EXPECT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.count("win"), 1u);

    const std::vector<float> mix = sr::MixDown(
        Audio(), [](const std::string& name) { return sr::ClipLibrary::Current().Get(name); },
        sr::Time::unscaledTime + 2.0);
    float peak = 0.0f;
    for (float sample : mix)
      peak = std::max(peak, std::fabs(sample));
    RecordProperty("level" + std::to_string(level + 1) + "_peak_dbfs",
                   std::to_string(20.0 * std::log10(std::max(peak, 1e-9f))));
    EXPECT_LE(peak, 1.0f) << "the mix clips";
    EXPECT_GT(peak, 0.1f) << "the mix is nearly silent";
  }
}

}  // namespace
}  // namespace spellrun
