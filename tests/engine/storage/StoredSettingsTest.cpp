/*
 * Exercises StoredSettings, which keeps int and float values under string keys in a JSON file,
 * against real files in a temporary directory. The usual path is to set values in one store, Flush
 * it, then Load a second store from the same path and compare, which shows what reached the disk.
 * The fixture also captures log lines, because the number, level and wording of warnings are
 * checked too. Two parameter tables separate the failure modes: unacceptable contents are moved
 * aside and the store starts from defaults, while a file that cannot be read stays in place and
 * saving is refused.
 */
#include "engine/storage/StoredSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace sr {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exactly as stored. A path that cannot be opened gives an empty
// string, the same result as an empty file.
std::string ReadBytes(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The explicit size lets bytes with embedded NULs through, and the
// stream closes on return, so a store may read the file right after. The parent folder must
// already exist.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Collects bare names, folders included, in a set, so comparisons do not depend on the order in
// which the directory is listed.
std::set<std::string> Entries(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Comparing bit patterns tells -0.0f from 0.0f, which the == operator treats as equal.
std::uint32_t Bits(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// One captured log call; the text is an owned copy because the sink is only handed a view.
struct LogLine {
  LogLevel level;
  std::string text;
};

// A fresh data directory per test, and every log line the store writes.
class StoredSettingsTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the X characters inside the string itself, so the pattern then holds the real
  // directory name. A failure here is fatal and keeps the test body from running.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "stored-settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory = pattern;
    file = directory / "settings.json";
    // Saved before the change so that TearDown can put it back. Debug lets low-level lines through
    // as well, which makes the checks for an empty log stricter.
    previousLevel = Log::Level();
    Log::SetLevel(LogLevel::Debug);
    Log::SetSink([this](LogLevel level, std::string_view text) {
      lines.push_back({level, std::string(text)});
    });
  }

  // The sink goes first because it captures this fixture, and later log calls must not reach a
  // destroyed object. Clearing the current store keeps one test's choice from carrying into the
  // next, and the error_code overload reports a failed cleanup instead of throwing.
  void TearDown() override {
    Log::SetSink({});
    Log::SetLevel(previousLevel);
    StoredSettings::SetCurrent(nullptr);
    std::error_code ignored;
    fs::remove_all(directory, ignored);
  }

  // Path of the nth set-aside copy: Aside(1) is settings.json.corrupt-1 beside the settings file.
  fs::path Aside(int n) const { return directory / ("settings.json.corrupt-" + std::to_string(n)); }

  // A new store that reads the file as the next app run would.
  std::unique_ptr<StoredSettings> Reloaded(StoredSettings::LoadResult expected) {
    // The path is taken from the file member at the time of the call, so a test that reassigns the
    // member redirects this too. A wrong load result is a non-fatal failure, and the store is
    // still returned for further checks.
    auto store = std::make_unique<StoredSettings>(file);
    EXPECT_EQ(store->Load(), expected);
    return store;
  }

  fs::path directory;
  fs::path file;
  // Filled in call order by the sink. Tests clear it when only the lines after a certain step
  // should count.
  std::vector<LogLine> lines;
  LogLevel previousLevel = LogLevel::Info;
};

// ---- Reading and writing in memory ---------------------------------------------------------

TEST_F(StoredSettingsTest, FreshInstallReadsDefaultsAndLogsNothing) {
  StoredSettings store(file);
  EXPECT_EQ(store.Load(), StoredSettings::LoadResult::Missing);
  EXPECT_EQ(store.GetInt("Gold"), 0);
  // An explicit default is returned for an absent key, while the call without one gives zero.
  EXPECT_EQ(store.GetInt("PREFKEY_last_played_level", -1), -1);
  EXPECT_EQ(store.GetFloat("AudioVolume", 1.0f), 1.0f);
  EXPECT_EQ(store.GetFloat("Missing"), 0.0f);
  EXPECT_FALSE(store.HasKey("Gold"));
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(fs::exists(file)) << "loading must not create the file";
}

// A value is visible only through the getter of its own type, with no conversion between int and
// float. HasKey ignores the type, so it is true even where one of the getters falls back to its
// default.
TEST_F(StoredSettingsTest, ReadingAsTheOtherTypeGivesTheDefault) {
  StoredSettings store(file);
  store.SetInt("Gold", 12);
  store.SetFloat("AudioVolume", 0.25f);
  EXPECT_EQ(store.GetFloat("Gold", 7.5f), 7.5f);
  EXPECT_EQ(store.GetInt("AudioVolume", -3), -3);
  EXPECT_TRUE(store.HasKey("Gold"));
  EXPECT_TRUE(store.HasKey("AudioVolume"));
}

// Ints and floats share one key space: the last Set decides both the value and the type. The
// switch is made in both directions, since leaving the old entry behind would put the key in both
// sections of the file, which Load rejects.
TEST_F(StoredSettingsTest, SetReplacesAValueOfEitherType) {
  StoredSettings store(file);
  store.SetInt("Key", 1);
  store.SetInt("Key", 2);
  EXPECT_EQ(store.GetInt("Key", 0), 2);
  store.SetFloat("Key", 0.5f);
  EXPECT_EQ(store.GetFloat("Key"), 0.5f);
  EXPECT_EQ(store.GetInt("Key", -1), -1) << "the int must be gone, not kept beside the float";
  store.SetInt("Key", 3);
  EXPECT_EQ(store.GetInt("Key"), 3);
  EXPECT_EQ(store.GetFloat("Key", -1.0f), -1.0f);
}

TEST_F(StoredSettingsTest, DeleteKeyRemovesOnlyThatKey) {
  StoredSettings store(file);
  store.SetInt("A", 1);
  store.SetFloat("B", 2.0f);
  store.DeleteKey("A");
  // Deleting an absent key is allowed and must not disturb the others.
  store.DeleteKey("NeverWritten");
  EXPECT_FALSE(store.HasKey("A"));
  EXPECT_EQ(store.GetInt("A", 9), 9);
  EXPECT_EQ(store.GetFloat("B"), 2.0f);
}

// A reserved key must look absent to HasKey, to the getters and in the flushed file until its
// first write. The list mixes a key that is already stored, two that are written later and one
// that stays unused.
TEST_F(StoredSettingsTest, ReservedKeysHoldNothingUntilWrittenAndStayAsTheyAre) {
  StoredSettings store(file);
  store.SetInt("Gold", 40);
  store.ReserveKeys({"Gold", "MaxAvailableLevel", "AudioVolume", "Unused"});
  EXPECT_EQ(store.GetInt("Gold"), 40) << "reserving a stored key must keep its value";
  EXPECT_FALSE(store.HasKey("MaxAvailableLevel"));
  EXPECT_EQ(store.GetInt("MaxAvailableLevel", 7), 7);
  ASSERT_TRUE(store.Flush());
  // Comparing parsed documents ignores spacing and member order, so this checks only that no
  // reserved name leaked into the file.
  EXPECT_EQ(nlohmann::json::parse(ReadBytes(file)),
            nlohmann::json::parse(R"({"floats": {}, "ints": {"Gold": 40}, "version": 1})"));

  store.SetInt("MaxAvailableLevel", 3);
  store.SetFloat("AudioVolume", 0.5f);
  // The second write to the same reserved key must replace the first, and the key after it was not
  // reserved at all, so both kinds end up in one flush.
  store.SetInt("MaxAvailableLevel", 4);
  store.SetInt("Other", 1);
  EXPECT_EQ(store.GetInt("MaxAvailableLevel"), 4);
  EXPECT_EQ(store.GetFloat("AudioVolume"), 0.5f);
  EXPECT_FALSE(store.HasKey("Unused"));
  ASSERT_TRUE(store.Flush());
  const auto reloaded = Reloaded(StoredSettings::LoadResult::Loaded);
  EXPECT_EQ(reloaded->GetInt("Gold"), 40);
  EXPECT_EQ(reloaded->GetInt("MaxAvailableLevel"), 4);
  EXPECT_EQ(reloaded->GetFloat("AudioVolume"), 0.5f);
  EXPECT_EQ(reloaded->GetInt("Other"), 1);
  EXPECT_FALSE(reloaded->HasKey("Unused"));
}

TEST_F(StoredSettingsTest, KeyThatIsNotUtf8IsRefusedWithOneWarning) {
  StoredSettings store(file);
  // Each key breaks UTF-8 differently: a byte that cannot occur in it, an overlong encoding, an
  // encoded surrogate, and a three-byte sequence cut after its second byte.
  for (const std::string key : {"\xff", "\xc0\xaf", "\xed\xa0\x80", "ab\xe2\x82"}) {
    // Emptied for each key so that the count below covers this refusal alone.
    lines.clear();
    store.SetInt(key, 1);
    EXPECT_FALSE(store.HasKey(key));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
  }
  EXPECT_TRUE(store.Flush()) << "a refused key must not poison the file";
}

// ---- Persistence ---------------------------------------------------------------------------

TEST_F(StoredSettingsTest, WritesReachTheDiskOnlyOnFlush) {
  // Each Reloaded call is a snapshot of the disk at that moment: no file before the first Flush,
  // then 120 until the second Flush brings 7 and the deletion.
  StoredSettings writer(file);
  writer.Load();
  writer.SetInt("Gold", 120);
  writer.SetFloat("MusicVolume", 0.5f);
  EXPECT_FALSE(Reloaded(StoredSettings::LoadResult::Missing)->HasKey("Gold"));

  ASSERT_TRUE(writer.Flush());
  auto reader = Reloaded(StoredSettings::LoadResult::Loaded);
  EXPECT_EQ(reader->GetInt("Gold"), 120);
  EXPECT_EQ(reader->GetFloat("MusicVolume"), 0.5f);
  EXPECT_EQ(reader->GetInt("MusicVolume", -1), -1) << "the type must survive the file";

  writer.SetInt("Gold", 7);
  writer.DeleteKey("MusicVolume");
  EXPECT_EQ(Reloaded(StoredSettings::LoadResult::Loaded)->GetInt("Gold"), 120);
  ASSERT_TRUE(writer.Flush());
  auto later = Reloaded(StoredSettings::LoadResult::Loaded);
  EXPECT_EQ(later->GetInt("Gold"), 7);
  EXPECT_FALSE(later->HasKey("MusicVolume"));
  EXPECT_TRUE(lines.empty());
}

// Load replaces the contents in memory with the file's instead of merging: the changed key goes
// back to 1 and the key that was never saved disappears.
TEST_F(StoredSettingsTest, LoadDropsUnflushedWrites) {
  StoredSettings store(file);
  store.SetInt("Gold", 1);
  ASSERT_TRUE(store.Flush());
  store.SetInt("Gold", 2);
  store.SetInt("Extra", 3);
  EXPECT_EQ(store.Load(), StoredSettings::LoadResult::Loaded);
  EXPECT_EQ(store.GetInt("Gold"), 1);
  EXPECT_FALSE(store.HasKey("Extra"));
}

TEST_F(StoredSettingsTest, FlushReplacesTheFileAndLeavesNoTemporary) {
  StoredSettings store(file);
  // Fifty keys make the first file much longer than the second, which holds one, so bytes left
  // over from the first would show up after the new document.
  for (int i = 0; i < 50; ++i)
    store.SetInt("Key" + std::to_string(i), i);
  ASSERT_TRUE(store.Flush());
  const std::string before = ReadBytes(file);
  // A hard link keeps the old inode reachable: a rename leaves it untouched, while rewriting
  // the file in place would change it under us.
  fs::create_hard_link(file, directory / "old-link");

  // Starts at 1, so Key0 with the value 0 is the one entry left.
  for (int i = 1; i < 50; ++i)
    store.DeleteKey("Key" + std::to_string(i));
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(ReadBytes(directory / "old-link"), before);
  // With exceptions turned off, a parse error comes back as a discarded value that the next line
  // can report.
  const nlohmann::json written = nlohmann::json::parse(ReadBytes(file), nullptr, false);
  ASSERT_FALSE(written.is_discarded()) << "the new file must not carry the old one's tail";
  EXPECT_EQ(written, nlohmann::json::parse(R"({"version":1,"ints":{"Key0":0},"floats":{}})"));
  EXPECT_EQ(Entries(directory), (std::set<std::string>{"settings.json", "old-link"}));
}

// The second store receives the same final contents in the opposite order, with A first set to 3
// and then overwritten. Neither insertion order nor earlier values may show in the bytes, and
// flushing an unchanged store must repeat them.
TEST_F(StoredSettingsTest, EqualContentsGiveIdenticalBytes) {
  StoredSettings forward(file);
  forward.SetInt("b", 2);
  forward.SetInt("a", 1);
  forward.SetFloat("c", 0.5f);
  forward.SetFloat("A", -1.0f);
  StoredSettings backward(directory / "other.json");
  backward.SetFloat("A", 3.0f);
  backward.SetFloat("c", 0.5f);
  backward.SetInt("a", 1);
  backward.SetInt("b", 2);
  backward.SetFloat("A", -1.0f);
  ASSERT_TRUE(forward.Flush());
  const std::string first = ReadBytes(file);
  ASSERT_TRUE(forward.Flush());
  ASSERT_TRUE(backward.Flush());
  EXPECT_EQ(ReadBytes(file), first);
  EXPECT_EQ(ReadBytes(directory / "other.json"), first);
  // The key b was set before a in the first store, so finding a first shows that the order in the
  // file does not follow insertion.
  EXPECT_LT(first.find("\"a\""), first.find("\"b\"")) << first;
}

TEST_F(StoredSettingsTest, AnyUtf8KeyRoundTrips) {
  const std::vector<std::string> keys = {"",
                                         "with \"quotes\"",
                                         "line\nbreak\ttab",
                                         "back\\slash/slash~0",
                                         "\x01\x1f control",
                                         "Ключ",
                                         "日本語",
                                         "emoji \xf0\x9f\x8e\xae",
                                         "CharacterPresetSold_3"};
  StoredSettings store(file);
  // Values start at 1 and differ for each key, so two keys mixed up with each other cannot pass
  // unnoticed, and the default of -1 exposes a lost one.
  for (std::size_t i = 0; i < keys.size(); ++i)
    store.SetInt(keys[i], static_cast<int>(i) + 1);
  store.SetFloat("float \"key\"\n", 2.5f);
  ASSERT_TRUE(store.Flush());
  auto reloaded = Reloaded(StoredSettings::LoadResult::Loaded);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(reloaded->GetInt(keys[i], -1), static_cast<int>(i) + 1) << keys[i];
  }
  EXPECT_EQ(reloaded->GetFloat("float \"key\"\n"), 2.5f);
  // A key whose quotes were dropped on the way through the file would be found under this name.
  EXPECT_FALSE(reloaded->HasKey("with quotes"));
  EXPECT_TRUE(lines.empty());
}

