#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace sr {

/// Severity of a log line; lines below the current level are dropped.
enum class LogLevel { Debug, Info, Warning, Error, Off };

/// The engine's log: one line per call, written to stderr unless a sink is installed.
class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  /// Lines below this level are dropped. Default: Info.
  static void SetLevel(LogLevel level);
  static LogLevel Level();

  /// Replaces the output (tests capture lines with it); an empty sink restores stderr.
  static void SetSink(Sink sink);

  /// Writes one line made of the arguments streamed one after the other.
  template <class... Args>
  static void Write(LogLevel level, const Args&... args) {
    if (level < Level()) return;
    std::ostringstream line;
    (line << ... << args);
    Emit(level, line.str());
  }
  template <class... Args>
  static void Debug(const Args&... args) {
    Write(LogLevel::Debug, args...);
  }
  template <class... Args>
  static void Info(const Args&... args) {
    Write(LogLevel::Info, args...);
  }
  template <class... Args>
  static void Warning(const Args&... args) {
    Write(LogLevel::Warning, args...);
  }
  template <class... Args>
  static void Error(const Args&... args) {
    Write(LogLevel::Error, args...);
  }

 private:
  static void Emit(LogLevel level, std::string_view line);
};

/// Parses "debug", "info", "warning", "error" or "off"; false for anything else.
bool ParseLogLevel(std::string_view text, LogLevel& level);

}  // namespace sr
