#include "engine/services/FileAnalyticsSink.h"

#include <cerrno>
#include <ctime>
#include <exception>
#include <nlohmann/json.hpp>
#include <random>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"

namespace sr {
namespace {

using OrderedJson = nlohmann::ordered_json;

OrderedJson ToJson(const AnalyticsValue& value) {
  if (const auto* number = std::get_if<std::int32_t>(&value)) return OrderedJson(*number);
  return OrderedJson(std::get<std::string>(value));
}

}  // namespace

FileAnalyticsSink::FileAnalyticsSink(std::filesystem::path eventsFile, std::string appRunId,
                                     Clock wallClock)
    : file(std::move(eventsFile)), runId(std::move(appRunId)), clock(std::move(wallClock)) {
  if (!clock) clock = [] { return std::chrono::system_clock::now(); };
}

FileAnalyticsSink::~FileAnalyticsSink() = default;

void FileAnalyticsSink::Send(const AnalyticsEvent& event) {
  if (failed) return;
  if (!stream && !Open()) return;
  const std::string line = FormatLine(event) + '\n';
  errno = 0;
  if (std::fwrite(line.data(), 1, line.size(), stream.get()) != line.size()) {
    Fail("write", errno);
    return;
  }
  if (std::fflush(stream.get()) != 0) Fail("write", errno);
}

std::string FileAnalyticsSink::FormatLine(const AnalyticsEvent& event) const {
  OrderedJson line;
  line["time"] = FormatTime(clock());
  line["run"] = runId;
  line["name"] = event.name;
  if (!event.fields.empty()) {
    OrderedJson fields = OrderedJson::object();
    for (const AnalyticsField& field : event.fields)
      fields[field.name] = ToJson(field.value);
    line["fields"] = std::move(fields);
  }
  return line.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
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
  using namespace std::chrono;
  const auto sinceEpoch = floor<milliseconds>(time).time_since_epoch();
  const auto wholeSeconds = floor<seconds>(sinceEpoch);
  const auto millis = static_cast<int>((sinceEpoch - wholeSeconds).count());
  const auto clockSeconds = static_cast<std::time_t>(wholeSeconds.count());
  std::tm utc{};
  // Only a clock tens of billions of years off fails here; its seconds still say what it read.
  if (gmtime_r(&clockSeconds, &utc) == nullptr) return std::to_string(wholeSeconds.count());
  char text[40];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(text + length, sizeof text - length, ".%03dZ", millis);
  return text;
}

}  // namespace sr