TEST_F(StoredSettingsTest, FloatsRoundTripBitForBit) {
  // Covers both zeros, the smallest denormals, the limits of the range and the neighbour of 1. The
  // infinities matter because JSON has no number for them, so they need a form of their own in the
  // file.
  const std::vector<float> values = {0.1f,
                                     1e-30f,
                                     -0.0f,
                                     0.0f,
                                     1.0f / 3.0f,
                                     16777216.0f,
                                     -2.5e12f,
                                     std::numeric_limits<float>::denorm_min(),
                                     -std::numeric_limits<float>::denorm_min(),
                                     std::numeric_limits<float>::min(),
                                     std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::lowest(),
                                     std::numeric_limits<float>::epsilon(),
                                     std::nextafter(1.0f, 2.0f),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity()};
  StoredSettings store(file);
  for (std::size_t i = 0; i < values.size(); ++i)
    store.SetFloat(std::to_string(i), values[i]);
  ASSERT_TRUE(store.Flush());
  auto reloaded = Reloaded(StoredSettings::LoadResult::Loaded);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The default of 42 is not among the values, so a missing key cannot pass for a stored one.
    EXPECT_EQ(Bits(reloaded->GetFloat(std::to_string(i), 42.0f)), Bits(values[i]))
        << "value " << values[i];
  }
}

