/*
 * Checks that a recorded input replay survives being written as text and read back, that damaged
 * text is refused with a message naming the line, and that playing and recording map touch
 * positions between view sizes. The tests start from one sample replay, whose text is either
 * parsed as it is or altered in one spot to produce a bad case. Parse and Load report through a
 * bool and an error string, so the tests check both. The playback tests also write the global
 * Screen size, which a guard object restores when the test ends.
 */
#include "engine/platform/Replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "support/EngineTest.h"

namespace sr {
namespace {
namespace fs = std::filesystem;

// Puts the headless view back when a test that sets another one ends.
struct ScreenReset {
  // Being a destructor, it also runs when a failed ASSERT returns from the test early, so a
  // changed view size does not leak into the next test.
  ~ScreenReset() { Screen::Reset(); }
};

// The sample is valid by the parser's rules: event frames never decrease and lie within 1 to
// frames, here 1, 1, 4, 4, 9, 9. The refusal cases search its text for literals such as "level 3"
// or "9 key up" and expect fixed line numbers, so changing a value or the number of events here
// means updating them too.
Replay Sample() {
  Replay replay;
  // The largest 64-bit value, 18446744073709551615, must still be read; the "bad seed" case adds
  // one to it and must be refused.
  replay.seed = std::numeric_limits<uint64_t>::max();
  // 1/60 has no exact binary form, so it compares equal after reading only if the text carries
  // enough digits.
  replay.frameStep = 1.0 / 60.0;
  replay.scene = "Level 2";
  replay.level = 3;
  replay.viewWidth = 720;
  replay.viewHeight = 1280;
  replay.frames = 9;
  // The positions include values that careless formatting loses: 0.1f is inexact in binary, -0 has
  // a sign that == ignores, and 1e-30 would become 0 with a fixed number of decimals. Frames 1, 4
  // and 9 hold two events each, so the order within a frame is tested as well.
  replay.events = {
      {1, InputEvent::Touch(TouchPhase::Down, {0.1f, 1919.99994f}, 0)},
      {1, InputEvent::Key(KeyCode::PageUp, true)},
      {4, InputEvent::Touch(TouchPhase::Move, {-0.0f, 1e-30f}, 0)},
      {4, InputEvent::Touch(TouchPhase::Down, {3.0f, 4.0f}, 12)},
      {9, InputEvent::Touch(TouchPhase::Up, {540.0f, 960.5f}, 0)},
      {9, InputEvent::Key(KeyCode::PageUp, false)},
  };
  return replay;
}

// Floating-point fields are compared with plain equality, without a tolerance, because the text
// form has to give back the same values.
void ExpectSame(const Replay& a, const Replay& b) {
  EXPECT_EQ(a.build, b.build);
  EXPECT_EQ(a.seed, b.seed);
  EXPECT_EQ(a.frameStep, b.frameStep);
  EXPECT_EQ(a.scene, b.scene);
  EXPECT_EQ(a.level, b.level);
  EXPECT_EQ(a.viewWidth, b.viewWidth);
  EXPECT_EQ(a.viewHeight, b.viewHeight);
  EXPECT_EQ(a.frames, b.frames);
  // A size mismatch leaves this helper before the loop can index past the end of b.events. It ends
  // the helper alone; the calling test carries on.
  ASSERT_EQ(a.events.size(), b.events.size());
  for (size_t i = 0; i < a.events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.events[i], b.events[i]);
    // Exact bits: -0 stays -0.
    EXPECT_EQ(std::signbit(a.events[i].event.position.x),
              std::signbit(b.events[i].event.position.x));
  }
}

TEST(ReplayTest, TextKeepsEveryFieldToTheBit) {
  const Replay original = Sample();
  Replay read;
  std::string error;
  ASSERT_TRUE(Replay::Parse(original.ToText(), read, error)) << error << "\n" << original.ToText();
  ExpectSame(original, read);
  // Writing the parsed replay again must give identical text, which also covers anything
  // ExpectSame does not compare.
  EXPECT_EQ(read.ToText(), original.ToText());
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // text begins with this header.
  EXPECT_EQ(original.ToText().rfind("spellrun-replay\nversion 2 " + std::string(kBuildVersion), 0),
            0u);
  // A scene without levels reads back as one.
  Replay levelless = original;
  levelless.level = kNoLevel;
  ASSERT_TRUE(Replay::Parse(levelless.ToText(), read, error)) << error;
  EXPECT_EQ(read.level, kNoLevel);
  // The line breaks on both sides make this match a whole line, not part of another one.
  EXPECT_NE(levelless.ToText().find("\nlevel none\n"), std::string::npos);
}

TEST(ReplayTest, FilesRoundTripAndWindowsLineEndsAreRead) {
  const fs::path file = fs::temp_directory_path() / "spellrun-replay-roundtrip.txt";
  const Replay original = Sample();
  std::string error;
  ASSERT_TRUE(original.Save(file, error)) << error;
  Replay read;
  ASSERT_TRUE(Replay::Load(file, read, error)) << error;
  ExpectSame(original, read);

  std::string crlf;
  // Each "\n" becomes "\r\n", as an editor on Windows might save it; the "\r" must not end up in
  // the scene name or the last field of a line.
  for (char c : original.ToText())
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ASSERT_TRUE(Replay::Parse(crlf, read, error)) << error;
  ExpectSame(original, read);
  fs::remove(file);
}

// Replaces the first occurrence of `from` in the sample's text.
std::string Damaged(const std::string& from, const std::string& to) {
  // If the search text is missing, the expectation fails and the sample comes back unaltered, so
  // an outdated case shows up here and not just as a puzzling parse result.
  std::string text = Sample().ToText();
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct Refusal {
  const char* what;
  std::string text;
  const char* message;  // part of the error
};

TEST(ReplayTest, ABrokenFileIsRefusedWithOneClearMessage) {
  const std::string good = Sample().ToText();
  const std::string build(kBuildVersion);
  const Refusal cases[] = {
      {"empty", "", "not a replay"},
      {"other magic", Damaged("spellrun-replay", "spellrun-replai"), "not a replay"},
      {"a scene file", "{\"objects\": []}\n", "not a replay"},
      {"other format", Damaged("version 2 ", "version 3 "), "recorded in replay format 3"},
      {"the format before", Damaged("version 2 ", "version 1 "),
       "recorded in replay format 1; this build reads format 2"},
      {"other build", Damaged("version 2 " + build, "version 2 0.0.1-old"),
       "recorded by build '0.0.1-old'"},
      {"no build", Damaged("version 2 " + build, "version 2"), "line 2: expected 'version"},
      {"bad seed", Damaged("seed 18446744073709551615", "seed 18446744073709551616"),
       "line 3: the seed"},
      {"bad step", Damaged("step 0.01666", "step -0.01666"), "line 4: the step"},
      {"missing header line", Damaged("scene Level 2\n", ""), "line 5: expected 'scene <name>'"},
      {"no level", Damaged("level 3\n", ""), "line 6: expected 'level <number>|none'"},
      {"a level below 0", Damaged("level 3", "level -3"),
       "line 6: the level '-3' is neither a level number from 0 nor 'none'"},
      {"no view", Damaged("view 720 1280\n", ""), "line 7: expected 'view <width> <height>'"},
      {"an empty view", Damaged("view 720 1280", "view 720 0"), "line 7: the view '720 0' is not"},
      {"a view beyond any display", Damaged("view 720 1280", "view 720 99999"),
       "line 7: the view '720 99999' is not a width and a height in pixels from 1 to 16384"},
      {"half a view", Damaged("view 720 1280", "view 720"), "line 7: the view '720' is not"},
      {"damaged position", Damaged("4 touch move -0", "4 touch move x"),
       "line 11: a touch position"},
      {"damaged phase", Damaged("touch up", "touch lift"), "line 13: a touch phase"},
      {"damaged finger", Damaged(" 12\n", " -12\n"), "line 12: a touch ends with its finger id"},
      {"unknown key", Damaged("key down page up", "key down page upp"),
       "line 10: no key is named 'page upp'"},
      {"unknown event", Damaged("1 key", "1 pad"), "line 10: an event is 'touch' or 'key'"},
      {"binary junk", Damaged("4 touch move", std::string("\x01\xff\0 ", 4)), "line 11: expected"},
      {"frames out of order", Damaged("9 touch up", "2 touch up"),
       "line 13: frame 2 comes after frame 4"},
      {"frame past the end", Damaged("9 key up", "10 key up"),
       "line 14: frame 10 is outside the replay's frames 1 to 9"},
      {"frame zero", Damaged("1 touch", "0 touch"), "line 9: frame 0 is outside"},
      {"truncated in the header", good.substr(0, good.find("frames")),
       "truncated after line 7 (expected 'frames <count>')"},
      {"truncated in the events", good.substr(0, good.find("9 key")),
       "truncated after line 13 (no 'end' line)"},
      {"a lost line", Damaged("4 touch down 3 4 12\n", ""),
       "line 14: the end line counts 6 events but the file holds 5"},
      {"text after the end", good + "1 key down a\n", "line 16: text after the end line"},
      {"line break in the scene", Damaged("scene Level 2", "scene Level\r\r2"),
       "line 5: the scene name holds a line break"},
      {"frames beyond any run", Damaged("frames 9", "frames 100000000"),
       "line 8: the frame count 100000000 is more than the 864000 a replay may run"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    // A new replay and error string for each case keep an earlier message from satisfying a later
    // check.
    Replay read;
    std::string error;
    EXPECT_FALSE(Replay::Parse(c.text, read, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(ReplayTest, LoadNamesTheFileItRefuses) {
  const fs::path missing = fs::temp_directory_path() / "spellrun-no-such-replay.txt";
  Replay read;
  std::string error;
  EXPECT_FALSE(Replay::Load(missing, read, error));
  EXPECT_EQ(error.rfind(missing.string() + ": cannot be read", 0), 0u) << error;

  const fs::path damaged = fs::temp_directory_path() / "spellrun-damaged-replay.txt";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Load opens it.
  std::ofstream(damaged, std::ios::binary) << Damaged("seed", "sead");
  EXPECT_FALSE(Replay::Load(damaged, read, error));
  EXPECT_EQ(error, damaged.string() + ": line 3: expected 'seed <number>'");
  fs::remove(damaged);
}

TEST(ReplayTest, TheSceneNameMustFitOnItsLine) {
  Replay replay = Sample();
  // The format gives the scene name a single line, so a name with a break in it could not be read
  // back; Save has to report that instead of writing it.
  replay.scene = "two\nlines";
  std::string error;
  EXPECT_FALSE(replay.Save(fs::temp_directory_path() / "spellrun-never-written.txt", error));
  EXPECT_NE(error.find("line break"), std::string::npos) << error;
}

TEST(ReplayTest, ThePlayerFeedsEachFrameItsEventsAndStopsAtTheEnd) {
  const Replay replay = Sample();
  const ScreenReset reset;
  Screen::width = replay.viewWidth;  // a view of the recorded size: positions as recorded
  Screen::height = replay.viewHeight;
  ReplayPlayer player(replay);
  std::vector<size_t> counts;
  // Runs three frames past the replay's 9 to show that nothing more is fed after the end.
  for (int64_t frame = 1; frame <= 12; ++frame) {
    std::vector<InputEvent> out;
    player.Feed(frame, out);
    counts.push_back(out.size());
    if (frame == 4) {
      ASSERT_EQ(out.size(), 2u);
      EXPECT_EQ(out[1], InputEvent::Touch(TouchPhase::Down, {3.0f, 4.0f}, 12));
    }
  }
  EXPECT_EQ(counts, (std::vector<size_t>{2, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_TRUE(player.Finished());
}

// Positions are pixels of the recorded view; played in a view of another size they land on the
// same fraction of it, and a recording maps what it sees into its own view.
TEST(ReplayTest, PositionsMapBetweenTheRecordedViewAndTheViewOfTheMoment) {
  Replay replay = Sample();  // recorded in a 720x1280 view
  const ScreenReset reset;
  Screen::width = 360;
  Screen::height = 640;
  ReplayPlayer player(replay);
  std::vector<InputEvent> out;
  // Frame 9 is the first one asked for, and the four events of frames 1 and 4 must not come along
  // with its two.
  player.Feed(9, out);
  ASSERT_EQ(out.size(), 2u);
  // Both sides are halved: 540 * 360 / 720 = 270 and 960.5 * 640 / 1280 = 480.25.
  EXPECT_EQ(out[0], InputEvent::Touch(TouchPhase::Up, {270.0f, 480.25f}, 0));
  EXPECT_EQ(out[1], InputEvent::Key(KeyCode::PageUp, false));

  Screen::width = 1440;
  Screen::height = 2560;
  Replay recording;
  recording.viewWidth = 720;
  recording.viewHeight = 1280;
  ReplayRecorder recorder(recording);
  recorder.OnApplied(3, InputEvent::Touch(TouchPhase::Down, {1000.0f, 100.0f}, 1));
  // In a view of the recorded size nothing changes, to the bit.
  Screen::width = 720;
  // The recorder was made while the view was 1440x2560, so this second size counts only if the
  // view is looked up at each event and not once at construction.
  Screen::height = 1280;
  recorder.OnApplied(4, InputEvent::Touch(TouchPhase::Move, {0.1f, 1279.99994f}, 1));
  ASSERT_EQ(recording.events.size(), 2u);
  // The first touch came from a view twice the recorded size: 1000 * 720 / 1440 = 500 and 100 *
  // 1280 / 2560 = 50.
  EXPECT_EQ(recording.events[0].event, InputEvent::Touch(TouchPhase::Down, {500.0f, 50.0f}, 1));
  EXPECT_EQ(recording.events[1].event, InputEvent::Touch(TouchPhase::Move, {0.1f, 1279.99994f}, 1));
}

}  // namespace
}  // namespace sr
