#pragma once

// Counts every heap allocation of the program that includes it, by replacing the global operator
// new and delete (and, once CountBulletAllocations has run, Bullet's allocator). Include it in
// exactly one source file of a benchmark program.

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace sr::bench {

/// Allocations made so far. The engine runs on one thread; the benchmark library may not, so
/// the count is atomic.
inline std::atomic<uint64_t> allocationCount{0};

/// Called on every counted allocation while set (a program may print where it came from).
inline void (*allocationHook)(std::size_t size) = nullptr;

inline void* CountedAllocate(std::size_t size, std::size_t alignment) {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  if (allocationHook != nullptr) allocationHook(size);
  if (size == 0) size = 1;
  void* block = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    block = std::malloc(size);
  } else if (posix_memalign(&block, alignment, size) != 0) {
    block = nullptr;
  }
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

inline void* CountedBulletAllocate(std::size_t size) {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  if (allocationHook != nullptr) allocationHook(size);
  return std::malloc(size);
}
inline void BulletFree(void* block) {
  std::free(block);
}
/// Routes Bullet's allocations through the count too.
inline void CountBulletAllocations() {
  btAlignedAllocSetCustom(CountedBulletAllocate, BulletFree);
}

}  // namespace sr::bench

void* operator new(std::size_t size) {
  return sr::bench::CountedAllocate(size, 0);
}
void* operator new[](std::size_t size) {
  return sr::bench::CountedAllocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return sr::bench::CountedAllocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return sr::bench::CountedAllocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return sr::bench::CountedAllocate(size, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return sr::bench::CountedAllocate(size, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
}