// Only being a NaN is required; sign and payload may change. The check uses isnan because a NaN
// never equals itself, and the default of 1 makes a lost key fail.
TEST_F(StoredSettingsTest, NanIsKeptAsANan) {
  StoredSettings store(file);
  store.SetFloat("Volume", std::numeric_limits<float>::quiet_NaN());
  store.SetFloat("Negative", -std::numeric_limits<float>::signaling_NaN());
  EXPECT_TRUE(std::isnan(store.GetFloat("Volume")));
  ASSERT_TRUE(store.Flush());
  auto reloaded = Reloaded(StoredSettings::LoadResult::Loaded);
  EXPECT_TRUE(std::isnan(reloaded->GetFloat("Volume", 1.0f)));
  EXPECT_TRUE(std::isnan(reloaded->GetFloat("Negative", 1.0f)));
  EXPECT_TRUE(lines.empty());
}

TEST_F(StoredSettingsTest, IntsRoundTripAcrossTheirWholeRange) {
  // The last value would expose a detour through float: -123456789 has no exact 32-bit float and
  // would come back as -123456792.
  const std::vector<int> values = {
      0,       1,         -1, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
      1 << 24, -123456789};
  StoredSettings store(file);
  for (std::size_t i = 0; i < values.size(); ++i)
    store.SetInt(std::to_string(i), values[i]);
  ASSERT_TRUE(store.Flush());
  auto reloaded = Reloaded(StoredSettings::LoadResult::Loaded);
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(reloaded->GetInt(std::to_string(i), 42), values[i]);
  }
}

