/*
 * Derives names and counts from the recorded events with a fresh scan per call.
 */
#include "engine/services/RecordingAnalyticsSink.h"

namespace sr {

std::vector<std::string> RecordingAnalyticsSink::Names() const {
  std::vector<std::string> names;
  names.reserve(events.size());
  for (const AnalyticsEvent& event : events)
    names.push_back(event.name);
  return names;
}

// The match is exact and case-sensitive; a name never sent gives 0.
std::size_t RecordingAnalyticsSink::Count(const std::string& name) const {
  std::size_t count = 0;
  for (const AnalyticsEvent& event : events)
    count += event.name == name ? 1 : 0;
  return count;
}

}  // namespace sr
