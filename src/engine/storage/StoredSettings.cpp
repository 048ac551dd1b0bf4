#include "engine/storage/StoredSettings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"

namespace sr {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
// The same type as StoredSettings::Values, spelled here for the file's helpers.
using SettingsValues = std::map<std::string, std::variant<std::int32_t, float>, std::less<>>;

constexpr const char* kTempSuffix = ".tmp";
constexpr const char* kAsideSuffix = ".corrupt-";

std::string ErrnoText(int error) {
  return std::generic_category().message(error);
}

// Spells text as a JSON string, so a key holding a newline or quote stays on one log line.
// The replacing handler means this never throws, even for bytes that are not UTF-8.
std::string Quoted(std::string_view text) {
  return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The value as the file spells it, cut short so one bad value cannot flood the log line.
std::string Spelled(const Json& value) {
  constexpr std::size_t kLongest = 60;
  std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
  return text;
}

std::string Kind(const Json& value) {
  if (value.is_number_float()) return "a number with a fraction or exponent";
  if (value.is_object() || value.is_array()) return std::string("an ") + value.type_name();
  return std::string("a ") + value.type_name();
}

// The JSON writer cannot spell byte strings that are not UTF-8, so such keys are refused on
// entry. Overlong forms, surrogates and code points past U+10FFFF are rejected like the parser.
bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint32_t>(static_cast<unsigned char>(text[i]));
    std::size_t length = 1;
    std::uint32_t codePoint = lead;
    std::uint32_t smallest = 0;  // below this the sequence is an overlong form
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, codePoint = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, codePoint = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, codePoint = lead & 0x07, smallest = 0x10000;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint32_t>(static_cast<unsigned char>(text[i + k]));
      if ((next & 0xC0) != 0x80) return false;
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF) return false;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return false;
    i += length;
  }
  return true;
}

// ---- Reading -------------------------------------------------------------------------------

// Receives the parser's events only to learn where and why the text stops being JSON; the
// parser reports errors here instead of throwing.
class ParseErrorFinder : public nlohmann::json_sax<Json> {
 public:
  std::string message = "unknown parse error";

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    // Drop the "[json.exception.parse_error.101] " tag; keep "parse error at line 1, ...".
    const std::string what = error.what();
    const std::size_t start = what.find("] ");
    message = start == std::string::npos ? what : what.substr(start + 2);
    return false;
  }
};

// False with `problem`; `unreadable` tells a file that could not be read from a damaged one.
bool ReadFileText(const fs::path& file, std::string& text, std::string& problem, bool& unreadable) {
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (stream == nullptr) {
    problem = "could not be opened (" + ErrnoText(errno) + ")";
    unreadable = true;
    return false;
  }
  char buffer[8192];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
    text.append(buffer, count);
    if (text.size() > StoredSettings::kMaxFileBytes) {
      std::fclose(stream);
      problem = "is larger than " + std::to_string(StoredSettings::kMaxFileBytes) + " bytes";
      return false;
    }
  }
  const int error = std::ferror(stream) != 0 ? errno : 0;
  std::fclose(stream);
  if (error != 0) {
    problem = "could not be read (" + ErrnoText(error) + ")";
    unreadable = true;
  }
  return error == 0;
}

// Our own writer never produces an integer beyond 32 bits; a larger one means the file is not
// what we wrote, and clamping it would silently change a stored value.
bool ToInt32(const Json& value, std::int32_t& out) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    if (unsignedValue > static_cast<std::uint64_t>(kMax)) return false;
    out = static_cast<std::int32_t>(unsignedValue);
    return true;
  }
  const auto signedValue = value.get<std::int64_t>();
  if (signedValue < kMin || signedValue > kMax) return false;
  out = static_cast<std::int32_t>(signedValue);
  return true;
}

std::string Where(const std::string& key, const char* section) {
  return Quoted(key) + " in \"" + section + "\"";
}

bool ReadInts(const Json& ints, SettingsValues& out, std::string& problem) {
  for (const auto& item : ints.items()) {
    const Json& value = item.value();
    std::int32_t number = 0;
    if (!value.is_number_integer()) {
      problem = "has " + Kind(value) + " " + Spelled(value) + " for " + Where(item.key(), "ints") +
                ", expected an integer";
      return false;
    }
    if (!ToInt32(value, number)) {
      problem = "has " + Spelled(value) + " for " + Where(item.key(), "ints") +
                ", which does not fit in a 32-bit integer";
      return false;
    }
    out.emplace(item.key(), number);
  }
  return true;
}