// ---- Failed flushes and crashes ------------------------------------------------------------

TEST_F(StoredSettingsTest, FlushIntoAMissingFolderFailsWithOneLine) {
  const fs::path nowhere = directory / "missing" / "settings.json";
  StoredSettings store(nowhere);
  store.SetInt("Gold", 5);
  EXPECT_FALSE(store.Flush());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_GE(lines[0].level, LogLevel::Warning);
  EXPECT_NE(lines[0].text.find(nowhere.string()), std::string::npos) << lines[0].text;
  EXPECT_EQ(store.GetInt("Gold"), 5) << "memory must keep the unsaved value";
  EXPECT_FALSE(fs::exists(directory / "missing"));
}

TEST_F(StoredSettingsTest, FailedFlushLeavesThePreviousFileWhole) {
  StoredSettings store(file);
  store.SetInt("Gold", 5);
  ASSERT_TRUE(store.Flush());
  const std::string saved = ReadBytes(file);
  // A folder squatting on the temporary name makes the next write fail before the rename.
  const fs::path temp = directory / "settings.json.tmp";
  fs::create_directory(temp);
  // A file inside keeps the folder from being removed as an empty one.
  WriteBytes(temp / "inside", "x");

  store.SetInt("Gold", 9);
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(ReadBytes(file), saved);
  EXPECT_EQ(store.GetInt("Gold"), 9);

  // Once the obstacle is gone the same store saves the 9 without a new SetInt, so a failed Flush
  // must not mark the change as written.
  fs::remove_all(temp);
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(Reloaded(StoredSettings::LoadResult::Loaded)->GetInt("Gold"), 9);
}

