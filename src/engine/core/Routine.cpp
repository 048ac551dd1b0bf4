#include "engine/core/Routine.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace sr {
namespace {

// Frames are grouped in size classes of 64 bytes; larger frames than the last class are rare
// enough to go to the heap.
constexpr size_t kClassBytes = 64;
constexpr size_t kClassCount = 32;
constexpr size_t kBlocksPerChunk = 16;
// The classes of ordinary routines (up to 512 bytes) get their first chunk with the pool, and a
// class with no free block borrows from a larger one: otherwise the first routine of a new size,
// started in the middle of a level (a jump, an enchant), would allocate there.
constexpr size_t kPreparedClasses = 8;
constexpr size_t kMostChunks = 64;

struct FreeBlock {
  FreeBlock* next;
};

struct FramePool {
  std::array<FreeBlock*, kClassCount> freeLists{};
  std::vector<std::unique_ptr<std::byte[]>> chunks;

  FramePool() {
    chunks.reserve(kMostChunks);
    for (size_t sizeClass = 0; sizeClass < kPreparedClasses; ++sizeClass)
      AddChunk(sizeClass);
  }
  ~FramePool() = default;

  void AddChunk(size_t sizeClass) {
    const size_t blockBytes = (sizeClass + 1) * kClassBytes;
    auto chunk = std::make_unique<std::byte[]>(blockBytes * kBlocksPerChunk);
    for (size_t i = 0; i < kBlocksPerChunk; ++i) {
      auto* block = reinterpret_cast<FreeBlock*>(chunk.get() + i * blockBytes);
      block->next = freeLists[sizeClass];
      freeLists[sizeClass] = block;
    }
    chunks.push_back(std::move(chunk));
  }

  // The smallest class from `sizeClass` up with a free block; kClassCount when there is none.
  size_t ClassWithFreeBlock(size_t sizeClass) const {
    while (sizeClass < kClassCount && freeLists[sizeClass] == nullptr)
      ++sizeClass;
    return sizeClass;
  }
};

FramePool& Pool() {
  static FramePool pool;
  return pool;
}

size_t ClassOf(size_t size) {
  return (size + kClassBytes - 1) / kClassBytes - 1;
}

}  // namespace

void* RoutineFramePool::Allocate(size_t size) {
  const size_t sizeClass = ClassOf(size);
  if (sizeClass >= kClassCount) return ::operator new(size);
  FramePool& pool = Pool();
  // A borrowed block is larger than asked; freed, it joins the list of the size asked for.
  size_t from = pool.ClassWithFreeBlock(sizeClass);
  if (from == kClassCount) {
    pool.AddChunk(sizeClass);
    from = sizeClass;
  }
  FreeBlock* block = pool.freeLists[from];
  pool.freeLists[from] = block->next;
  return block;
}

void RoutineFramePool::Free(void* block, size_t size) {
  const size_t sizeClass = ClassOf(size);
  if (sizeClass >= kClassCount) {
    ::operator delete(block);
    return;
  }
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = Pool().freeLists[sizeClass];
  Pool().freeLists[sizeClass] = freed;
}

coro::suspend_always Routine::promise_type::await_transform(NextFrame) {
  wait = Wait::Frame;
  resumeFrame = Time::frameCount + 1;
  return {};
}

coro::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
  wait = Wait::Seconds;
  resumeTime = Time::time + static_cast<double>(w.seconds);
  return {};
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle) handle.destroy();
    handle = std::exchange(other.handle, nullptr);
  }
  return *this;
}

Routine::~Routine() {
  if (handle) handle.destroy();
}

// Room for the routines a level runs at once (a coin's sparkle, a door's swing, ...), so that
// starting one in play does not grow the list; the frame pool's first blocks come with it.
RoutineScheduler::RoutineScheduler() {
  entries.reserve(256);
  Pool();
}

RoutineScheduler::~RoutineScheduler() {
  StopAll();
}

RoutineId RoutineScheduler::Start(Behaviour& owner, Routine routine) {
  if (!routine.handle) return 0;
  if (!owner.GetObject().ActiveInHierarchy() || owner.IsDestroyPending()) {
    Log::Warning("routine not started: '", owner.GetObject().Name(), "' is inactive");
    return 0;
  }
  const RoutineId id = nextId++;
  entries.push_back(Entry{std::exchange(routine.handle, nullptr), &owner, id});
  ++owner.routineCount;
  // The first step runs now. The entry may move while it runs (a routine may start routines),
  // so it is looked up again by position afterwards.
  const size_t index = entries.size() - 1;
  Step(entries[index]);
  return entries[index].handle ? id : 0;
}

bool RoutineScheduler::IsReady(const Routine::promise_type& promise) {
  switch (promise.wait) {
    case Routine::promise_type::Wait::None:
      return true;
    case Routine::promise_type::Wait::Frame:
      return Time::frameCount >= promise.resumeFrame;
    case Routine::promise_type::Wait::Seconds:
      return Time::time + Time::kEpsilon >= promise.resumeTime;
  }
  return true;
}

// Resumes one routine; returns false once it has ended (and its entry is dead).
bool RoutineScheduler::Step(Entry& entry) {
  Routine::Handle handle = entry.handle;
  auto& promise = handle.promise();
  promise.wait = Routine::promise_type::Wait::None;
  promise.running = true;
  ++resuming;
  handle.resume();
  --resuming;
  promise.running = false;
  if (handle.done() || promise.stopped) {
    // Find the entry again: nested starts may have reallocated the vector.
    for (Entry& e : entries) {
      if (e.handle == handle) {
        Kill(e);
        break;
      }
    }
    return false;
  }
  return true;
}

void RoutineScheduler::ResumeReady() {
  const size_t count = entries.size();
  for (size_t i = 0; i < count; ++i) {
    if (!entries[i].handle) continue;
    if (!IsReady(entries[i].handle.promise())) continue;
    Step(entries[i]);
  }
  if (resuming == 0 && dead > 0) Compact();
}

// The owner lets go at once, even when the routine is running and can only be destroyed once
// it suspends: the owner may be gone by then.
void RoutineScheduler::Kill(Entry& entry) {
  if (entry.owner != nullptr) {
    --entry.owner->routineCount;
    entry.owner = nullptr;
  }
  auto& promise = entry.handle.promise();
  if (promise.running) {
    promise.stopped = true;
    return;
  }
  entry.handle.destroy();
  entry.handle = nullptr;
  ++dead;
}

void RoutineScheduler::Stop(RoutineId id) {
  for (Entry& entry : entries) {
    if (entry.id == id && entry.handle) {
      Kill(entry);
      return;
    }
  }
}

void RoutineScheduler::StopAllOf(Behaviour& owner) {
  if (owner.routineCount == 0) return;
  for (Entry& entry : entries) {
    if (entry.owner == &owner && entry.handle) Kill(entry);
  }
}

void RoutineScheduler::StopAll() {
  for (Entry& entry : entries) {
    if (entry.handle) Kill(entry);
  }
  if (resuming == 0) Compact();
}

size_t RoutineScheduler::Count() const {
  return entries.size() - dead;
}

void RoutineScheduler::Compact() {
  entries.erase(
      std::remove_if(entries.begin(), entries.end(), [](const Entry& e) { return !e.handle; }),
      entries.end());
  dead = 0;
}

}  // namespace sr
