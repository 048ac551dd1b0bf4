/*
 * Keeps one process-wide timeline and turns each mark into a debug log line. Begin restarts the
 * timeline, marks may follow, and FirstFrame ends the wait until the next Begin.
 */
#include "engine/platform/StartupTimer.h"

#include <chrono>
#include <cstdio>

#include "engine/core/Log.h"

namespace sr {
namespace {

using Clock = std::chrono::steady_clock;

struct Timeline {
  Clock::time_point begin = Clock::now();
  Clock::time_point last = begin;
  bool waiting = true;
};

// Made on first use, so without a Begin the time counts from the first call that needs it.
Timeline& State() {
  static Timeline timeline;
  return timeline;
}

double Milliseconds(Clock::duration span) {
  return std::chrono::duration<double, std::milli>(span).count();
}

void Write(std::string_view phase, Clock::time_point now, const char* more) {
  Timeline& t = State();
  char line[160];
  // The precision bounds the read, since a string_view need not end in a null; longer lines are
  // cut to 159 characters.
  std::snprintf(line, sizeof line, "start-up: %.*s %.1f ms (+%.1f ms)%s",
                static_cast<int>(phase.size()), phase.data(), Milliseconds(now - t.begin),
                Milliseconds(now - t.last), more);
  t.last = now;
  Log::Debug(line);
}

}  // namespace

void StartupTimer::Begin() {
  Timeline& t = State();
  t.begin = t.last = Clock::now();
  t.waiting = true;
}

void StartupTimer::Mark(std::string_view phase) {
  if (Log::Level() > LogLevel::Debug) return;
  Write(phase, Clock::now(), "");
}

void StartupTimer::FirstFrame() {
  Timeline& t = State();
  if (!t.waiting) return;
  // Cleared before the level check, so Waiting turns false even when nothing is logged.
  t.waiting = false;
  if (Log::Level() > LogLevel::Debug) return;
  const Clock::time_point now = Clock::now();
  char clock[64];
  std::snprintf(clock, sizeof clock, "; steady clock %.6f s",
                std::chrono::duration<double>(now.time_since_epoch()).count());
  Write("first frame", now, clock);
}

bool StartupTimer::Waiting() {
  return State().waiting;
}

}  // namespace sr
