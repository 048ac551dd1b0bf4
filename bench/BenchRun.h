#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/Runtime.h"

namespace sr::bench {

/// One app run on a scratch data folder and a scratch assets folder (benchmarks write the data
/// files they need), removed again when the run ends. Log lines are dropped unless they are
/// errors, so a faulty fixture still shows up.
class BenchRun {
 public:
  BenchRun() {
    static int runs = 0;
    root = std::filesystem::temp_directory_path() /
           ("spellrun-bench-" + std::to_string(::getpid()) + "-" + std::to_string(++runs));
    std::filesystem::create_directories(root / "assets" / "scenes");
    std::filesystem::create_directories(root / "assets" / "templates");
    Log::SetSink([](LogLevel level, std::string_view text) {
      if (level >= LogLevel::Error)
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    });
    RuntimeOptions options;
    options.dataDir = root / "data";
    options.assetsDir = root / "assets";
    runtime = std::make_unique<Runtime>(options);
  }
  ~BenchRun() {
    runtime.reset();
    Log::SetSink({});
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  BenchRun(const BenchRun&) = delete;
  BenchRun& operator=(const BenchRun&) = delete;

  Runtime& Run() { return *runtime; }
  Scene& GetScene() { return runtime->GetScene(); }

  /// Writes a data file under the run's assets folder, e.g. "templates/Crowd.json".
  void WriteAsset(const std::string& relativePath, const std::string& text) {
    const std::filesystem::path file = root / "assets" / relativePath;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

 private:
  std::filesystem::path root;
  std::unique_ptr<Runtime> runtime;
};

/// The frame length benchmarks drive the clock with, as tests and replays do.
constexpr double kFrame = 1.0 / 60.0;

}  // namespace sr::bench
