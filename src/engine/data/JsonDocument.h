#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/data/Json.h"
#include "engine/data/JsonArena.h"

namespace sr {

/// One data file's JSON, parsed into an arena of its own (see JsonArena). While the document
/// lives, its arena is the thread's newest.
class JsonDocument {
 public:
  /// Takes the elements of one top-level array while the document is parsed. Each element is
  /// read while it is still in the cache and is gone after, its memory reused for the next, so
  /// a list of thousands of objects never sits in memory whole.
  class ListReader {
   public:
    virtual ~ListReader() = default;
    /// The element at `index` of the list.
    virtual void ReadElement(const Json& element, size_t index) = 0;
    /// The list's key came again: a later key replaces an earlier one, so whatever the earlier
    /// list's elements built is to be dropped.
    virtual void Restart() = 0;
  };

  JsonDocument() = default;
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;

  /// Parses `text`; on a fault returns false with "parse error at line L, column C: …". With a
  /// reader, an array under the top-level key `listKey` goes to it element by element and stays
  /// empty in Root().
  bool Parse(const std::string& text, std::string& message, std::string_view listKey = {},
             ListReader* reader = nullptr);
  /// The parsed value (null before Parse).
  const Json& Root() const { return root; }

 private:
  JsonArena arena;
  Json root;  // declared after the arena, so gone before it
};

}  // namespace sr
