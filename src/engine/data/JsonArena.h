#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace sr {

/// Memory for the JSON values one file load builds. While an arena lives, every JSON value made
/// on its thread draws from it by bumping a pointer, and giving a value's memory back costs
/// nothing; the arena releases all of it at once when it goes. A document of thousands of
/// objects is otherwise hundreds of thousands of small heap blocks scattered over the heap, and
/// freeing them costs as much as parsing. Arenas nest: the newest one is used, and each must go
/// before the one that was newest when it came. Values must not outlive the arena they were
/// made in; values made with no arena alive come from the heap as usual.
class JsonArena {
 public:
  /// How far the arena was used at one moment.
  struct Mark {
    size_t block = 0;
    std::byte* next = nullptr;
  };

  JsonArena();
  ~JsonArena();
  JsonArena(const JsonArena&) = delete;
  JsonArena& operator=(const JsonArena&) = delete;

  /// `bytes` from the thread's newest arena, or from the heap when it has none.
  static void* Allocate(size_t bytes);
  /// Gives back what Allocate returned: nothing to do for an arena's memory.
  static void Release(void* memory);

  Mark Position() const { return Mark{current, next}; }
  /// Takes back everything allocated since `mark`, for reuse; no value made since may be alive.
  void Rewind(const Mark& mark);

 private:
  struct Block {
    std::unique_ptr<std::byte[]> memory;
    size_t size = 0;
  };

  bool Owns(const void* memory) const;
  void* Take(size_t bytes);

  std::vector<Block> blocks;  // blocks after `current` are free, kept from before a Rewind
  size_t current = 0;
  std::byte* next = nullptr;  // null before the first block, or rewound to before it
  std::byte* end = nullptr;
  JsonArena* outer;  // the arena that was newest before this one, restored when this one goes
};

/// The allocator JSON documents use: JsonArena's memory while an arena lives.
template <class T>
struct JsonAllocator {
  using value_type = T;
  JsonAllocator() = default;
  template <class U>
  JsonAllocator(const JsonAllocator<U>&) noexcept {}
  T* allocate(size_t count) { return static_cast<T*>(JsonArena::Allocate(count * sizeof(T))); }
  void deallocate(T* memory, size_t) { JsonArena::Release(memory); }
  template <class U>
  bool operator==(const JsonAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace sr
