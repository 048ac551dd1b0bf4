#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sr {

/// Where a value sits in its file (a JSON pointer such as "/objects/3/components/0"), kept as a
/// chain of borrowed segments and written out only when a fault names it: a load reads many
/// thousands of values and reports few. A path borrows the path it extends and its key, so it lives
/// no longer than the call it is handed to; ToString() keeps it beyond that.
class JsonPath {
 public:
  /// A path already written out (may be empty: the file as a whole). Implicit, so that readers
  /// written against plain string paths hand theirs on unchanged.
  JsonPath(const std::string& written) : segment(written) {}
  JsonPath(const char* written) : segment(written) {}
  /// `within` + "/" + `key`, the key escaped as a JSON pointer segment.
  JsonPath(const JsonPath& within, std::string_view key) : parent(&within), segment(key) {}
  /// `within` + "/" + `position`.
  JsonPath(const JsonPath& within, size_t position)
      : parent(&within), index(position), isIndex(true) {}

  /// The pointer written out.
  std::string ToString() const;
  /// Written out for readers that take a plain string path.
  operator std::string() const { return ToString(); }

 private:
  void AppendTo(std::string& out) const;

  const JsonPath* parent = nullptr;
  std::string_view segment;  // the key, or for a path without parent the whole written path
  size_t index = 0;
  bool isIndex = false;
};

}  // namespace sr
