#include "engine/services/Analytics.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/RunStatic.h"

namespace sr {
namespace {

struct AnalyticsState {
  bool initialized = false;
  AnalyticsSink* sink = nullptr;        // not owned; installed by the app run
  std::vector<AnalyticsEvent> pending;  // sent before Initialize(), oldest first
  bool overflowReported = false;        // the queue's warning goes out once per run
  AnalyticsEvent composed;              // the event being sent, kept with its room
  bool sending = false;                 // a sink's Send is running with `composed`
};

// Room for the event names and string values the game sends, beyond the strings' own.
constexpr std::size_t kKeptNameBytes = 64;

RunStatic<AnalyticsState>& State() {
  static RunStatic<AnalyticsState> state;
  return state;
}

}  // namespace

void Analytics::Initialize() {
  AnalyticsState& state = *State();
  if (state.initialized) return;
  state.initialized = true;
  state.composed.name.reserve(kKeptNameBytes);
  state.composed.fields.reserve(kKeptFields);
  // Swapped out first: a sink that sends from inside Send() must not see a half-drained queue.
  std::vector<AnalyticsEvent> queued;
  queued.swap(state.pending);
  for (AnalyticsEvent& event : queued)
    Deliver(std::move(event));
}

bool Analytics::IsInitialized() {
  return State()->initialized;
}

void Analytics::DesignEvent(std::string_view name) {
  DesignEvent(name, std::span<const AnalyticsField>());
}

void Analytics::DesignEvent(std::string_view name, std::span<const AnalyticsField> fields) {
  AnalyticsState& state = *State();
  // A sink that sends from inside Send() gets a fresh event: the kept one is still being read.
  if (state.initialized && state.sink != nullptr && !state.sending) {
    state.composed.name.assign(name);
    state.composed.fields.assign(fields.begin(), fields.end());
    state.sending = true;
    state.sink->Send(state.composed);
    state.sending = false;
    return;
  }
  Deliver(AnalyticsEvent{std::string(name), AnalyticsFields(fields.begin(), fields.end())});
}

void Analytics::DesignEvent(std::string_view name, std::initializer_list<AnalyticsField> fields) {
  DesignEvent(name, std::span<const AnalyticsField>(fields.begin(), fields.size()));
}

void Analytics::SetSink(AnalyticsSink* sink) {
  State()->sink = sink;
}

AnalyticsSink* Analytics::Sink() {
  return State()->sink;
}

std::size_t Analytics::PendingCount() {
  return State()->pending.size();
}

void Analytics::ResetForNewRun() {
  *State() = AnalyticsState{};
}

void Analytics::Deliver(AnalyticsEvent event) {
  AnalyticsState& state = *State();
  if (state.initialized) {
    if (state.sink != nullptr) state.sink->Send(event);
    return;
  }
  if (state.pending.size() < kMaxPendingEvents) {
    state.pending.push_back(std::move(event));
    return;
  }
  if (!state.overflowReported) {
    state.overflowReported = true;
    Log::Warning("analytics: not initialised after ", kMaxPendingEvents,
                 " events; dropping the later ones, starting with \"", event.name, "\"");
  }
}

}  // namespace sr
