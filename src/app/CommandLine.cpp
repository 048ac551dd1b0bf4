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
         "                [--log-level debug|info|warning|error|off] [--check-assets] [--help]\n"
         "  --headless      run without a window, at fixed 1/60 s frames\n"
         "  --frames N      frames to run headless (default 600)\n"
         "  --scene NAME    scene to start in (default Demo)\n"
         "  --data-dir DIR  where stored settings live (default: the per-user data directory)\n"
         "  --seed N        seed of the random generator (default 1)\n"
         "  --check-assets  load every scene and template, report each fault, exit 1 if any\n";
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
    } else if (flag == "--seed") {
      if (!value(text)) return false;
      if (!ParseInt(text, out.seed)) {
        error = "--seed takes a non-negative whole number, not '" + std::string(text) + "'";
        return false;
      }
    } else if (flag == "--scene") {
      if (!value(text)) return false;
      out.scene = std::string(text);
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
