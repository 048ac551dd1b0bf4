#pragma once

// Counts every heap allocation of the program that includes it, by replacing the global operator
// new and delete. Bullet's own allocations reach it through the engine's recycling Bullet memory
// (UseRecyclingBulletMemory), which takes its fresh blocks from operator new. Include it in
// exactly one source file of a program; its other files read the count from AllocationCount.h.

#include <cstddef>
#include <cstdlib>
#include <new>

#include "AllocationCount.h"

namespace sr::bench {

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
