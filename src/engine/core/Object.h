#pragma once

#include <cstddef>
#include <cstdint>

namespace sr {

/// Index + generation of a live engine object. Generation 0 is the null handle.
struct Handle {
  uint32_t index = 0;       ///< slot in the object table
  uint32_t generation = 0;  ///< bumped each time the slot is released; 0 means null

  bool IsNull() const { return generation == 0; }
  friend bool operator==(Handle a, Handle b) = default;
};

/// Base of everything a Ref<T> can point at: scene objects and components. Each object takes a
/// slot in the process-wide object table when built and releases it when destroyed, so handles to
/// it go null and stay null after the slot is reused.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  /// This object's handle; valid until the object is really destroyed.
  Handle GetHandle() const { return handle; }

  /// True once Destroy() was called; the object stays usable until the end of the frame.
  bool IsDestroyPending() const { return destroyPending; }

 private:
  friend class Scene;
  void MarkDestroyPending();
  Handle handle;
  bool destroyPending = false;
};

/// The process-wide table behind handles. Not thread-safe: the engine runs on one thread.
class ObjectTable {
 public:
  /// The live object behind a handle, or nullptr if it was destroyed or the handle is null.
  static Object* Resolve(Handle handle);

  /// Number of live objects (scene objects and components, templates included).
  static size_t LiveCount();

  /// Moves on each time an object is made, destroyed or marked for destruction: what a cache
  /// learned of objects (which exist, which components an object has, which are pending
  /// destruction) still holds while this stays the same.
  static uint64_t Changes() { return changes; }

 private:
  friend class Object;
  static Handle Acquire(Object* object);
  static void Release(Handle handle);
  static inline uint64_t changes = 0;
};

}  // namespace sr
