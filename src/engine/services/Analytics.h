#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

#include "engine/services/AnalyticsSink.h"

namespace sr {

/// The analytics service of one app run, reached statically like the platform SDKs it stands
/// for: the game initialises it once per run and sends design events, a name with optional int
/// or string fields:
///
///   Analytics::Initialize();
///   Analytics::DesignEvent("level_start", {{"level", 0}});
///   Analytics::DesignEvent("main_menu");
///
/// Events go to the run's sink (a FileAnalyticsSink in the program, a RecordingAnalyticsSink in
/// tests), which the app installs with SetSink().
///
/// Events sent before Initialize() wait in a queue and reach the sink, in order, when it is
/// called, so the order in which scene objects come up cannot lose one. The queue holds at most
/// kMaxPendingEvents; later ones are dropped with one warning per run. After Initialize(),
/// events go straight to the sink, and are dropped when none is installed.
///
/// All state belongs to the app run: it starts fresh with every run (RunStatics::ResetAll(), or
/// ResetForNewRun()). Single-threaded, like the rest of the game.
class Analytics {
 public:
  static constexpr std::size_t kMaxPendingEvents = 1000;  ///< events queued before Initialize()
  static constexpr std::size_t kKeptFields = 8;           ///< fields the kept event has room for

  /// Starts the service and delivers the queued events. Only the first call of a run counts.
  static void Initialize();
  /// True once Initialize() has been called in this run.
  static bool IsInitialized();

  /// Sends a design event without fields.
  static void DesignEvent(std::string_view name);
  /// Sends a design event with custom fields, kept in the given order. An empty list is the
  /// same as no fields. Once initialised, with a sink, an event of up to kKeptFields fields
  /// whose strings fit the room kept for them takes no memory: it is composed in a kept event.
  static void DesignEvent(std::string_view name, std::span<const AnalyticsField> fields);
  /// As above, for fields written in place: DesignEvent("fail", {{"level", 2}}).
  static void DesignEvent(std::string_view name, std::initializer_list<AnalyticsField> fields);

  /// Installs the run's sink, or uninstalls it with nullptr. The sink is not owned and must
  /// stay alive until it is uninstalled or the run is reset.
  static void SetSink(AnalyticsSink* sink);
  /// The installed sink, or nullptr.
  static AnalyticsSink* Sink();
  /// Events waiting for Initialize().
  static std::size_t PendingCount();

  /// Forgets everything of the run: not initialised, no sink, no queued events.
  static void ResetForNewRun();

 private:
  static void Deliver(AnalyticsEvent event);
};

}  // namespace sr
