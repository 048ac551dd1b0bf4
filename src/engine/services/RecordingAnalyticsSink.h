#pragma once

#include <string>
#include <vector>

#include "engine/services/AnalyticsSink.h"

namespace sr {

/// Keeps every event in memory, in the order sent: the tests' view of what the game reported.
class RecordingAnalyticsSink : public AnalyticsSink {
 public:
  void Send(const AnalyticsEvent& event) override { events.push_back(event); }

  /// Every event received so far, oldest first.
  const std::vector<AnalyticsEvent>& Events() const { return events; }
  /// The names of the events received so far, oldest first.
  std::vector<std::string> Names() const;
  /// The number of events called `name`.
  std::size_t Count(const std::string& name) const;
  /// Forgets every event.
  void Clear() { events.clear(); }

 private:
  std::vector<AnalyticsEvent> events;
};

}  // namespace sr
