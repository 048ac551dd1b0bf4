#pragma once

// A fixture over the shipped game: MainScene started on any level as from a fresh install, and
// the replays that win the levels.

#include <filesystem>
#include <string>

#include "engine/core/Scene.h"
#include "engine/platform/Replay.h"
#include "engine/storage/StoredSettings.h"
#include "game/GameController.h"
#include "support/EngineTest.h"

namespace spellrun::test {

/// Runs on the shipped assets.
class ShippedLevelTest : public sr::test::EngineTest {
 protected:
  ShippedLevelTest() { UseShippedAssets(); }

  /// A fresh install, MainScene loaded with `level` selected and unlocked (as --level does).
  void StartOnLevel(int level) {
    EndRun();
    std::filesystem::remove_all(DataDir());
    StartRun();
    sr::StoredSettings& settings = sr::StoredSettings::Current();
    settings.SetInt(GameController::CURRENT_LEVEL_PREF_KEY, level);
    settings.SetInt(GameController::MAX_AVAILABLE_LEVEL_PREF_KEY, level);
    ASSERT_TRUE(GetScene().LoadSceneNow("MainScene"));
  }

  /// Loads the replay that wins `level` (from 0): assets/replays/Level<N>.replay, N from 1.
  bool LoadWinningReplay(int level, sr::Replay& replay, std::string& error) {
    const std::filesystem::path file =
        AssetsDir() / "replays" / ("Level" + std::to_string(level + 1) + ".replay");
    return sr::Replay::Load(file, replay, error);
  }
};

}  // namespace spellrun::test