// Accepts what EncodeFloat() writes: a number, or one of the names of the non-finite values.
bool ToFloat(const Json& value, float& out) {
  if (value.is_string()) {
    const auto& name = value.get_ref<const Json::string_t&>();
    if (name == "inf") {
      out = std::numeric_limits<float>::infinity();
    } else if (name == "-inf") {
      out = -std::numeric_limits<float>::infinity();
    } else if (name == "nan") {
      out = std::numeric_limits<float>::quiet_NaN();
    } else {
      return false;
    }
    return true;
  }
  if (!value.is_number()) return false;
  const auto number = value.get<double>();
  // Converting a double outside float's range is undefined, and the writer never produces one.
  if (!(std::fabs(number) <= static_cast<double>(std::numeric_limits<float>::max()))) return false;
  out = static_cast<float>(number);
  return true;
}

bool ReadFloats(const Json& floats, SettingsValues& out, std::string& problem) {
  for (const auto& item : floats.items()) {
    const Json& value = item.value();
    float number = 0.0f;
    if (!ToFloat(value, number)) {
      problem = value.is_number()
                    ? "has " + Spelled(value) + " for " + Where(item.key(), "floats") +
                          ", which is outside the 32-bit float range"
                    : "has " + Kind(value) + " " + Spelled(value) + " for " +
                          Where(item.key(), "floats") +
                          ", expected a number, \"inf\", \"-inf\" or \"nan\"";
      return false;
    }
    if (!out.emplace(item.key(), number).second) {
      problem = "has " + Quoted(item.key()) + " in both \"ints\" and \"floats\"";
      return false;
    }
  }
  return true;
}

// Strict on purpose: a file that holds anything this code would not write back is moved aside
// whole rather than half-read, so nothing in it is lost by the next flush.
bool ReadDocument(const Json& document, SettingsValues& out, std::string& problem) {
  if (!document.is_object()) {
    problem = "holds " + Kind(document) + ", expected an object";
    return false;
  }
  for (const auto& item : document.items()) {
    if (item.key() != "version" && item.key() != "ints" && item.key() != "floats") {
      problem = "has an unknown member " + Quoted(item.key());
      return false;
    }
  }
  const auto version = document.find("version");
  if (version == document.end()) {
    problem = "has no \"version\"";
    return false;
  }
  if (!version->is_number_integer() || *version != StoredSettings::kFormatVersion) {
    problem = "has \"version\" " + Spelled(*version) + ", expected " +
              std::to_string(StoredSettings::kFormatVersion);
    return false;
  }
  for (const char* section : {"ints", "floats"}) {
    const auto found = document.find(section);
    if (found == document.end() || !found->is_object()) {
      problem = std::string("has no object \"") + section + "\"";
      return false;
    }
  }
  return ReadInts(document["ints"], out, problem) && ReadFloats(document["floats"], out, problem);
}

bool ParseText(const std::string& text, SettingsValues& out, std::string& problem) {
  if (text.empty()) {
    problem = "is empty";
    return false;
  }
  const Json document = Json::parse(text, nullptr, false);
  if (document.is_discarded()) {
    ParseErrorFinder finder;
    Json::sax_parse(text, &finder);
    problem = "is not valid JSON (" + finder.message + ")";
    return false;
  }
  return ReadDocument(document, out, problem);
}

// Picks the first unused "<file>.corrupt-<n>", so an earlier rescued copy is never replaced.
bool MoveAside(const fs::path& file, fs::path& aside, std::string& problem) {
  for (int n = 1; n <= StoredSettings::kMaxAsideCopies; ++n) {
    fs::path candidate = file;
    candidate += kAsideSuffix + std::to_string(n);
    std::error_code error;
    const fs::file_type type = fs::symlink_status(candidate, error).type();
    if (type != fs::file_type::not_found && error) {
      // Only a name that exists is taken; one that cannot be examined stops the search.
      problem = "cannot examine " + Quoted(candidate.string()) + " (" + error.message() + ")";
      return false;
    }
    if (type != fs::file_type::not_found) continue;
    if (std::rename(file.c_str(), candidate.c_str()) != 0) {
      problem = ErrnoText(errno);
      return false;
    }
    aside = std::move(candidate);
    return true;
  }
  problem = "every name up to " + std::string(kAsideSuffix) +
            std::to_string(StoredSettings::kMaxAsideCopies) + " is taken";
  return false;
}

