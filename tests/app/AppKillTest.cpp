#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/storage/StoredSettings.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

// The "count" of every "game_start" the data directory's analytics file holds, in order.
std::vector<int> GameStartCounts(const fs::path& dataDir) {
  std::vector<int> counts;
  std::ifstream in(dataDir / "analytics.jsonl");
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
    if (event.is_object() && event.value("name", "") == "game_start")
      counts.push_back(event["fields"].value("count", -1));
  }
  return counts;
}

// Waits until the analytics file holds more than `seen` starts, for at most a minute.
void WaitForMoreStarts(const fs::path& dataDir, size_t seen) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (GameStartCounts(dataDir).size() <= seen && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// The real program, killed with SIGKILL at a random moment of each run: every run that reported
// its start reported a new app-run number, and the settings it leaves always load.
TEST(AppKillTest, AKilledRunNeitherReusesTheAppRunCountNorDamagesTheSettings) {
  std::string pattern = (fs::temp_directory_path() / "spellrun-kill-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dataDir = pattern;
  std::mt19937 random(11);
  int storedCount = 0;
  for (int round = 0; round < 8; ++round) {
    const pid_t run = ::fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
      ::execl(SPELLRUN_BINARY, SPELLRUN_BINARY, "--headless", "--frames", "1000000", "--data-dir",
              dataDir.c_str(), "--log-level", "error", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The moment of the kill is the point of the test, so it is left to the clock. Every other
    // run is first let reach its start (however slow the machine), so that starts are seen.
    if (round % 2 == 1) WaitForMoreStarts(dataDir, GameStartCounts(dataDir).size());
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<>(0, 1300)(random)));
    ::kill(run, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(run, &status, 0), run);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the run ended on its own";

    StoredSettings settings(dataDir / "settings.json");
    const StoredSettings::LoadResult result = settings.Load();
    if (result == StoredSettings::LoadResult::Missing) continue;  // killed before its start
    ASSERT_EQ(result, StoredSettings::LoadResult::Loaded) << "round " << round;
    const int count = settings.GetInt("PREFKEY_sessions_count");
    EXPECT_GE(count, storedCount) << "round " << round << ": the count went back";
    storedCount = count;
  }
  const std::vector<int> counts = GameStartCounts(dataDir);
  ASSERT_FALSE(counts.empty()) << "no run reached its start";
  // A run killed between storing its number and sending it leaves a gap, never a repeat.
  for (size_t i = 1; i < counts.size(); ++i)
    EXPECT_GT(counts[i], counts[i - 1])
        << "the app-run numbers sent: " << ::testing::PrintToString(counts);
  std::error_code ignored;
  fs::remove_all(dataDir, ignored);
}

}  // namespace
}  // namespace sr
