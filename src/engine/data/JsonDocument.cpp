#include "engine/data/JsonDocument.h"

#include <vector>

namespace sr {
namespace {

// Builds the tree as nlohmann's own builder does (a repeated key's later value replaces the
// earlier one), recording a parse fault instead of throwing, so that a broken file is a message
// and not a crash. Elements of the listed array are built apart and handed to the reader.
class Builder {
 public:
  Builder(Json& result, JsonArena& memory, std::string_view key, JsonDocument::ListReader* to)
      : root(result), arena(memory), listKey(key), reader(to) {}

  bool null() { return Scalar(nullptr); }
  bool boolean(bool value) { return Scalar(value); }
  bool number_integer(Json::number_integer_t value) { return Scalar(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return Scalar(value); }
  bool number_float(Json::number_float_t value, const std::string&) { return Scalar(value); }
  bool string(std::string& value) { return Scalar(value); }
  bool binary(Json::binary_t& value) { return Scalar(std::move(value)); }
  bool start_object(std::size_t) {
    open.push_back(Place(Json::value_t::object));
    return true;
  }
  bool key(std::string& name) {
    member = &open.back()->get_ref<Json::object_t&>()[name];
    nextIsList = reader != nullptr && open.size() == 1 && name == listKey;
    if (nextIsList && listed > 0) {
      reader->Restart();
      listed = 0;
    }
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) {
    const bool isList = nextIsList;
    open.push_back(Place(Json::value_t::array));
    if (isList) list = open.back();
    return true;
  }
  bool end_array() {
    if (open.back() == list) list = nullptr;
    return Close();
  }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& ex) {
    message = ex.what();
    return false;
  }

  std::string message;

 private:
  template <class Value>
  bool Scalar(Value&& value) {
    Json* placed = Place(std::forward<Value>(value));
    if (placed == &element) Deliver();
    return true;
  }

  bool Close() {
    Json* closed = open.back();
    open.pop_back();
    if (closed == &element) Deliver();
    return true;
  }

  // Where a new value goes: the root, the end of the open array, the member just keyed, or
  // for an element of the list, a place of its own.
  template <class Value>
  Json* Place(Value&& value) {
    nextIsList = false;
    if (open.empty()) {
      root = Json(std::forward<Value>(value));
      return &root;
    }
    Json& parent = *open.back();
    if (&parent == list) {
      start = arena.Position();
      element = Json(std::forward<Value>(value));
      return &element;
    }
    if (parent.is_array()) {
      auto& values = parent.get_ref<Json::array_t&>();
      values.emplace_back(std::forward<Value>(value));
      return &values.back();
    }
    *member = Json(std::forward<Value>(value));
    return member;
  }

  void Deliver() {
    reader->ReadElement(element, listed++);
    element = nullptr;
    arena.Rewind(start);
  }

  Json& root;
  JsonArena& arena;
  std::string_view listKey;
  JsonDocument::ListReader* reader;
  std::vector<Json*> open;  // objects and arrays not yet closed, innermost last
  Json* member = nullptr;   // the value of the key just read
  bool nextIsList = false;  // the next value is the one under the list's key
  Json* list = nullptr;     // the listed array while it is open
  Json element;             // the list's element being built
  JsonArena::Mark start;    // the arena before that element
  size_t listed = 0;        // elements handed to the reader
};

}  // namespace

bool JsonDocument::Parse(const std::string& text, std::string& message, std::string_view listKey,
                         ListReader* reader) {
  Builder builder(root, arena, listKey, reader);
  if (Json::sax_parse(text, &builder) && builder.message.empty()) return true;
  // Keep what a person needs: "parse error at line 3, column 5: …".
  message = builder.message;
  const size_t start = message.find("parse error");
  if (start != std::string::npos) message = message.substr(start);
  if (message.empty()) message = "not valid JSON";
  return false;
}

}  // namespace sr