TEST_F(StoredSettingsTest, HalfWrittenTemporaryFromACrashIsIgnoredThenReplaced) {
  StoredSettings store(file);
  store.SetInt("Gold", 5);
  ASSERT_TRUE(store.Flush());
  // The crash came while the next flush was writing: the temporary holds a partial document.
  WriteBytes(directory / "settings.json.tmp", R"({"version":1,"ints":{"Gold":9)");

  // The partial document holds 9, so reading 5 shows that Load uses only the real file. The
  // leftover causes no warning, and the next Flush must work despite it and leave no temporary
  // behind.
  auto nextRun = Reloaded(StoredSettings::LoadResult::Loaded);
  EXPECT_EQ(nextRun->GetInt("Gold"), 5);
  EXPECT_TRUE(lines.empty());
  nextRun->SetInt("Gold", 6);
  ASSERT_TRUE(nextRun->Flush());
  EXPECT_EQ(Entries(directory), std::set<std::string>{"settings.json"});
  EXPECT_EQ(Reloaded(StoredSettings::LoadResult::Loaded)->GetInt("Gold"), 6);
}

// ---- Recovery from unusable files ----------------------------------------------------------

struct CorruptCase {
  // Also becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::string bytes;                  // the file's contents (unused for a folder)
  bool folder;                        // a folder stands where the file should be
  std::vector<std::string> mentions;  // what the warning must name besides the file
};

// Names the case in failure messages instead of dumping the struct's bytes.
void PrintTo(const CorruptCase& bad, std::ostream* out) {
  *out << bad.name;
}

// Pastes the two sections in as raw text without checking them, so callers can pass wrong types or
// broken bytes. Doc("[12]", "{}") gives a document whose ints member is an array.
std::string Doc(const std::string& ints, const std::string& floats) {
  return R"({"version":1,"ints":)" + ints + R"(,"floats":)" + floats + "}";
}

