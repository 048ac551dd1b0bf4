/*
 * Supports the data loaders with fault texts, JSON paths and object ids. ParseIdPath turns a JSON
 * reference into a list of ids, and IdScope::Resolve follows that list to an object, going through
 * one template instance for each id before the last.
 */
#include <charconv>

#include "engine/core/Log.h"
#include "engine/data/DataError.h"
#include "engine/data/IdScope.h"
#include "engine/data/Json.h"
#include "engine/data/JsonPath.h"

namespace sr {

// The results carry their article so that they fit straight after "found " in a fault message.
std::string DescribeJsonType(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a number";
    default:
      return "an unexpected value";
  }
}

std::string JsonPathJoin(const std::string& path, const std::string& key) {
  return JsonPath(JsonPath(path), key).ToString();
}

std::string JsonPathJoin(const std::string& path, size_t index) {
  return JsonPath(JsonPath(path), index).ToString();
}

std::string DataError::ToString() const {
  if (path.empty()) return file + ": " + message;
  return file + ": " + path + ": " + message;
}

void LogDataErrors(const std::vector<DataError>& errors) {
  for (const DataError& error : errors)
    Log::Error(error.ToString());
}

// The first object keeps a duplicated id; the false result lets the caller report the second.
bool IdScope::Add(int64_t id, Object& object) {
  return objects.emplace(id, &object).second;
}

// Only the address of `scope` is stored, so it must outlive this one. A repeated id replaces the
// earlier instance.
void IdScope::AddInstance(int64_t id, const IdScope& scope, CloneMap copies) {
  instances[id] = Instance{&scope, std::move(copies)};
}

void IdScope::Clear() {
  objects.clear();
  instances.clear();
}

Object* IdScope::Resolve(const std::vector<int64_t>& path, size_t start) const {
  if (start >= path.size()) return nullptr;
  if (start + 1 == path.size()) {
    auto it = objects.find(path[start]);
    return it != objects.end() ? it->second : nullptr;
  }
  auto it = instances.find(path[start]);
  if (it == instances.end()) return nullptr;
  // The inner scope knows the template's own objects, so its answer is mapped to this instance's
  // copy. For {5, 3}, instance 5 is found here, id 3 is resolved in its template, and `copies`
  // gives the matching object of the instance.
  const Object* inner = it->second.scope->Resolve(path, start + 1);
  auto copy = it->second.copies.find(inner);
  return copy != it->second.copies.end() ? copy->second : nullptr;
}

bool ParseIdPath(const Json& value, std::vector<int64_t>& path) {
  path.clear();
  if (value.is_null()) return true;
  // Null and the number 0 both mean no object: they succeed with an empty path. In a string, a 0
  // is refused.
  if (value.is_number_integer() || value.is_number_unsigned()) {
    const int64_t id = value.get<int64_t>();
    if (id < 0) return false;
    if (id > 0) path.push_back(id);
    return true;
  }
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  size_t start = 0;
  // "7/12" gives {7, 12}. The loop runs once more when a slash ends the text, so "7/" fails on its
  // empty last part, as does an empty string.
  while (start <= text.size()) {
    const size_t slash = std::min(text.find('/', start), text.size());
    int64_t id = 0;
    const char* first = text.data() + start;
    const char* last = text.data() + slash;
    auto [end, ec] = std::from_chars(first, last, id);
    // Requiring the parse to reach `last` refuses "7x", which from_chars would otherwise accept as
    // 7.
    if (ec != std::errc() || end != last || id <= 0) {
      path.clear();
      return false;
    }
    path.push_back(id);
    start = slash + 1;
  }
  return true;
}

}  // namespace sr
