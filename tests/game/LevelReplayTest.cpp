#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/platform/Replay.h"
#include "game/GameController.h"
#include "player/PlayerController.h"
#include "support/ShippedLevelTest.h"

namespace spellrun {
namespace {

using State = PlayerController::PlayerState;

/// Every shipped level has a replay, assets/replays/Level<N>.replay (N from 1), that wins it when
/// played from a fresh install as `--replay` alone plays it: in the scene and on the level the
/// file states.
class LevelReplayTest : public test::ShippedLevelTest {
 protected:
  /// Plays the replay; "" when the level was won, else what went wrong and where.
  std::string Play(int level, const sr::Replay& replay) {
    sr::ReplayPlayer player(replay);
    GetInput().SetFeed(&player);
    std::ostringstream trail;  // where the runner was, once a second, for the failure message
    std::string outcome;
    for (int64_t frame = 1; frame <= replay.frames && outcome.empty(); ++frame) {
      Step();
      const PlayerController* runner = GameController::playerController->Get();
      if (runner == nullptr) continue;
      const sr::Vec3 at = runner->GetTransform().Position();
      if (frame % 60 == 0) trail << " " << frame << ":(" << at.x << ", " << at.z << ")";
      std::ostringstream where;
      where << "level " << level + 1 << ": ";
      if (runner->CurrentPlayerState == State::Won) return "";
      if (runner->CurrentPlayerState == State::Lost) {
        where << "lost at frame " << frame << " at x " << at.x << ", z " << at.z;
        outcome = where.str();
      } else if (frame == replay.frames) {
        where << "the replay ended at frame " << frame << " without a win, at x " << at.x << ", z "
              << at.z;
        outcome = where.str();
      }
    }
    GetInput().SetFeed(nullptr);
    return outcome + "\n  runner at frame:(x, z):" + trail.str();
  }
};

TEST_F(LevelReplayTest, EveryShippedLevelHasAReplayThatWinsIt) {
  StartOnLevel(0);
  const int levels = GameController::NumberOfLevels();
  ASSERT_GT(levels, 0);
  for (int level = 0; level < levels; ++level) {
    sr::Replay replay;
    std::string error;
    if (!LoadWinningReplay(level, replay, error)) {
      ADD_FAILURE() << "level " << level + 1 << ": " << error;
      continue;
    }
    EXPECT_EQ(replay.scene, "MainScene") << "level " << level + 1;
    EXPECT_EQ(replay.level, level) << "level " << level + 1 << "'s replay plays another level";
    if (replay.scene != "MainScene" || replay.level != level) continue;
    StartOnLevel(static_cast<int>(replay.level));
    const std::string outcome = Play(level, replay);
    EXPECT_EQ(outcome, "") << outcome;
    if (outcome.empty()) {
      // The win reached the game controller, and the run picked up money on its way.
      EXPECT_EQ(GameController::Instance()->CurrentGameState, GameController::GameState::End);
      EXPECT_GT(GameController::Instance()->SessionGold(), 0) << "level " << level + 1;
    }
  }
}

}  // namespace
}  // namespace spellrun
