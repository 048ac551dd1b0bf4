#include "engine/data/JsonPath.h"

namespace sr {

std::string JsonPath::ToString() const {
  std::string out;
  AppendTo(out);
  return out;
}

// Recursion as deep as the reading that made the chain, which is bounded by the object depth.
void JsonPath::AppendTo(std::string& out) const {
  if (parent == nullptr) {
    out += segment;
    return;
  }
  parent->AppendTo(out);
  out += '/';
  if (isIndex) {
    out += std::to_string(index);
    return;
  }
  if (segment.find_first_of("~/") == std::string_view::npos) {
    out += segment;
    return;
  }
  for (char c : segment) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
}

}  // namespace sr
