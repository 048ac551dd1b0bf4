#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/ClipLibrary.h"
#include "engine/audio/MixDown.h"
#include "engine/core/Time.h"
#include "engine/platform/Replay.h"
#include "game/GameController.h"
#include "support/ShippedLevelTest.h"

namespace spellrun {
namespace {

/// What a player hears through a whole level: the sounds the shipped levels' winning replays
/// set off, mixed offline from the recording device as the platform mixer plays them.
using LevelSoundMixTest = test::ShippedLevelTest;

TEST_F(LevelSoundMixTest, NoLevelMixEverGoesPastFullScale) {
  StartOnLevel(0);
  const int levels = GameController::NumberOfLevels();
  ASSERT_GT(levels, 0);
  for (int level = 0; level < levels; ++level) {
    SCOPED_TRACE("level " + std::to_string(level + 1));
    sr::Replay replay;
    std::string error;
    ASSERT_TRUE(LoadWinningReplay(level, replay, error)) << error;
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
