/*
 * Turns the argument array into a CommandLine in one pass from left to right, followed by a check
 * of the flags that depend on one another. ParseCommandLine builds a Parser on references to the
 * caller's CommandLine and error string, so values land there as they are read and stay there if a
 * later argument fails. Flag sets the plain switches itself and hands flags with a value to a
 * Read* method, which takes the next argument through Value. The first fault ends the pass with
 * false and one message.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <string_view>

namespace sr {
namespace {

constexpr int kMaxWindowSide = 16384;  // pixels; larger than any display or GL surface

// Succeeds only if from_chars consumes the whole text, so "", " 5", "+5" and "12x" fail, as does a
// number too large for Int. A failed call can still have written to out: "12x" leaves 12 there.
template <class Int>
bool ParseInt(std::string_view text, Int& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// "540x960": two positive whole numbers around one 'x'.
bool ParseSize(std::string_view text, int& width, int& height) {
  // The first 'x' splits the text, so "5x4x3" fails because "4x3" is not a whole number.
  const size_t cross = text.find('x');
  if (cross == std::string_view::npos) return false;
  if (!ParseInt(text.substr(0, cross), width) || !ParseInt(text.substr(cross + 1), height))
    return false;
  return width > 0 && height > 0 && width <= kMaxWindowSide && height <= kMaxWindowSide;
}

// Walks the arguments; each Read* handles one flag that takes a value.
class Parser {
 public:
  Parser(int count, const char* const* values, CommandLine& options, std::string& message)
      : argc(count), argv(values), out(options), error(message) {}

  bool Run();

 private:
  bool Flag(std::string_view flag);
  bool Value(std::string_view flag, std::string_view& text);
  bool ReadNumber(std::string_view flag);
  bool ReadPath(std::string_view flag);
  bool ReadWindow(std::string_view flag);
  bool ReadLogLevel(std::string_view flag);
  bool Check();

  int argc;
  const char* const* argv;
  CommandLine& out;
  std::string& error;
  // Index of the argument in hand. It is a member because Value moves it past a flag's value.
  int i = 0;
};

bool Parser::Run() {
  // With "--frames 60 --mute", Value moves i from 0 to 1 to take "60", and ++i then brings it to
  // "--mute" at 2.
  for (i = 0; i < argc; ++i) {
    if (!Flag(argv[i])) return false;
  }
  // The flags are compared only after all of them are read, so their order on the command line
  // does not matter.
  return Check();
}

bool Parser::Flag(std::string_view flag) {
  if (flag == "--headless") {
    out.headless = true;
  } else if (flag == "--mute") {
    out.mute = true;
  } else if (flag == "--fullscreen") {
    out.fullscreen = true;
  } else if (flag == "--check-assets") {
    out.checkAssets = true;
  } else if (flag == "--check-levels") {
    out.checkLevels = true;
  } else if (flag == "--help" || flag == "-h") {
    // The pass goes on after --help, so an unknown option behind it still makes the parse fail.
    out.help = true;
  } else if (flag == "--frames" || flag == "--seed" || flag == "--at-frame" || flag == "--level") {
    return ReadNumber(flag);
  } else if (flag == "--scene" || flag == "--record" || flag == "--replay" ||
             flag == "--data-dir" || flag == "--screenshot" || flag == "--export-sounds") {
    return ReadPath(flag);
  } else if (flag == "--window") {
    return ReadWindow(flag);
  } else if (flag == "--log-level") {
    return ReadLogLevel(flag);
  } else {
    error = "unknown option '" + std::string(flag) + "'";
    return false;
  }
  return true;
}

bool Parser::Value(std::string_view flag, std::string_view& text) {
  if (i + 1 >= argc) {
    error = std::string(flag) + " needs a value";
    return false;
  }
  // The next argument is taken as it stands, even if it looks like a flag: "--record --mute"
  // records to a file named "--mute" and leaves the sound on.
  text = argv[++i];
  return true;
}

bool Parser::ReadNumber(std::string_view flag) {
  std::string_view text;
  if (!Value(flag, text)) return false;
  if (flag == "--seed") {
    // The seed is unsigned, so ParseInt itself refuses "-1" and no range test is needed.
    out.seedGiven = ParseInt(text, out.seed);
    if (out.seedGiven) return true;
    error = "--seed takes a non-negative whole number, not '" + std::string(text) + "'";
    return false;
  }
  if (flag == "--level") {
    // Accepts 0 to 999. Whether the game has such a level is not decided here.
    if (ParseInt(text, out.level) && out.level >= 0 && out.level < 1000) return true;
    error = "--level takes a level number from 0, not '" + std::string(text) + "'";
    // ParseInt may have stored the refused number, so the value for "as stored" is put back.
    out.level = -1;
    return false;
  }
  // From here --frames and --at-frame share one path and differ in target and lower bound.
  // --frames 0 is accepted, but --at-frame starts at 1 because Check reads a screenshotFrame of 0
  // as "not given".
  int64_t& target = flag == "--frames" ? out.frames : out.screenshotFrame;
  const int64_t least = flag == "--frames" ? 0 : 1;
  if (!ParseInt(text, target) || target < least) {
    error = flag == "--frames"
                ? "--frames takes a whole number of frames, not '" + std::string(text) + "'"
                : "--at-frame takes a frame number from 1, not '" + std::string(text) + "'";
    return false;
  }
  // Set only once the number is accepted. Check needs it to tell a given 600 from the default 600.
  if (flag == "--frames") out.framesGiven = true;
  return true;
}

bool Parser::ReadPath(std::string_view flag) {
  std::string_view text;
  if (!Value(flag, text)) return false;
  // A scene is a name and not a path, so it is stored before the empty test, which covers the
  // flags that name a file or folder.
  if (flag == "--scene") {
    out.scene = std::string(text);
    out.sceneGiven = true;
    return true;
  }
  // An empty path means "not asked for" in CommandLine, so storing one would silently switch the
  // flag off.
  if (text.empty()) {
    const bool folder = flag == "--data-dir" || flag == "--export-sounds";
    error = std::string(flag) + (folder ? " takes a directory" : " takes a file");
    return false;
  }
  if (flag == "--record") out.recordFile = std::string(text);
  if (flag == "--replay") out.replayFile = std::string(text);
  if (flag == "--data-dir") out.dataDir = std::string(text);
  if (flag == "--screenshot") out.screenshotFile = std::string(text);
  if (flag == "--export-sounds") out.exportSoundsDir = std::string(text);
  return true;
}

bool Parser::ReadWindow(std::string_view flag) {
  std::string_view text;
  if (!Value(flag, text)) return false;
  if (ParseSize(text, out.windowWidth, out.windowHeight)) return true;
  error = "--window takes a size WIDTHxHEIGHT in pixels from 1 to " +
          std::to_string(kMaxWindowSide) + ", such as 540x960, not '" + std::string(text) + "'";
  return false;
}

bool Parser::ReadLogLevel(std::string_view flag) {
  std::string_view text;
  if (!Value(flag, text)) return false;
  if (ParseLogLevel(text, out.logLevel)) return true;
  error = "--log-level takes debug, info, warning, error or off, not '" + std::string(text) + "'";
  return false;
}

// What no single flag can tell.
bool Parser::Check() {
  const bool shot = !out.screenshotFile.empty();
  // The two flags work only as a pair. ReadPath refuses empty names and ReadNumber refuses frames
  // below 1, so an empty file or a frame of 0 here means that the flag is absent.
  if (shot != (out.screenshotFrame > 0)) {
    error = shot ? "--screenshot needs --at-frame N" : "--at-frame needs --screenshot FILE";
    return false;
  }
  // With --frames 100, --at-frame 100 passes and 101 is refused, since the run would end before
  // that frame. Without --frames there is no given length to compare with.
  if (shot && out.framesGiven && out.frames < out.screenshotFrame) {
    error = "--at-frame " + std::to_string(out.screenshotFrame) +
            " comes after the last frame (--frames " + std::to_string(out.frames) + ")";
    return false;
  }
  return true;
}

}  // namespace

// Written by hand and not derived from Parser::Flag, so a new flag or a changed default must be
// entered here as well.
const char* UsageText() {
  return "usage: spellrun [--headless] [--frames N] [--scene NAME] [--data-dir DIR] [--seed N]\n"
         "                [--window WxH] [--fullscreen] [--screenshot FILE --at-frame N]\n"
         "                [--record FILE] [--replay FILE] [--level N] [--mute]\n"
         "                [--log-level debug|info|warning|error|off] [--check-assets]\n"
         "                [--check-levels] [--export-sounds DIR] [--help]\n"
         "  --headless      run without a window, at fixed 1/60 s frames\n"
         "  --frames N      frames to run (headless: default 600, or the replay's length;\n"
         "                  in a window: until it is closed)\n"
         "  --scene NAME    scene to start in (default MainScene, or the replay's)\n"
         "  --data-dir DIR  where stored settings and screenshots go (default: the per-user\n"
         "                  data directory)\n"
         "  --seed N        seed of the random generator (default 1, or the replay's)\n"
         "  --window WxH    window size in pixels (default 540x960); headless: the size of the\n"
         "                  view (default 1080x1920)\n"
         "  --fullscreen    fill the desktop\n"
         "  --screenshot FILE --at-frame N\n"
         "                  write frame N (from 1) as a PNG, then end the run; headless runs\n"
         "                  draw it offscreen. In a window F12 saves screenshot-NNNN.png in the\n"
         "                  data directory\n"
         "  --record FILE   write every frame's input, the seed, the step, the scene, the\n"
         "                  level and the view's size to FILE\n"
         "  --replay FILE   play back the input recorded in FILE instead of live input, in its\n"
         "                  scene, on its level, with its seed; in a view of its shape that fits\n"
         "                  the window (a 9:16 replay at --window 960x540 plays at 304x540;\n"
         "                  never --fullscreen).\n"
         "                  A replay of another scene than --scene or of another level than\n"
         "                  --level, or of a scene or level the game lacks, exits 2\n"
         "  --level N       select level N (from 0) and unlock it before the scene starts;\n"
         "                  stored with the progress at the next save\n"
         "  --mute          play no sound\n"
         "  --check-assets  load every scene, template, model, sound and material, report each\n"
         "                  fault, exit 1 if any\n"
         "  --check-levels  check every level as the game builds it: start and finish tiles, an\n"
         "                  \"Endpoint\" trigger, side walls, placed objects inside and on the\n"
         "                  floor, typed traps, highlight markers, a replay; one line per\n"
         "                  fault, exit 1 if any\n"
         "  --export-sounds DIR\n"
         "                  synthesise every sound and write it to DIR as <name>.wav (mono\n"
         "                  16-bit, 44100 Hz), then exit; 1 if a sound cannot be made or written\n"
         "A headless run ends with one summary line: frames, game time, objects, a hash and how\n"
         "the run ended: \"won level N\" or \"lost level N\" (N from 0, as for --level),\n"
         "\"playing level N\", \"in menu\", or \"no level\" in a scene without levels.\n"
         "The hash covers every object's transform and the stored settings: two playbacks of\n"
         "one replay in one view from the same stored settings print the same hash.\n";
}

// argv must start at the first real argument, since Run reads from index 0. Fields whose flags do
// not appear keep the values that out came with.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
  return Parser(argc, argv, out, error).Run();
}

}  // namespace sr
