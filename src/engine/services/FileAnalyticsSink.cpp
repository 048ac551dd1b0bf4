#include "engine/services/FileAnalyticsSink.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

#include "engine/core/Log.h"

namespace sr {
namespace {

// The length of the well-formed UTF-8 sequence at `text[i]`, or 0 where the bytes there are not
// one; `bad` is then how many bytes one replacement character stands for (the lead byte and the
// continuation bytes that fit it, up to the first that does not).
size_t Utf8Sequence(std::string_view text, size_t i, size_t& bad) {
  const auto lead = static_cast<unsigned char>(text[i]);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    bad = 1;
    return 0;
  }
  for (size_t k = 1; k < length; ++k) {
    const auto byte = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
    const bool fits = k == 1 ? byte >= low && byte <= high : byte >= 0x80 && byte <= 0xBF;
    if (i + k >= text.size() || !fits) {
      bad = k;
      return 0;
    }
  }
  return length;
}

// Appends `text` as a JSON string: quotes, backslashes and control characters escaped, UTF-8
// kept, and each run of bytes that is not UTF-8 replaced by U+FFFD, so the line stays valid.
void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size();) {
    size_t bad = 0;
    const size_t length = Utf8Sequence(text, i, bad);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      i += bad;
      continue;
    }
    if (length > 1) {
      out.append(text.data() + i, length);
      i += length;
      continue;
    }
    const char c = text[i++];
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void AppendValue(std::string& out, const AnalyticsValue& value) {
  if (const auto* number = std::get_if<std::int32_t>(&value)) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(*number));
    out += digits;
  } else {
    AppendJsonString(out, std::get<std::string>(value));
  }
}

// Writes `value` as `digits` decimal digits, zero-padded, and returns the end.
char* PutDigits(char* out, unsigned value, int digits) {
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + digits;
}

// Writes "2026-03-04T05:06:07.089Z" into `text` (at least 40 bytes). The stamp is made by hand
// for four-digit years: the C library's broken-down time and strftime, run once in a long
// while (a win's line), cost several microseconds of cold code in the frame that sends it.
void WriteTime(std::chrono::system_clock::time_point time, char* text, size_t size) {
  using namespace std::chrono;
  const sys_time<milliseconds> stamp = floor<milliseconds>(time);
  const sys_days day = floor<days>(stamp);
  const year_month_day date(day);
  const int year = static_cast<int>(date.year());
  if (year >= 1000 && year <= 9999) {
    auto millis = static_cast<unsigned>((stamp - day).count());  // of the day
    char* out = PutDigits(text, static_cast<unsigned>(year), 4);
    *out++ = '-';
    out = PutDigits(out, static_cast<unsigned>(date.month()), 2);
    *out++ = '-';
    out = PutDigits(out, static_cast<unsigned>(date.day()), 2);
    *out++ = 'T';
    out = PutDigits(out, millis / 3600000, 2);
    millis %= 3600000;
    *out++ = ':';
    out = PutDigits(out, millis / 60000, 2);
    millis %= 60000;
    *out++ = ':';
    out = PutDigits(out, millis / 1000, 2);
    *out++ = '.';
    out = PutDigits(out, millis % 1000, 3);
    *out++ = 'Z';
    *out = '\0';
    return;
  }
  const auto sinceEpoch = stamp.time_since_epoch();
  const auto wholeSeconds = floor<seconds>(sinceEpoch);
  const auto millis = static_cast<int>((sinceEpoch - wholeSeconds).count());
  const auto clockSeconds = static_cast<std::time_t>(wholeSeconds.count());
  std::tm utc{};
  // Only a clock tens of billions of years off fails here; its seconds still say what it read.
  if (gmtime_r(&clockSeconds, &utc) == nullptr) {
    std::snprintf(text, size, "%lld", static_cast<long long>(wholeSeconds.count()));
    return;
  }
  const std::size_t length = std::strftime(text, size, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(text + length, size - length, ".%03dZ", millis);
}

}  // namespace

