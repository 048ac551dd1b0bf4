/*
 * Keeps one process-wide level and sink; Emit gets lines that Write has already filtered by level
 * and joined.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace sr {
namespace {

struct LogState {
  LogLevel level = LogLevel::Info;
  Log::Sink sink;
};

// Built on first use, so logging from another file's static initializer finds it ready.
LogState& State() {
  static LogState state;
  return state;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
    case LogLevel::Off:
      return "off";
  }
  return "?";
}

}  // namespace

void Log::SetLevel(LogLevel level) {
  State().level = level;
}

LogLevel Log::Level() {
  return State().level;
}

void Log::SetSink(Sink sink) {
  State().sink = std::move(sink);
}

void Log::Emit(LogLevel level, std::string_view line) {
  if (State().sink) {
    State().sink(level, line);
    return;
  }
  // The view need not end in a null character, so the precision bounds what is printed.
  std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(line.size()), line.data());
}

// Matching is exact and case-sensitive: "Info" returns false and leaves `level` untouched.
bool ParseLogLevel(std::string_view text, LogLevel& level) {
  for (LogLevel candidate :
       {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error, LogLevel::Off}) {
    if (text == LevelName(candidate)) {
      level = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace sr