// ---- Writing -------------------------------------------------------------------------------

Json EncodeFloat(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0.0f ? "inf" : "-inf";
  // The widening is exact and the writer prints the shortest decimal that parses back to the
  // same double, so narrowing on load restores the float's bits.
  return static_cast<double>(value);
}

std::string Serialize(const SettingsValues& values) {
  Json ints = Json::object();
  Json floats = Json::object();
  for (const auto& [key, value] : values) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) ints[key] = *number;
    if (const auto* number = std::get_if<float>(&value)) floats[key] = EncodeFloat(*number);
  }
  Json document = Json::object();
  document["version"] = StoredSettings::kFormatVersion;
  document["ints"] = std::move(ints);
  document["floats"] = std::move(floats);
  // Keys were checked for UTF-8 on entry; the replacing handler only guarantees no throw.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

int SyncRetrying(int descriptor) {
  int result = 0;
  do {
    result = ::fsync(descriptor);
  } while (result != 0 && errno == EINTR);
  return result;
}

bool WriteAll(int descriptor, const std::string& bytes, std::string& problem) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      problem = "writing failed (" + ErrnoText(count < 0 ? errno : EIO) + ")";
      return false;
    }
    written += static_cast<std::size_t>(count);
  }
  return true;
}

// Writes and syncs a fresh file; on failure nothing is left under `path`.
bool WriteSyncedFile(const fs::path& path, const std::string& bytes, std::string& problem) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) {
    problem = "could not create " + Quoted(path.string()) + " (" + ErrnoText(errno) + ")";
    return false;
  }
  bool ok = WriteAll(descriptor, bytes, problem);
  if (ok && SyncRetrying(descriptor) != 0) {
    problem = "syncing " + Quoted(path.string()) + " failed (" + ErrnoText(errno) + ")";
    ok = false;
  }
  if (::close(descriptor) != 0 && ok) {
    problem = "closing " + Quoted(path.string()) + " failed (" + ErrnoText(errno) + ")";
    ok = false;
  }
  if (!ok) ::unlink(path.c_str());
  return ok;
}

// Makes the rename itself durable. Some file systems cannot sync a directory (EINVAL); there
// the rename is as durable as that file system makes it.
bool SyncDirectory(const fs::path& directory, std::string& problem) {
  const int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) {
    problem = "could not open the folder (" + ErrnoText(errno) + ")";
    return false;
  }
  const bool ok = SyncRetrying(descriptor) == 0 || errno == EINVAL;
  if (!ok) problem = "syncing the folder failed (" + ErrnoText(errno) + ")";
  ::close(descriptor);
  return ok;
}

}  // namespace

StoredSettings* StoredSettings::current = nullptr;

StoredSettings::StoredSettings(std::filesystem::path settingsFile)
    : file(std::move(settingsFile)) {}

StoredSettings::~StoredSettings() {
  if (current == this) current = nullptr;
}

StoredSettings::LoadResult StoredSettings::Load() {
  values.clear();
  saveRefused = false;
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (status.type() == fs::file_type::not_found) return LoadResult::Missing;

  std::string problem;
  std::string text;
  Values loaded;
  bool unreadable = false;
  if (error) {
    problem = "could not be examined (" + error.message() + ")";
    unreadable = true;
  } else if (!fs::is_regular_file(status)) {
    problem = "is not a regular file";
  } else if (ReadFileText(file, text, problem, unreadable) && ParseText(text, loaded, problem)) {
    values = std::move(loaded);
    return LoadResult::Loaded;
  }
  if (unreadable) {
    // What could not be read may be whole: keep it untouched and never save over it.
    saveRefused = true;
    Log::Warning("Stored settings ", file, ' ', problem,
                 "; left it as it is and started from defaults; progress is not saved this run");
    return LoadResult::Unreadable;
  }
  Discard(problem);
  return LoadResult::Discarded;
}

