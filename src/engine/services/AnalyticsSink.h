#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sr {

/// A custom field's value: a 32-bit int or a UTF-8 string.
using AnalyticsValue = std::variant<std::int32_t, std::string>;

/// One custom field of a design event, e.g. {"level", 3} or {"name", "Character 3"}.
struct AnalyticsField {
  std::string name;      ///< the field's key
  AnalyticsValue value;  ///< int or string

  friend bool operator==(const AnalyticsField&, const AnalyticsField&) = default;
};

/// An event's custom fields in the order the sender gave them. Names are meant to be unique (the
/// game builds them as a dictionary); where a name repeats, the file keeps the last value.
using AnalyticsFields = std::vector<AnalyticsField>;

/// A design event as it reaches a sink.
struct AnalyticsEvent {
  std::string name;        ///< e.g. "level_start"
  AnalyticsFields fields;  ///< empty for events sent without fields

  /// The value of the first field called `fieldName`, or nullptr.
  const AnalyticsValue* Field(std::string_view fieldName) const;

  friend bool operator==(const AnalyticsEvent&, const AnalyticsEvent&) = default;
};

/// Writes `level_complete{level=0, time_spent=12}`, strings quoted: for logs and test failures.
std::ostream& operator<<(std::ostream& out, const AnalyticsEvent& event);

/// Where the analytics service delivers its events: a file in the program, memory in tests.
class AnalyticsSink {
 public:
  virtual ~AnalyticsSink() = default;

  /// Receives one event, in the order they were sent. Must not throw.
  virtual void Send(const AnalyticsEvent& event) = 0;
};

}  // namespace sr
