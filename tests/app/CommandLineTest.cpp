/*
 * Feeds argument lists to ParseCommandLine and checks the options or the error text that comes
 * back. Accepted and refused inputs sit in two tables, and each row is parsed into a fresh
 * CommandLine and an empty error string. An accepted row must return true, satisfy its predicate
 * and leave the error empty, while a refused row must return false and put the expected text in
 * the error. The last test checks the text of UsageText.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace sr {
namespace {

// The list holds just the options, with no program name in front, so its first entry is already
// read as a flag. An empty list passes a count of 0 with a data pointer that may be null, so the
// parser has to go by the count.
bool Parse(const std::vector<const char*>& args, CommandLine& out, std::string& error) {
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), out, error);
}

TEST(CommandLineTest, NoArgumentsGiveTheDefaults) {
  CommandLine options;
  std::string error;
  ASSERT_TRUE(Parse({}, options, error));
  EXPECT_FALSE(options.headless);
  // A given --frames 600 yields this same number, so the value alone can't show whether the flag
  // was used. That is what framesGiven is for, and seedGiven for the seed of 1.
  EXPECT_EQ(options.frames, 600);
  EXPECT_EQ(options.scene, "MainScene");
  EXPECT_TRUE(options.dataDir.empty());
  EXPECT_EQ(options.seed, 1u);
  EXPECT_FALSE(options.checkAssets);
  EXPECT_FALSE(options.mute);
  EXPECT_EQ(options.logLevel, LogLevel::Info);
  EXPECT_FALSE(options.help);
  // Zero lies outside the 1 to 16384 that --window takes, so it can't be mistaken for a given
  // size. The screenshotFrame of 0 below works alike, since --at-frame starts from 1.
  EXPECT_EQ(options.windowWidth, 0);
  EXPECT_FALSE(options.fullscreen);
  EXPECT_TRUE(options.screenshotFile.empty());
  EXPECT_EQ(options.screenshotFrame, 0);
}

struct GoodCase {
  std::vector<const char*> args;
  std::function<bool(const CommandLine&)> holds;
};

TEST(CommandLineTest, EveryFlagIsRead) {
  // The rows fix the edges of what is accepted: 0 frames and seed 0 are valid, the seed reaches
  // 2^64 - 1, and --window takes both 1 and 16384. A repeated flag is no error and its last value
  // wins, so --frames 5 --frames 9 gives 9. A screenshot frame equal to the frame count still
  // passes, as 30 with 30 does.
  const GoodCase cases[] = {
      {{"--headless"}, [](const CommandLine& o) { return o.headless; }},
      {{"--frames", "0"}, [](const CommandLine& o) { return o.frames == 0; }},
      {{"--frames", "120"}, [](const CommandLine& o) { return o.frames == 120; }},
      {{"--scene", "Level 2"}, [](const CommandLine& o) { return o.scene == "Level 2"; }},
      {{"--data-dir", "/tmp/d"}, [](const CommandLine& o) { return o.dataDir == "/tmp/d"; }},
      {{"--seed", "0"}, [](const CommandLine& o) { return o.seed == 0u; }},
      {{"--seed", "18446744073709551615"},
       [](const CommandLine& o) { return o.seed == 18446744073709551615u; }},
      {{"--check-assets"}, [](const CommandLine& o) { return o.checkAssets; }},
      {{"--mute"}, [](const CommandLine& o) { return o.mute; }},
      {{"--log-level", "warning"},
       [](const CommandLine& o) { return o.logLevel == LogLevel::Warning; }},
      {{"--log-level", "off"}, [](const CommandLine& o) { return o.logLevel == LogLevel::Off; }},
      {{"--help"}, [](const CommandLine& o) { return o.help; }},
      {{"-h"}, [](const CommandLine& o) { return o.help; }},
      {{"--headless", "--frames", "5", "--seed", "7", "--scene", "Demo"},
       [](const CommandLine& o) { return o.headless && o.frames == 5 && o.seed == 7u; }},
      {{"--frames", "5", "--frames", "9"}, [](const CommandLine& o) { return o.frames == 9; }},
      {{"--record", "out.replay"},
       [](const CommandLine& o) { return o.recordFile == "out.replay" && o.replayFile.empty(); }},
      {{"--replay", "in.replay"},
       [](const CommandLine& o) { return o.replayFile == "in.replay" && o.recordFile.empty(); }},
      // What was given is told apart from the defaults, so a replay can fill in the rest.
      {{"--frames", "600", "--seed", "1", "--scene", "Demo"},
       [](const CommandLine& o) { return o.framesGiven && o.seedGiven && o.sceneGiven; }},
      {{"--headless"},
       [](const CommandLine& o) { return !o.framesGiven && !o.seedGiven && !o.sceneGiven; }},
      {{"--window", "540x960"},
       [](const CommandLine& o) { return o.windowWidth == 540 && o.windowHeight == 960; }},
      {{"--window", "1x16384"},
       [](const CommandLine& o) { return o.windowWidth == 1 && o.windowHeight == 16384; }},
      {{"--fullscreen"}, [](const CommandLine& o) { return o.fullscreen; }},
      {{"--level", "2"}, [](const CommandLine& o) { return o.level == 2; }},
      {{"--screenshot", "a.png", "--at-frame", "1"},
       [](const CommandLine& o) { return o.screenshotFile == "a.png" && o.screenshotFrame == 1; }},
      // The two halves of a screenshot may come in either order, --frames may reach past it.
      {{"--at-frame", "30", "--frames", "30", "--screenshot", "b.png"},
       [](const CommandLine& o) { return o.screenshotFrame == 30 && o.screenshotFile == "b.png"; }},
  };
  for (const GoodCase& c : cases) {
    // Names the failing row by its first argument, so rows that start with the same flag share
    // this text. The condition keeps args[0] from being read on an empty list.
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    CommandLine options;
    std::string error;
    ASSERT_TRUE(Parse(c.args, options, error)) << error;
    EXPECT_TRUE(c.holds(options));
    EXPECT_TRUE(error.empty());
  }
}

struct BadCase {
  std::vector<const char*> args;
  const char* expected;  // part of the message
};

TEST(CommandLineTest, BadArgumentsAreRefusedNamingTheFlag) {
  // A missing value and an empty one differ: --frames alone needs a value, while --frames with ""
  // is refused as no whole number. 99999999999999999999 is beyond 64 bits and must fail rather
  // than wrap. A bad value is reported before a missing partner flag: --at-frame x has no
  // --screenshot either, yet the message is about x. An unknown option fails the parse even after
  // valid ones, as --silent does.
  const BadCase cases[] = {
      {{"--frames"}, "--frames needs a value"},
      {{"--level", "-1"}, "--level takes a level number from 0, not '-1'"},
      {{"--level", "two"}, "--level takes a level number from 0, not 'two'"},
      {{"--frames", "-3"}, "--frames takes a whole number of frames, not '-3'"},
      {{"--frames", "abc"}, "--frames takes a whole number of frames, not 'abc'"},
      {{"--frames", "12x"}, "--frames takes a whole number of frames, not '12x'"},
      {{"--frames", "1.5"}, "--frames takes a whole number of frames, not '1.5'"},
      {{"--frames", ""}, "--frames takes a whole number of frames, not ''"},
      {{"--frames", "99999999999999999999"}, "--frames takes a whole number"},
      {{"--seed", "x"}, "--seed takes a non-negative whole number, not 'x'"},
      {{"--seed", "-1"}, "--seed takes a non-negative whole number, not '-1'"},
      {{"--seed"}, "--seed needs a value"},
      {{"--scene"}, "--scene needs a value"},
      {{"--data-dir"}, "--data-dir needs a value"},
      {{"--data-dir", ""}, "--data-dir takes a directory"},
      {{"--log-level"}, "--log-level needs a value"},
      {{"--log-level", "loud"}, "--log-level takes debug, info, warning, error or off, not 'loud'"},
      {{"--record"}, "--record needs a value"},
      {{"--replay", ""}, "--replay takes a file"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--frames=3"}, "unknown option '--frames=3'"},
      {{"headless"}, "unknown option 'headless'"},
      {{"--headless", "--frames", "3", "--silent"}, "unknown option '--silent'"},
      {{"--window"}, "--window needs a value"},
      {{"--window", "540"}, "--window takes a size WIDTHxHEIGHT in pixels from 1 to 16384"},
      {{"--window", "0x960"}, "not '0x960'"},
      {{"--window", "540x-960"}, "not '540x-960'"},
      {{"--window", "540x960x2"}, "not '540x960x2'"},
      {{"--window", "x960"}, "not 'x960'"},
      {{"--window", "16385x100"}, "not '16385x100'"},
      {{"--window", "540X960"}, "not '540X960'"},
      {{"--screenshot", ""}, "--screenshot takes a file"},
      {{"--screenshot", "a.png"}, "--screenshot needs --at-frame N"},
      {{"--at-frame", "5"}, "--at-frame needs --screenshot FILE"},
      {{"--at-frame", "0", "--screenshot", "a.png"},
       "--at-frame takes a frame number from 1, not '0'"},
      {{"--at-frame", "x"}, "--at-frame takes a frame number from 1, not 'x'"},
      {{"--screenshot", "a.png", "--at-frame", "50", "--frames", "10"},
       "--at-frame 50 comes after the last frame (--frames 10)"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.expected);
    CommandLine options;
    std::string error;
    EXPECT_FALSE(Parse(c.args, options, error));
    // Only a part has to match, so the --window rows can name just the rejected text once one row
    // has fixed the rest of the message.
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

TEST(CommandLineTest, UsageNamesEveryFlag) {
  const std::string usage = UsageText();
  // The list is written out by hand, so a new flag has to be added here before its usage text is
  // checked.
  for (const char* flag :
       {"--headless", "--frames", "--scene", "--data-dir", "--seed", "--log-level",
        "--check-assets", "--help", "--record", "--replay", "--mute", "--window", "--fullscreen",
        "--screenshot", "--at-frame", "--level"}) {
    EXPECT_NE(usage.find(flag), std::string::npos) << flag;
  }
}

}  // namespace
}  // namespace sr
