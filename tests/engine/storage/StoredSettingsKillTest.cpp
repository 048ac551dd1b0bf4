#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/storage/StoredSettings.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

// A writer that saves rising progress as fast as it can, killed with SIGKILL at a random moment
// of each round (so sometimes in the middle of a save): every round the next start must read a
// whole file whose progress is never below what an earlier start read.
TEST(StoredSettingsKillTest, AKilledSaveNeverLosesOrDamagesStoredProgress) {
  std::string pattern = (fs::temp_directory_path() / "settings-kill-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path file = fs::path(pattern) / "settings.json";
  Log::SetLevel(LogLevel::Off);  // the writer's child inherits it
  std::mt19937 random(7);
  int seen = 0;
  constexpr int kRounds = 60;
  for (int round = 0; round < kRounds; ++round) {
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      StoredSettings store(file);
      store.Load();
      for (int gold = store.GetInt("Gold") + 1;; ++gold) {
        store.SetInt("Gold", gold);
        store.SetFloat("AudioVolume", static_cast<float>(gold % 100) / 100.0f);
        store.Flush();
      }
    }
    // The moment of the kill is the point of the test, so it is left to the clock.
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<>(200, 20000)(random)));
    ::kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own";

    StoredSettings store(file);
    const StoredSettings::LoadResult result = store.Load();
    if (result == StoredSettings::LoadResult::Missing && seen == 0) continue;  // killed early
    ASSERT_EQ(result, StoredSettings::LoadResult::Loaded) << "round " << round;
    const int gold = store.GetInt("Gold");
    EXPECT_GE(gold, seen) << "round " << round << ": progress went back";
    seen = gold;
  }
  Log::SetLevel(LogLevel::Info);
  EXPECT_GT(seen, 0) << "no round saved anything";
  std::error_code ignored;
  fs::remove_all(pattern, ignored);
}

}  // namespace
}  // namespace sr
