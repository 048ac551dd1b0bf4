#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "engine/core/Coroutine.h"

namespace sr {

class Behaviour;

/// Identifies a started routine; 0 is none.
using RoutineId = uint64_t;

/// `co_await NextFrame{}`: resume in the next frame's routine pass.
struct NextFrame {};

/// `co_await WaitSeconds{0.5f}`: resume once this much game time has passed.
struct WaitSeconds {
  float seconds = 0.0f;
};

/// Fixed-size blocks for coroutine frames, recycled so that steady play allocates nothing.
class RoutineFramePool {
 public:
  static void* Allocate(size_t size);
  static void Free(void* block, size_t size);
};

/// A timed routine: a coroutine owned by a behaviour, stepped by the scene between frames.
///   Routine Door::Swing() { …; co_await NextFrame{}; …; co_await WaitSeconds{0.5f}; … }
/// Start it with Behaviour::StartRoutine; a Routine that is never started never runs.
class Routine {
 public:
  struct promise_type {
    enum class Wait { None, Frame, Seconds };
    Wait wait = Wait::None;
    int64_t resumeFrame = 0;  // Time::frameCount at which a NextFrame wait ends
    double resumeTime = 0.0;  // Time::time at which a WaitSeconds wait ends
    bool running = false;     // its body is executing right now
    bool stopped = false;     // ended while running; destroyed once it suspends

    Routine get_return_object() {
      return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
    }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
    coro::suspend_always await_transform(NextFrame);
    coro::suspend_always await_transform(WaitSeconds wait);

    static void* operator new(size_t size) { return RoutineFramePool::Allocate(size); }
    static void operator delete(void* block, size_t size) { RoutineFramePool::Free(block, size); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

 private:
  friend class RoutineScheduler;
  explicit Routine(Handle h) : handle(h) {}
  Handle handle;
};

/// The scene's list of running routines, resumed in start order once per frame.
class RoutineScheduler {
 public:
  RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;
  ~RoutineScheduler();

  /// Takes the routine, runs its first step and keeps it if it did not finish.
  RoutineId Start(Behaviour& owner, Routine routine);
  /// Resumes every routine whose wait is over. Routines started during the pass wait for the
  /// next one.
  void ResumeReady();
  /// Ends one routine; its frame and locals are destroyed (after it suspends, if it is running).
  void Stop(RoutineId id);
  /// Ends every routine of this owner.
  void StopAllOf(Behaviour& owner);
  /// Ends every routine.
  void StopAll();
  /// Number of routines alive.
  size_t Count() const;

 private:
  struct Entry {
    Routine::Handle handle;
    Behaviour* owner = nullptr;
    RoutineId id = 0;
  };
  static bool IsReady(const Routine::promise_type& promise);
  bool Step(Entry& entry);
  void Kill(Entry& entry);
  void Compact();

  std::vector<Entry> entries;
  RoutineId nextId = 1;
  size_t dead = 0;
  int resuming = 0;
};

}  // namespace sr
