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
};

RunStatic<AnalyticsState>& State() {
  static RunStatic<AnalyticsState> state;
  return state;
}

}  // namespace

void Analytics::Initialize() {
  AnalyticsState& state = *State();
  if (state.initialized) return;
  state.initialized = true;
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
  Deliver(AnalyticsEvent{std::string(name), {}});
}

void Analytics::DesignEvent(std::string_view name, const AnalyticsFields& fields) {
  Deliver(AnalyticsEvent{std::string(name), fields});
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
