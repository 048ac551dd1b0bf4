#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"

namespace sr {

/// What the program was asked to do.
struct CommandLine {
  bool headless = false;            ///< --headless: no window, fixed 1/60 s frames
  int64_t frames = 600;             ///< --frames N: frames to run headless
  std::string scene = "MainScene";  ///< --scene NAME: the scene to start in
  std::filesystem::path dataDir;    ///< --data-dir DIR: empty = the per-user data directory
  uint64_t seed = 1;                ///< --seed N: seed of the shared random generator
  bool mute = false;                ///< --mute: no sound
  bool checkAssets = false;         ///< --check-assets: load every asset, report faults, exit
  bool checkLevels = false;         ///< --check-levels: check every level, report faults, exit
  std::filesystem::path exportSoundsDir;  ///< --export-sounds DIR: write every clip as WAV, exit
  LogLevel logLevel = LogLevel::Info;     ///< --log-level LEVEL
  bool help = false;                      ///< --help
  std::filesystem::path recordFile;       ///< --record FILE: write the run's input here; empty = no
  std::filesystem::path replayFile;       ///< --replay FILE: play this input back; empty = live
  int windowWidth = 0;                    ///< --window WxH: view width, pixels; 0 = the default
  int windowHeight = 0;                   ///< --window WxH: view height, pixels; 0 = the default
  bool fullscreen = false;                ///< --fullscreen: fill the desktop
  std::filesystem::path screenshotFile;   ///< --screenshot FILE: write a frame as PNG; empty = no
  int64_t screenshotFrame = 0;            ///< --at-frame N: the frame to write (1 = the first)
  int64_t level = -1;                     ///< --level N: play level N (0-based); -1 = as stored

  // Which values were given, so that a replay's own seed, scene and length fill in the rest.
  bool framesGiven = false;  ///< --frames appeared
  bool sceneGiven = false;   ///< --scene appeared
  bool seedGiven = false;    ///< --seed appeared
};

/// Reads the arguments (without the program name). Returns false with `error` naming the
/// unknown flag or bad value, or the flags that do not go together (--screenshot needs
/// --at-frame and the other way round; --at-frame beyond a given --frames).
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);

/// The usage text printed for --help and after a bad command line.
const char* UsageText();

}  // namespace sr