// GarbageBytes states its length of 9 because the literal starts with a NUL, which would otherwise
// end it at once. Truncated stops after 25 characters, inside the key, at "Gol. The 32-bit integer
// cases lie exactly one step outside the range, and 1e39 fits a double but not a float. Many cases
// carry a valid Gold entry, so a store that keeps what it had read before the error is caught.
std::vector<CorruptCase> CorruptCases() {
  return {
      {"GarbageBytes", std::string("\x00\x01\xfe\xff junk", 9), false, {"not valid JSON"}},
      {"EmptyFile", "", false, {"empty"}},
      {"Truncated", Doc(R"({"Gold":12})", "{}").substr(0, 25), false, {"not valid JSON"}},
      {"TrailingGarbage", Doc(R"({"Gold":12})", "{}") + "}", false, {"not valid JSON"}},
      {"InvalidUtf8InKey", Doc("{\"G\xff\":1}", "{}"), false, {"not valid JSON"}},
      {"TopLevelArray", R"([{"Gold":12}])", false, {"array"}},
      {"NoVersion", R"({"ints":{"Gold":12},"floats":{}})", false, {"version"}},
      {"FutureVersion", R"({"version":2,"ints":{"Gold":12},"floats":{}})", false, {"version", "2"}},
      {"IntsNotAnObject", Doc("[12]", "{}"), false, {"\"ints\""}},
      {"NoFloats", R"({"version":1,"ints":{"Gold":12}})", false, {"\"floats\""}},
      {"UnknownMember", R"({"version":1,"ints":{"Gold":12},"floats":{},"x":0})", false, {"\"x\""}},
      {"StringForInt", Doc(R"({"Gold":"12"})", "{}"), false, {"\"Gold\"", "string"}},
      {"StringForFloat",
       Doc(R"({"Gold":12})", R"({"AudioVolume":"loud"})"),
       false,
       {"\"AudioVolume\"", "loud"}},
      {"FractionForInt", Doc(R"({"Gold":12.5})", "{}"), false, {"\"Gold\"", "fraction"}},
      {"BoolForInt", Doc(R"({"Gold":true})", "{}"), false, {"\"Gold\"", "boolean"}},
      {"IntAbove32Bits", Doc(R"({"Gold":2147483648})", "{}"), false, {"\"Gold\"", "32-bit"}},
      {"IntBelow32Bits", Doc(R"({"Gold":-2147483649})", "{}"), false, {"\"Gold\"", "32-bit"}},
      {"IntBeyond64Bits", Doc(R"({"Gold":99999999999999999999})", "{}"), false, {"\"Gold\""}},
      {"FloatOutOfRange",
       Doc(R"({"Gold":12})", R"({"AudioVolume":1e39})"),
       false,
       {"\"AudioVolume\"", "32-bit"}},
      {"KeyInBothSections", Doc(R"({"Gold":12})", R"({"Gold":1.5})"), false, {"\"Gold\"", "both"}},
      {"FolderInsteadOfFile", "", true, {"not a regular file"}},
  };
}

class StoredSettingsRecoveryTest : public StoredSettingsTest,
                                   public ::testing::WithParamInterface<CorruptCase> {};

// Load must reject the file as a whole, move it to the first free aside name with its bytes
// unchanged, and explain itself in one warning. The store must then work as on a fresh install.
TEST_P(StoredSettingsRecoveryTest, StartsFromDefaultsAndKeepsTheBadFileAside) {
  const CorruptCase& bad = GetParam();
  if (bad.folder) {
    fs::create_directory(file);
    // Gives the folder an entry, so the test can confirm below that it was moved together with its
    // contents.
    WriteBytes(file / "inside", bad.bytes);
  } else {
    WriteBytes(file, bad.bytes);
  }

  StoredSettings store(file);
  EXPECT_EQ(store.Load(), StoredSettings::LoadResult::Discarded);
  EXPECT_FALSE(store.HasKey("Gold")) << "nothing may be half-read from a bad file";
  EXPECT_EQ(store.GetInt("Gold", 3), 3);
  EXPECT_EQ(store.GetFloat("AudioVolume", 1.0f), 1.0f);

  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LogLevel::Warning);
  EXPECT_NE(lines[0].text.find(file.string()), std::string::npos) << lines[0].text;
  // The message must stay on one line even when it includes text about the parse error or the
  // offending key.
  EXPECT_EQ(lines[0].text.find('\n'), std::string::npos) << lines[0].text;
  for (const std::string& word : bad.mentions) {
    EXPECT_NE(lines[0].text.find(word), std::string::npos) << word << " in: " << lines[0].text;
  }

  // The bad file is moved, not copied, which frees its name for the Flush below.
  EXPECT_FALSE(fs::exists(file));
  if (bad.folder) {
    EXPECT_EQ(ReadBytes(Aside(1) / "inside"), bad.bytes);
  } else {
    EXPECT_EQ(ReadBytes(Aside(1)), bad.bytes);
  }

  store.SetInt("Gold", 4);
  ASSERT_TRUE(store.Flush()) << "the store must be usable after recovery";
  EXPECT_EQ(Reloaded(StoredSettings::LoadResult::Loaded)->GetInt("Gold"), 4);
}

