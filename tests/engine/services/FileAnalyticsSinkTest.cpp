/*
 * Checks the sink that appends analytics events to a file as JSON lines, from the exact text of a
 * line to what happens when the disk refuses it. Fixture tests send events through the static
 * service with Wire() and then read the file back, often while the sink still has it open. Others
 * call the sink directly for line format, time stamps and run ids. A fixed clock and run id make
 * whole lines comparable as text; where the sink draws its own, the lines are parsed and compared
 * by member.
 */
#include "engine/services/FileAnalyticsSink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/services/Analytics.h"
#include "support/EngineTest.h"

namespace sr {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using std::chrono::system_clock;

// Splits at \n only; binary mode keeps any \r in the line. A last piece without a newline still
// counts as a line, and a file that is missing or empty gives none.
std::vector<std::string> ReadLines(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(stream, line);)
    lines.push_back(line);
  return lines;
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before a
// sink opens it. Empty `bytes` still create the file.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// With exceptions off, bad text parses to a discarded value instead of throwing, after the
// expectation has recorded the line at fault.
Json ParseLine(const std::string& line) {
  EXPECT_TRUE(Json::accept(line)) << "not JSON: " << line;
  return Json::parse(line, nullptr, false);
}

// 2026-03-04T05:06:07.089Z
system_clock::time_point FixedTime() {
  using namespace std::chrono;
  // sys_days counts days in UTC, so the result does not depend on the machine's time zone.
  return sys_days{year{2026} / 3 / 4} + hours{5} + minutes{6} + seconds{7} + milliseconds{89};
}

// A fresh app run whose analytics go to `<data dir>/analytics.jsonl`, initialised.
class FileAnalyticsSinkTest : public test::EngineTest {
 protected:
  // `sink` is destroyed after this body, so the service's pointer to it is cleared first.
  ~FileAnalyticsSinkTest() override { Analytics::SetSink(nullptr); }

  fs::path EventsFile() const { return DataDir() / "analytics.jsonl"; }

  // Takes ownership of the sink and makes it the service's target. A second call destroys the sink
  // of the first, so a reference returned earlier is dead from then on. Within one run only the
  // first Initialize() counts; later calls just swap the sink.
  FileAnalyticsSink& Wire(std::unique_ptr<FileAnalyticsSink> made) {
    sink = std::move(made);
    Analytics::SetSink(sink.get());
    Analytics::Initialize();
    return *sink;
  }

