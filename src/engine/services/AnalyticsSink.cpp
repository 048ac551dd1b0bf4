/*
 * Looks up an event's field by name and prints an event, both walking its fields in order.
 */
#include "engine/services/AnalyticsSink.h"

namespace sr {

// The pointer reaches into `fields`, so changing that vector can invalidate it.
const AnalyticsValue* AnalyticsEvent::Field(std::string_view fieldName) const {
  for (const AnalyticsField& field : fields) {
    if (field.name == fieldName) return &field.value;
  }
  return nullptr;
}

std::ostream& operator<<(std::ostream& out, const AnalyticsEvent& event) {
  out << event.name;
  if (event.fields.empty()) return out;
  out << '{';
  for (std::size_t i = 0; i < event.fields.size(); ++i) {
    const AnalyticsField& field = event.fields[i];
    out << (i == 0 ? "" : ", ") << field.name << '=';
    if (const auto* number = std::get_if<std::int32_t>(&field.value)) {
      out << *number;
    } else {
      // Quotes tell the string "3" from the int 3.
      out << '"' << std::get<std::string>(field.value) << '"';
    }
  }
  return out << '}';
}

}  // namespace sr