void StoredSettings::Discard(const std::string& problem) {
  fs::path aside;
  std::string moveProblem;
  if (MoveAside(file, aside, moveProblem)) {
    Log::Warning("Stored settings ", file, ' ', problem, "; kept it as ", aside,
                 " and started from defaults");
  } else {
    Log::Warning("Stored settings ", file, ' ', problem, "; could not move it aside (", moveProblem,
                 "), so the next save replaces it; started from defaults");
  }
}

bool StoredSettings::Flush() {
  if (saveRefused) return false;  // Load() has said so once
  const std::string bytes = Serialize(values);
  if (bytes.size() > kMaxFileBytes) {
    Log::Error("Stored settings could not be saved to ", file, ": ", bytes.size(),
               " bytes is larger than the ", kMaxFileBytes,
               " a start reads; the previous file is unchanged");
    return false;
  }
  fs::path temp = file;
  temp += kTempSuffix;
  std::string problem;
  if (!WriteSyncedFile(temp, bytes, problem)) {
    Log::Error("Stored settings could not be saved to ", file, ": ", problem,
               "; the previous file is unchanged");
    return false;
  }
  if (std::rename(temp.c_str(), file.c_str()) != 0) {
    const int renameError = errno;
    ::unlink(temp.c_str());
    Log::Error("Stored settings could not be saved to ", file, ": renaming ", temp,
               " over it failed (", ErrnoText(renameError), "); the previous file is unchanged");
    return false;
  }
  const fs::path directory = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (!SyncDirectory(directory, problem)) {
    Log::Error("Stored settings were written to ", file, " but ", problem,
               ", so they may not survive a power loss");
    return false;
  }
  return true;
}

int StoredSettings::GetInt(std::string_view key, int defaultValue) const {
  const auto found = values.find(key);
  if (found == values.end()) return defaultValue;
  const auto* number = std::get_if<std::int32_t>(&found->second);
  return number != nullptr ? *number : defaultValue;
}

float StoredSettings::GetFloat(std::string_view key, float defaultValue) const {
  const auto found = values.find(key);
  if (found == values.end()) return defaultValue;
  const auto* number = std::get_if<float>(&found->second);
  return number != nullptr ? *number : defaultValue;
}

void StoredSettings::SetInt(std::string_view key, int value) {
  Assign(key, Value(std::in_place_type<std::int32_t>, value));
}

void StoredSettings::SetFloat(std::string_view key, float value) {
  Assign(key, Value(std::in_place_type<float>, value));
}

void StoredSettings::Assign(std::string_view key, Value value) {
  if (!IsValidUtf8(key)) {
    Log::Warning("Stored settings: key ", Quoted(key),
                 " is not valid UTF-8 and cannot be saved; the write was ignored");
    return;
  }
  const auto found = values.find(key);
  if (found != values.end()) {
    found->second = value;
    return;
  }
  for (size_t i = 0; i < spareKeys.size(); ++i) {
    if (spareKeys[i].key() != key) continue;
    spareKeys[i].mapped() = value;
    values.insert(std::move(spareKeys[i]));
    if (i + 1 < spareKeys.size()) spareKeys[i] = std::move(spareKeys.back());
    spareKeys.pop_back();
    return;
  }
  values.emplace(std::string(key), value);
}

void StoredSettings::ReserveKeys(std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    const bool spared =
        std::any_of(spareKeys.begin(), spareKeys.end(),
                    [&](const Values::node_type& spare) { return spare.key() == key; });
    if (spared || values.find(key) != values.end()) continue;
    // A node made in a map of its own and taken out of it: a key and a place in the tree.
    Values made;
    spareKeys.push_back(made.extract(made.emplace(std::string(key), Value()).first));
  }
}

bool StoredSettings::HasKey(std::string_view key) const {
  return values.find(key) != values.end();
}

void StoredSettings::DeleteKey(std::string_view key) {
  const auto found = values.find(key);
  if (found != values.end()) values.erase(found);
}

StoredSettings& StoredSettings::Current() {
  assert(current != nullptr && "no StoredSettings installed with SetCurrent()");
  return *current;
}

void StoredSettings::SetCurrent(StoredSettings* store) {
  current = store;
}

}  // namespace sr