  std::unique_ptr<FileAnalyticsSink> sink;
};

TEST_F(FileAnalyticsSinkTest, WritesOneJsonLinePerEventWithTimeRunNameAndFields) {
  Wire(std::make_unique<FileAnalyticsSink>(EventsFile(), "00ff00ff00ff00ff",
                                           [] { return FixedTime(); }));
  Analytics::DesignEvent("level_complete", {{"level", 0}, {"time_spent", 12}});
  Analytics::DesignEvent("main_menu");

  const std::vector<std::string> lines = ReadLines(EventsFile());
  ASSERT_EQ(lines.size(), 2u);
  // Compared as text to pin the order of the members, which a parsed Json would lose because it
  // sorts its keys.
  EXPECT_EQ(lines[0], R"({"time":"2026-03-04T05:06:07.089Z","run":"00ff00ff00ff00ff",)"
                      R"("name":"level_complete","fields":{"level":0,"time_spent":12}})");
  const Json withoutFields = ParseLine(lines[1]);
  EXPECT_EQ(withoutFields, Json::parse(R"({"time":"2026-03-04T05:06:07.089Z",)"
                                       R"("run":"00ff00ff00ff00ff","name":"main_menu"})"));
  EXPECT_FALSE(withoutFields.contains("fields"));
}

TEST_F(FileAnalyticsSinkTest, IntsStayNumbersAndStringsSurviveEscaping) {
  const std::vector<std::int32_t> ints = {0, -1, 500, std::numeric_limits<std::int32_t>::min(),
                                          std::numeric_limits<std::int32_t>::max()};
  // The explicit length of 16 carries the string past its embedded NUL; built from the bare
  // literal it would end after 12 characters.
  const std::vector<std::string> strings = {
      "",
      "Character 3",
      "say \"hi\"",
      "two\nlines\r\n",
      "back\\slash and /slash",
      std::string("tab\tbell\x07nul\0end", 16),
      "\xC3\xA9 \xE6\xBC\xA2 \xF0\x9F\x98\x80",  // é, a CJK ideograph, an emoji
  };
  AnalyticsFields fields;
  for (std::size_t i = 0; i < ints.size(); ++i)
    fields.push_back({"int" + std::to_string(i), ints[i]});
  for (std::size_t i = 0; i < strings.size(); ++i)
    fields.push_back({"str" + std::to_string(i), strings[i]});
  Wire(std::make_unique<FileAnalyticsSink>(EventsFile()));
  // The name holds a quote and a newline as well, since names need escaping as much as values do.
  // A raw newline would split the event over two lines and fail the count below.
  Analytics::DesignEvent("quote\"d\nname", fields);

  const std::vector<std::string> lines = ReadLines(EventsFile());
  ASSERT_EQ(lines.size(), 1u) << "a raw newline escaped the string";
  const Json line = ParseLine(lines[0]);
  EXPECT_EQ(line.value("name", ""), "quote\"d\nname");
  ASSERT_TRUE(line.contains("fields"));
  const Json& written = line["fields"];
  ASSERT_EQ(written.size(), fields.size());
  for (std::size_t i = 0; i < ints.size(); ++i) {
    const Json& value = written["int" + std::to_string(i)];
    // Rules out a number written as a string or with a fraction; reading it as 64 bits then keeps
    // an out-of-range value from wrapping into a match.
    EXPECT_TRUE(value.is_number_integer()) << value;
    EXPECT_EQ(value.get<std::int64_t>(), ints[i]);
  }
  for (std::size_t i = 0; i < strings.size(); ++i) {
    const Json& value = written["str" + std::to_string(i)];
    ASSERT_TRUE(value.is_string()) << value;
    EXPECT_EQ(value.get<std::string>(), strings[i]) << "field str" << i;
  }
}

TEST_F(FileAnalyticsSinkTest, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  Wire(std::make_unique<FileAnalyticsSink>(EventsFile()));
  // \xC3 opens a two-byte sequence that never ends, and \xFF occurs in no UTF-8 text. Each becomes
  // one U+FFFD, the bytes EF BF BD, and the text around it stays.
  Analytics::DesignEvent("bad\xC3", {{"name", "x\xFFy"}});

  const std::vector<std::string> lines = ReadLines(EventsFile());
  ASSERT_EQ(lines.size(), 1u);
  const Json line = ParseLine(lines[0]);
  EXPECT_EQ(line.value("name", ""), "bad\xEF\xBF\xBD");
  EXPECT_EQ(line["fields"].value("name", ""), "x\xEF\xBF\xBDy");
}

// The sink writes its lines by hand (a JSON library's tree would allocate at every event);
// each line must be byte for byte what the library writes, bad bytes and repeated names included.
TEST(FileAnalyticsSinkFormat, WritesWhatAJsonLibraryWrites) {
  // Some literals are joined from pieces because a hex escape takes in every hex digit after it:
  // \xFF followed by b would be read as one escape. The length of 10 counts the nine characters
  // written plus the literal's own terminator, so that text ends in two NULs.
  const std::vector<std::string> texts = {
      "plain",
      "",
      "say \"hi\" \\ /",
      std::string("\x01\x1F\x7F\b\f\n\r\t\0", 10),
      // é, a CJK ideograph, an emoji, U+10FFFF
      "\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
      // cut short at the end, after one and after two bytes
      "\xC3",
      "\xE6\xBC",
      // bytes no sequence starts with
      std::string("a\xFF") + "b\x80" + "c\xC0\xAF" + "d",
      // an overlong form, a surrogate, a code point above U+10FFFF
      "\xE0\x80\x80 \xED\xA0\x80 \xF0\x80\x80\x80 \xF4\x90\x80\x80",
      // sequences broken by a byte that starts anew
      "\xE6\x41\xF0\x9F\x41\xC3\xC3\xA9",
  };
  // Nothing is sent through this sink, only formatted, so no event creates the file.
  const FileAnalyticsSink sink("unused.jsonl", "0123456789abcdef", FixedTime);
  for (const std::string& text : texts) {
    // The text serves as event name, field value and field name, and "s" comes twice. A repeated
    // name keeps its first place and takes its last value: for "plain" the fields are
    // {"s":"last","n":-7,"plain":1}.
    AnalyticsEvent event{text, {{"s", text}, {"n", -7}, {text, 1}, {"s", "last"}}};
    // The ordered variant keeps members as inserted, which a byte-for-byte comparison needs.
    nlohmann::ordered_json expected;
    expected["time"] = "2026-03-04T05:06:07.089Z";
    expected["run"] = "0123456789abcdef";
    expected["name"] = text;
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    for (const AnalyticsField& field : event.fields) {
      if (const auto* number = std::get_if<std::int32_t>(&field.value)) {
        fields[field.name] = *number;
      } else {
        fields[field.name] = std::get<std::string>(field.value);
      }
    }
    expected["fields"] = fields;
    // Indent -1 gives one line without spaces, `false` leaves non-ASCII characters as UTF-8, and
    // `replace` puts U+FFFD for bad bytes where the default handler would throw.
    EXPECT_EQ(sink.FormatLine(event),
              expected.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
        << "for the text " << testing::PrintToString(text);
  }
  EXPECT_EQ(sink.FormatLine(AnalyticsEvent{"bare", {}}),
            R"({"time":"2026-03-04T05:06:07.089Z","run":"0123456789abcdef","name":"bare"})");
}

TEST_F(FileAnalyticsSinkTest, TwoAppRunsAppendToOneFileWithDistinctRunIds) {
  FileAnalyticsSink& first = Wire(std::make_unique<FileAnalyticsSink>(EventsFile()));
  EXPECT_FALSE(fs::exists(EventsFile())) << "the file is made by the first event";
  Analytics::DesignEvent("game_start", {{"count", 1}});
  // Read while the sink is still open: each line is on disk as soon as it is sent.
  ASSERT_EQ(ReadLines(EventsFile()).size(), 1u);
  // Copied, because the next Wire() destroys the sink that `first` refers to.
  const std::string firstRun = first.RunId();

  StartRun();
  FileAnalyticsSink& second = Wire(std::make_unique<FileAnalyticsSink>(EventsFile()));
  Analytics::DesignEvent("game_start", {{"count", 2}});

  const std::vector<std::string> lines = ReadLines(EventsFile());
  ASSERT_EQ(lines.size(), 2u);
  const Json a = ParseLine(lines[0]);
  const Json b = ParseLine(lines[1]);
  EXPECT_EQ(a.value("run", ""), firstRun);
  EXPECT_EQ(b.value("run", ""), second.RunId());
  EXPECT_NE(firstRun, second.RunId());
  EXPECT_EQ(a["fields"].value("count", 0), 1);
  EXPECT_EQ(b["fields"].value("count", 0), 2);
}

TEST_F(FileAnalyticsSinkTest, ALineTornByACrashSpoilsOnlyItself) {
  const std::string good = R"({"time":"x","run":"r","name":"old"})";
  struct Case {
    const char* label;
    std::string before;
    std::size_t linesAfter;
  };
  // The torn case ends up with three lines only if the sink closes the fragment with a newline
  // before writing its own; glued together there would be two. The whole-line case shows that no
  // blank line is added when the newline is already there.
  const std::vector<Case> cases = {
      {"empty file", "", 1},
      {"whole line", good + "\n", 2},
      {"torn line", good + "\n{\"time\":\"20", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteBytes(EventsFile(), c.before);
    FileAnalyticsSink fileSink(EventsFile());
    fileSink.Send({"new", {}});

    const std::vector<std::string> lines = ReadLines(EventsFile());
    ASSERT_EQ(lines.size(), c.linesAfter);
    // What the file held before must stay byte for byte, the torn fragment included.
    EXPECT_EQ(ReadBytes(EventsFile()).substr(0, c.before.size()), c.before);
    EXPECT_EQ(ParseLine(lines.back()).value("name", ""), "new");
  }
}

TEST_F(FileAnalyticsSinkTest, AFileThatCannotBeWrittenLogsOneWarningAndTheGameGoesOn) {
  fs::create_directories(DataDir() / "a_directory");
  WriteBytes(DataDir() / "a_file", "");
  struct Case {
    const char* label;
    fs::path file;
  };
  std::vector<Case> cases = {
      {"missing folder", DataDir() / "missing" / "analytics.jsonl"},
      {"parent is a file", DataDir() / "a_file" / "analytics.jsonl"},
      {"path is a folder", DataDir() / "a_directory"},
  };
  // On Linux /dev/full opens normally and fails each write with "no space left", so this case
  // fails at writing, not at opening. It is left out where the device does not exist.
  if (fs::exists("/dev/full")) cases.push_back({"disk full", "/dev/full"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Drops the previous case's warning, so that the count below belongs to this sink alone.
    Log().Clear();
    FileAnalyticsSink& broken = Wire(std::make_unique<FileAnalyticsSink>(c.file));
    // Three events, so that a warning for every failed event would show up as three lines.
    for (int i = 0; i < 3; ++i)
      Analytics::DesignEvent("level_start", {{"level", i}});

    EXPECT_TRUE(broken.Failed());
    ASSERT_EQ(Log().Lines().size(), 1u);
    EXPECT_EQ(Log().Lines()[0].level, LogLevel::Warning);
    EXPECT_TRUE(Log().Contains(c.file.string()));
  }
}

TEST(FileAnalyticsSinkTime, IsIso8601UtcWithMillisecondsRoundedDown) {
  using namespace std::chrono;
  struct Case {
    system_clock::time_point time;
    const char* text;
  };
  // 999 microseconds more leave .089 as it is. One millisecond before the epoch must fall on the
  // day before, with 23:59:59.999 left over, not on day zero with a negative time. 2000 is a leap
  // year and 2100 is not; 1678 and 2262 lie close to the ends of what a 64-bit count of
  // nanoseconds can hold.
  const std::vector<Case> cases = {
      {system_clock::time_point{}, "1970-01-01T00:00:00.000Z"},
      {FixedTime(), "2026-03-04T05:06:07.089Z"},
      {FixedTime() + microseconds{999}, "2026-03-04T05:06:07.089Z"},
      {sys_days{year{2024} / 2 / 29} + hours{23} + minutes{59} + seconds{59} + milliseconds{999},
       "2024-02-29T23:59:59.999Z"},
      {system_clock::time_point{} - milliseconds{1}, "1969-12-31T23:59:59.999Z"},
      {sys_days{year{2000} / 2 / 29} + hours{12}, "2000-02-29T12:00:00.000Z"},
      {sys_days{year{2100} / 3 / 1} + milliseconds{1}, "2100-03-01T00:00:00.001Z"},
      {sys_days{year{1678} / 12 / 31} + hours{23}, "1678-12-31T23:00:00.000Z"},
      {sys_days{year{2262} / 1 / 1} + minutes{1}, "2262-01-01T00:01:00.000Z"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileAnalyticsSink::FormatTime(c.time), c.text);
}

TEST_F(FileAnalyticsSinkTest, TheDefaultClockStampsTheWallClock) {
  // Both bounds are rounded down to the millisecond just as the stamp is, so an event within the
  // same millisecond gives equal text; hence the comparisons below allow equality.
  const std::string before = FileAnalyticsSink::FormatTime(system_clock::now());
  Wire(std::make_unique<FileAnalyticsSink>(EventsFile()));
  Analytics::DesignEvent("now");
  const std::string after = FileAnalyticsSink::FormatTime(system_clock::now());

  const std::vector<std::string> lines = ReadLines(EventsFile());
  ASSERT_EQ(lines.size(), 1u);
  const std::string stamp = ParseLine(lines[0]).value("time", "");
  // Equal-length ISO-8601 stamps sort like the times they name.
  EXPECT_EQ(stamp.size(), before.size());
  EXPECT_LE(before, stamp);
  EXPECT_LE(stamp, after);
}

TEST(FileAnalyticsSinkRunId, IsSixteenLowercaseHexDigitsFreshEachDraw) {
  const std::string a = FileAnalyticsSink::DrawRunId();
  const std::string b = FileAnalyticsSink::DrawRunId();
  EXPECT_EQ(a.size(), 16u);
  // npos means that no character falls outside the set, which also excludes uppercase digits.
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace sr
