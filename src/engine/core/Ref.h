#pragma once

#include <cstddef>
#include <type_traits>

#include "engine/core/Object.h"

namespace sr {

/// The way to keep a scene object or component across frames: a generational handle that
/// compares equal to nullptr once its target has been really destroyed, and stays so when the
/// slot is reused. Get() is borrowed for the current call only.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : handle(target != nullptr ? Base(target)->GetHandle() : Handle{}) {}
  Ref(T& target) : handle(Base(&target)->GetHandle()) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : handle(other.GetHandle()) {}

  /// The target, or nullptr once it has been destroyed.
  T* Get() const { return static_cast<T*>(ObjectTable::Resolve(handle)); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }

  Handle GetHandle() const { return handle; }

  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  static const Object* Base(const T* target) { return static_cast<const Object*>(target); }
  Handle handle;
};

}  // namespace sr
