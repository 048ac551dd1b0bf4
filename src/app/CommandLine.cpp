#include "app/CommandLine.h"

#include <charconv>
#include <string_view>

namespace sr {
namespace {

template <class Int>
bool ParseInt(std::string_view text, Int& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

const char* UsageText() {
  return "usage: spellrun [--headless] [--frames N] [--scene NAME] [--data-dir DIR] [--seed N]\n"
         "                [--record FILE] [--replay FILE] [--mute]\n"
         "                [--log-level debug|info|warning|error|off] [--check-assets] [--help]\n"
         "  --headless      run without a window, at fixed 1/60 s frames\n"
         "  --frames N      frames to run headless (default 600, or the replay's length)\n"
         "  --scene NAME    scene to start in (default Demo, or the replay's)\n"
         "  --data-dir DIR  where stored settings live (default: the per-user data directory)\n"
         "  --seed N        seed of the random generator (default 1, or the replay's)\n"
         "  --record FILE   write every frame's input, the seed and the step to FILE\n"
         "  --replay FILE   play back the input recorded in FILE instead of live input\n"
         "  --mute          play no sound\n"
         "  --check-assets  load every scene, template, sound and material, report each fault,\n"
         "                  exit 1 if any\n"
         "The summary line's hash covers every object's transform and the stored settings:\n"
         "two playbacks of one replay from the same stored settings print the same hash.\n";
}

bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
  for (int i = 0; i < argc; ++i) {
    const std::string_view flag = argv[i];
    auto value = [&](std::string_view& text) {
      if (i + 1 >= argc) {
        error = std::string(flag) + " needs a value";
        return false;
      }
      text = argv[++i];
      return true;
    };
    std::string_view text;
    if (flag == "--headless") {
      out.headless = true;
    } else if (flag == "--mute") {
      out.mute = true;
    } else if (flag == "--check-assets") {
      out.checkAssets = true;
    } else if (flag == "--help" || flag == "-h") {
      out.help = true;
    } else if (flag == "--frames") {
      if (!value(text)) return false;
      if (!ParseInt(text, out.frames) || out.frames < 0) {
        error = "--frames takes a whole number of frames, not '" + std::string(text) + "'";
        return false;
      }
      out.framesGiven = true;
    } else if (flag == "--seed") {
      if (!value(text)) return false;
      if (!ParseInt(text, out.seed)) {
        error = "--seed takes a non-negative whole number, not '" + std::string(text) + "'";
        return false;
      }
      out.seedGiven = true;
    } else if (flag == "--scene") {
      if (!value(text)) return false;
      out.scene = std::string(text);
      out.sceneGiven = true;
    } else if (flag == "--record" || flag == "--replay") {
      if (!value(text)) return false;
      if (text.empty()) {
        error = std::string(flag) + " takes a file";
        return false;
      }
      (flag == "--record" ? out.recordFile : out.replayFile) = std::string(text);
    } else if (flag == "--data-dir") {
      if (!value(text)) return false;
      if (text.empty()) {
        error = "--data-dir takes a directory";
        return false;
      }
      out.dataDir = std::string(text);
    } else if (flag == "--log-level") {
      if (!value(text)) return false;
      if (!ParseLogLevel(text, out.logLevel)) {
        error =
            "--log-level takes debug, info, warning, error or off, not '" + std::string(text) + "'";
        return false;
      }
    } else {
      error = "unknown option '" + std::string(flag) + "'";
      return false;
    }
  }
  return true;
}

}  // namespace sr