INSTANTIATE_TEST_SUITE_P(CorruptFiles, StoredSettingsRecoveryTest,
                         ::testing::ValuesIn(CorruptCases()),
                         [](const ::testing::TestParamInfo<CorruptCase>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(StoredSettingsTest, SecondCorruptFileDoesNotOverwriteTheFirstCopy) {
  WriteBytes(file, "first bad file");
  EXPECT_FALSE(Reloaded(StoredSettings::LoadResult::Discarded)->HasKey("x"));
  WriteBytes(file, "second bad file");
  // A stray leftover under the next name must be skipped too, not replaced.
  WriteBytes(Aside(2), "someone else's");
  // Numbers 1 and 2 are taken by now, so the second bad file must end up under number 3.
  Reloaded(StoredSettings::LoadResult::Discarded);

  EXPECT_EQ(ReadBytes(Aside(1)), "first bad file");
  EXPECT_EQ(ReadBytes(Aside(2)), "someone else's");
  EXPECT_EQ(ReadBytes(Aside(3)), "second bad file");
  EXPECT_EQ(lines.size(), 2u);
  // The warning has to give the name actually used, not the first one tried.
  EXPECT_NE(lines[1].text.find(Aside(3).string()), std::string::npos) << lines[1].text;
}

// Ways a good settings file can fail to be read. Root reads past permissions, so those cases
// come from the kernel: a link loop fails the stat, /proc/self/mem fails the read with EIO.
struct UnreadableCase {
  const char* name;
  std::string mention;                         // what the warning must name
  std::function<bool(const fs::path&)> spoil;  // makes `file` unreadable; false to skip
};

// Each spoil function turns the valid file into one that fails at a different step: opening, stat
// or reading. The permission case returns false for root, which makes the test skip.
std::vector<UnreadableCase> UnreadableCases() {
  return {
      {"NoReadPermission", "could not be opened",
       [](const fs::path& file) { return ::geteuid() != 0 && ::chmod(file.c_str(), 0) == 0; }},
      {"StatFails", "could not be examined",
       [](const fs::path& file) {
         // Creating a symlink fails if the name exists, so the regular file has to go first.
         fs::remove(file);
         // The target is the bare file name, which is resolved in the link's own folder and so
         // leads back to the link.
         fs::create_symlink(file.filename(), file);  // a link to itself
         return true;
       }},
      {"ReadFails", "could not be read",
       [](const fs::path& file) {
         fs::remove(file);
         fs::create_symlink("/proc/self/mem", file);
         return true;
       }},
  };
}

class StoredSettingsUnreadableTest : public StoredSettingsTest,
                                     public ::testing::WithParamInterface<UnreadableCase> {};

// Unlike a corrupt file, this one may hold good progress, so it is neither moved aside nor
// replaced. Load already warns that nothing will be saved, and the refused Flush adds no second
// line.
TEST_P(StoredSettingsUnreadableTest, IsLeftAloneAndNeverWrittenOverWithOneWarning) {
  const UnreadableCase& unreadable = GetParam();
  // The document itself is valid, so the failure can only come from access to it.
  WriteBytes(file, Doc(R"({"Gold":12})", "{}"));
  if (!unreadable.spoil(file)) GTEST_SKIP() << "permissions do not stop root from reading";
  // symlink_status looks at the link itself, so it works on the looping link and would show a link
  // replaced by a regular file.
  const auto before = fs::symlink_status(file).type();

  StoredSettings store(file);
  EXPECT_EQ(store.Load(), StoredSettings::LoadResult::Unreadable);
  store.SetInt("Gold", 1);
  EXPECT_FALSE(store.Flush()) << "a save would replace progress that could not be read";

  // With a single entry left, there is neither an aside copy nor a temporary file.
  EXPECT_EQ(Entries(directory), std::set<std::string>{"settings.json"});
  EXPECT_EQ(fs::symlink_status(file).type(), before);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LogLevel::Warning);
  EXPECT_NE(lines[0].text.find(unreadable.mention), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[0].text.find("not saved"), std::string::npos) << lines[0].text;
  ::chmod(file.c_str(), 0600);
}

INSTANTIATE_TEST_SUITE_P(UnreadableFiles, StoredSettingsUnreadableTest,
                         ::testing::ValuesIn(UnreadableCases()),
                         [](const ::testing::TestParamInfo<UnreadableCase>& param) {
                           return std::string(param.param.name);
                         });

// The suffix .corrupt-1 adds 10 bytes to 250, and 260 exceeds the usual limit of 255 for a file
// name. The lookup error must be reported as such and not read as a name in use, which would send
// the search on to further numbers.
TEST_F(StoredSettingsTest, AsideNameThatCannotBeExaminedIsReportedNotTakenForTaken) {
  // One byte short of the longest name: "<name>.corrupt-1" is too long to stat.
  file = directory / std::string(250, 's');
  WriteBytes(file, "damaged");
  Reloaded(StoredSettings::LoadResult::Discarded);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].text.find("File name too long"), std::string::npos) << lines[0].text;
  EXPECT_EQ(lines[0].text.find("is taken"), std::string::npos) << lines[0].text;
  // With no aside name to move to, the bad file stays where it was, although Load still reports
  // Discarded.
  EXPECT_EQ(ReadBytes(file), "damaged");
}

