#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace sr {

/// The argument an event hands to the methods bound to it in data.
struct EventArg {
  enum class Kind { None, Int, Float, Bool, String };
  Kind kind = Kind::None;
  int intValue = 0;
  float floatValue = 0.0f;
  bool boolValue = false;
  const std::string* stringValue = nullptr;
};

/// A behaviour method that data can bind to events by name: void() or void(int|float|bool|string).
struct BoundMethod {
  std::string name;
  EventArg::Kind argument = EventArg::Kind::None;  ///< what the method takes
  std::function<void(Behaviour&, const EventArg&)> call;
};

/// One binding made in data: call `method` on `target` when the event fires. A call given its
/// own int in data ({"int": -1}) passes that instead of the event's argument, so one method can
/// serve several buttons.
struct PersistentCall {
  Ref<Behaviour> target;
  const BoundMethod* method = nullptr;
  bool hasIntArgument = false;  ///< pass `intArgument` instead of the event's argument
  int intArgument = 0;
};

template <class... Args>
struct EventArgKindOf {
  static constexpr EventArg::Kind kValue = EventArg::Kind::None;
};
template <class A>
struct EventArgKindOf<A> {
  using Plain = std::decay_t<A>;
  static constexpr EventArg::Kind kValue = std::is_same_v<Plain, int>     ? EventArg::Kind::Int
                                           : std::is_same_v<Plain, float> ? EventArg::Kind::Float
                                           : std::is_same_v<Plain, bool>  ? EventArg::Kind::Bool
                                                                          : EventArg::Kind::String;
  static_assert(std::is_same_v<Plain, int> || std::is_same_v<Plain, float> ||
                    std::is_same_v<Plain, bool> || std::is_same_v<Plain, std::string>,
                "event arguments are int, float, bool or std::string");
};

/// A UI event (a click, a value change): calls bound in data plus listeners added by code. A
/// call whose target has been destroyed is skipped. Args is empty or one of int, float, bool,
/// std::string.
template <class... Args>
class Event {
  static_assert(sizeof...(Args) <= 1, "an event carries at most one argument");

 public:
  static constexpr EventArg::Kind kArgument = EventArgKindOf<Args...>::kValue;

  /// Adds a listener from code; listeners run after the calls bound in data.
  void AddListener(std::function<void(Args...)> listener) {
    listeners.push_back(std::move(listener));
  }
  void RemoveAllListeners() { listeners.clear(); }

  /// Fires the event.
  void Invoke(Args... args) const {
    const EventArg arg = Pack(args...);
    for (const PersistentCall& call : calls) {
      if (Behaviour* target = call.target.Get()) {
        call.method->call(*target, call.hasIntArgument ? Pack(call.intArgument) : arg);
      }
    }
    for (const auto& listener : listeners)
      listener(args...);
  }

  /// The bindings made in data, in order.
  std::vector<PersistentCall> calls;

 private:
  static EventArg Pack() { return {}; }
  static EventArg Pack(int v) { return {EventArg::Kind::Int, v, 0.0f, false, nullptr}; }
  static EventArg Pack(float v) { return {EventArg::Kind::Float, 0, v, false, nullptr}; }
  static EventArg Pack(bool v) { return {EventArg::Kind::Bool, 0, 0.0f, v, nullptr}; }
  static EventArg Pack(const std::string& v) {
    return {EventArg::Kind::String, 0, 0.0f, false, &v};
  }

  std::vector<std::function<void(Args...)>> listeners;
};

}  // namespace sr
