#pragma once

#include <string>

namespace sr {

/// A field that names a template asset (`assets/templates/<name>.json`); Instantiate copies it.
struct TemplateRef {
  std::string name;  ///< asset name; empty = none

  bool IsEmpty() const { return name.empty(); }
  friend bool operator==(const TemplateRef&, const TemplateRef&) = default;
};

}  // namespace sr