FileAnalyticsSink::FileAnalyticsSink(std::filesystem::path eventsFile, std::string appRunId,
                                     Clock wallClock)
    : file(std::move(eventsFile)), runId(std::move(appRunId)), clock(std::move(wallClock)) {
  if (!clock) clock = [] { return std::chrono::system_clock::now(); };
  // Longer than the game's lines, so that none written in play (a win's) grows the buffer.
  line.reserve(kLineRoom);
}

FileAnalyticsSink::~FileAnalyticsSink() = default;

void FileAnalyticsSink::Send(const AnalyticsEvent& event) {
  if (failed) return;
  if (!stream && !Open()) return;
  // One buffer for every line of the run: writing an event (the win's, mid-play) allocates
  // nothing once it has grown to the longest line.
  line.clear();
  AppendLine(event, line);
  line += '\n';
  errno = 0;
  if (std::fwrite(line.data(), 1, line.size(), stream.get()) != line.size()) {
    Fail("write", errno);
    return;
  }
  if (std::fflush(stream.get()) != 0) Fail("write", errno);
}

std::string FileAnalyticsSink::FormatLine(const AnalyticsEvent& event) const {
  std::string text;
  AppendLine(event, text);
  return text;
}

void FileAnalyticsSink::AppendLine(const AnalyticsEvent& event, std::string& out) const {
  char time[40];
  WriteTime(clock(), time, sizeof time);
  out += "{\"time\":";
  AppendJsonString(out, time);
  out += ",\"run\":";
  AppendJsonString(out, runId);
  out += ",\"name\":";
  AppendJsonString(out, event.name);
  if (!event.fields.empty()) {
    out += ",\"fields\":{";
    const AnalyticsFields& fields = event.fields;
    bool first = true;
    for (size_t i = 0; i < fields.size(); ++i) {
      // A repeated name is written once, where it first appears, with its last value.
      bool seen = false;
      for (size_t j = 0; j < i && !seen; ++j)
        seen = fields[j].name == fields[i].name;
      if (seen) continue;
      size_t last = i;
      for (size_t j = i + 1; j < fields.size(); ++j) {
        if (fields[j].name == fields[i].name) last = j;
      }
      if (!first) out += ',';
      first = false;
      AppendJsonString(out, fields[i].name);
      out += ':';
      AppendValue(out, fields[last].value);
    }
    out += '}';
  }
  out += '}';
}

bool FileAnalyticsSink::Open() {
  errno = 0;
  stream.reset(std::fopen(file.c_str(), "a+b"));
  if (!stream) {
    Fail("open", errno);
    return false;
  }
  // A torn last line (the program died mid-write) gets its newline, or the first new line
  // would be glued to it. Reading needs a seek before writing again.
  bool torn = false;
  if (std::fseek(stream.get(), -1, SEEK_END) == 0) torn = std::fgetc(stream.get()) != '\n';
  std::fseek(stream.get(), 0, SEEK_END);
  if (torn && std::fputc('\n', stream.get()) == EOF) {
    Fail("write", errno);
    return false;
  }
  return true;
}

void FileAnalyticsSink::Fail(const char* doing, int error) {
  failed = true;
  stream.reset();
  const std::string reason =
      error != 0 ? std::generic_category().message(error) : std::string("unknown error");
  Log::Warning("analytics: cannot ", doing, " ", file.string(), ": ", reason,
               "; the events of this run are not recorded");
}

std::string FileAnalyticsSink::DrawRunId() {
  std::uint64_t bits = 0;
  try {
    std::random_device device;
    bits = (static_cast<std::uint64_t>(device()) << 32) ^ static_cast<std::uint64_t>(device());
  } catch (const std::exception&) {
    // No entropy source: the clock still tells runs apart, which is all the id is for.
    bits = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

std::string FileAnalyticsSink::FormatTime(std::chrono::system_clock::time_point time) {
  char text[40];
  WriteTime(time, text, sizeof text);
  return text;
}

}  // namespace sr