TEST_F(StoredSettingsTest, StoreLargerThanTheReaderAcceptsIsNotWritten) {
  StoredSettings store(file);
  store.SetInt("Gold", 5);
  ASSERT_TRUE(store.Flush());
  const std::string saved = ReadBytes(file);
  const std::string padding(1024, 'k');
  // Counts only the 1024 padding bytes of each key, so the keys alone pass the limit. With a limit
  // of 4096 the loop would run for i from 0 to 4 and store 5120 bytes of padding.
  for (std::uintmax_t i = 0; i * padding.size() <= StoredSettings::kMaxFileBytes; ++i)
    store.SetInt(padding + std::to_string(i), 1);
  lines.clear();
  EXPECT_FALSE(store.Flush());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].text.find("larger than"), std::string::npos) << lines[0].text;
  // The size must be checked before the rename: the earlier save stays intact, and no temporary
  // remains.
  EXPECT_EQ(ReadBytes(file), saved);
  EXPECT_EQ(Entries(directory), std::set<std::string>{"settings.json"});
}

// ---- The run's store -----------------------------------------------------------------------

TEST_F(StoredSettingsTest, CurrentIsTheInstalledStore) {
  // Comparing addresses shows that SetCurrent installs the caller's own object and not a copy.
  // Installing a second store redirects later writes and leaves the first untouched.
  StoredSettings first(file);
  StoredSettings second(directory / "other.json");
  StoredSettings::SetCurrent(&first);
  EXPECT_EQ(&StoredSettings::Current(), &first);
  StoredSettings::SetCurrent(&second);
  StoredSettings::Current().SetInt("Gold", 3);
  EXPECT_EQ(second.GetInt("Gold"), 3);
  EXPECT_FALSE(first.HasKey("Gold"));
}

using StoredSettingsDeathTest = StoredSettingsTest;

TEST_F(StoredSettingsDeathTest, CurrentWithNoneInstalledIsAPreconditionFailure) {
#ifdef NDEBUG
  // With NDEBUG defined, assert compiles to nothing, so there would be no abort to observe.
  GTEST_SKIP() << "the precondition is checked by assert";
#else
  // EXPECT_DEATH runs the call in a child process, so this test carries on after the abort. The
  // failure output must contain SetCurrent.
  EXPECT_DEATH(StoredSettings::Current(), "SetCurrent");
  {
    // The inner scope destroys the store while it is still installed.
    StoredSettings scoped(file);
    StoredSettings::SetCurrent(&scoped);
  }
  // Destroying the installed store uninstalls it instead of leaving a dangling pointer.
  EXPECT_DEATH(StoredSettings::Current(), "SetCurrent");
#endif
}

}  // namespace
}  // namespace sr
