#pragma once

#include <functional>
#include <utility>

namespace sr {

/// Every RunStatic registers here; an app run (and every test) starts by resetting them all.
class RunStatics {
 public:
  /// Puts every RunStatic back to its initial value: the start of a fresh app run.
  static void ResetAll();

  /// Called by RunStatic's constructor.
  static void Register(std::function<void()> reset);
};

/// State a game class keeps in a static (a registry, a cached service) that must live for the
/// whole app run, survive scene loads, and start fresh in the next run.
///   static inline RunStatic<std::vector<Listener>> listeners;
template <class T>
class RunStatic {
 public:
  RunStatic() : RunStatic(T{}) {}
  explicit RunStatic(T initialValue) : initial(initialValue), value(std::move(initialValue)) {
    RunStatics::Register([this] { value = initial; });
  }
  RunStatic(const RunStatic&) = delete;
  RunStatic& operator=(const RunStatic&) = delete;

  T& operator*() { return value; }
  T* operator->() { return &value; }
  T& Get() { return value; }

 private:
  T initial;
  T value;
};

}  // namespace sr
