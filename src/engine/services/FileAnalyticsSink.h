#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/services/AnalyticsSink.h"

namespace sr {

/// Appends each event as one line of JSON to a file (the app uses `<data dir>/analytics.jsonl`),
/// so every run of the device adds to one log that any JSON-lines tool reads:
///
///   {"time":"2026-03-04T05:06:07.089Z","run":"9f3c0a7e5d21b4c8","name":"level_start",
///    "fields":{"level":0}}                                  (one line in the file)
///
///   time    the wall clock when the event was written: ISO-8601 UTC with milliseconds
///   run     the app run's id (DrawRunId()), so the lines of one run can be told apart
///   name    the event's name
///   fields  an object in the sender's order; ints as JSON numbers, strings as JSON strings;
///           left out when the event has none
///
/// Strings are written as UTF-8 with JSON escapes for quotes, backslashes and control
/// characters; bytes that are not UTF-8 become U+FFFD, so a line is always valid JSON.
///
/// The file is opened (and created) by the first event, not before. Each line is flushed as it
/// is written, so a crash of the program loses none that was sent. A line cut short by an
/// earlier crash is closed with a newline before the first new line, so it spoils only itself.
/// If the file cannot be opened or written, one warning goes to the log and the sink drops the
/// run's later events; the game goes on.
class FileAnalyticsSink : public AnalyticsSink {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  /// A sink appending to `file` and stamping lines with `runId`. `clock` gives the time of each
  /// line (default: the system clock).
  explicit FileAnalyticsSink(std::filesystem::path file, std::string runId = DrawRunId(),
                             Clock clock = {});
  /// Closes the file.
  ~FileAnalyticsSink() override;
  FileAnalyticsSink(const FileAnalyticsSink&) = delete;
  FileAnalyticsSink& operator=(const FileAnalyticsSink&) = delete;

  /// Appends the event's line and flushes it.
  void Send(const AnalyticsEvent& event) override;

  /// The event as the file spells it, without the newline.
  std::string FormatLine(const AnalyticsEvent& event) const;

  /// True once opening or writing has failed; the run's later events are dropped.
  bool Failed() const { return failed; }
  const std::filesystem::path& File() const { return file; }
  const std::string& RunId() const { return runId; }

  /// A fresh app-run id: 16 lowercase hex digits (64 bits) from std::random_device, never from
  /// the game's seeded generator, which replays must leave untouched.
  static std::string DrawRunId();
  /// `time` as ISO-8601 UTC with milliseconds, e.g. "2026-03-04T05:06:07.089Z".
  static std::string FormatTime(std::chrono::system_clock::time_point time);

 private:
  struct FileCloser {
    void operator()(std::FILE* open) const { std::fclose(open); }
  };

  bool Open();
  void Fail(const char* doing, int error);
  void AppendLine(const AnalyticsEvent& event, std::string& out) const;

  std::filesystem::path file;
  std::string runId;
  Clock clock;
  std::unique_ptr<std::FILE, FileCloser> stream;  // open from the first event on
  bool failed = false;
  static constexpr size_t kLineRoom = 512;  // bytes kept for a line from the start
  std::string line;                         // the line being written, kept for the next
};

}  // namespace sr
