#include "engine/physics/BulletMemory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>

namespace sr {
namespace {

// Each block starts with a header naming its class, kept 16 bytes so the body stays as aligned
// as the system's own blocks (Bullet aligns inside them on top of that).
constexpr size_t kHeader = 16;
constexpr size_t kGranule = 16;
constexpr size_t kSmallClasses = 64;  // 16, 32, ... 1,024 bytes
constexpr size_t kLargeClasses = 14;  // 2 KiB, 4 KiB, ... 16 MiB
constexpr size_t kClasses = kSmallClasses + kLargeClasses;
constexpr size_t kUnpooled = kClasses + 1;  // larger still: straight to and from the system

struct FreeBlock {
  FreeBlock* next;
};

std::array<FreeBlock*, kClasses + 1> freeLists{};

// Class 1..kClasses for a size, and that class's block size.
size_t ClassOf(size_t size) {
  if (size <= kSmallClasses * kGranule) return size == 0 ? 1 : (size + kGranule - 1) / kGranule;
  size_t block = kSmallClasses * kGranule * 2;
  for (size_t c = kSmallClasses + 1; c <= kClasses; ++c, block *= 2) {
    if (size <= block) return c;
  }
  return kUnpooled;
}

size_t BlockSize(size_t c) {
  if (c <= kSmallClasses) return c * kGranule;
  return (kSmallClasses * kGranule) << (c - kSmallClasses);
}

void* Allocate(size_t size) {
  const size_t c = ClassOf(size);
  if (c != kUnpooled && freeLists[c] != nullptr) {
    FreeBlock* block = freeLists[c];
    freeLists[c] = block->next;
    return block;
  }
  const size_t body = c == kUnpooled ? size : BlockSize(c);
  auto* raw = static_cast<unsigned char*>(::operator new(body + kHeader));
  *reinterpret_cast<size_t*>(raw) = c;
  return raw + kHeader;
}

void Free(void* body) {
  if (body == nullptr) return;
  unsigned char* raw = static_cast<unsigned char*>(body) - kHeader;
  const size_t c = *reinterpret_cast<const size_t*>(raw);
  if (c == kUnpooled) {
    ::operator delete(raw);
    return;
  }
  auto* block = static_cast<FreeBlock*>(body);
  block->next = freeLists[c];
  freeLists[c] = block;
}

}  // namespace

// Through Bullet's own entry, which adds its alignment overhead: the blocks land in the class its
// later requests of this size take from. Chained through themselves, so that holding and giving
// back blocks already free allocates nothing.
void BulletBlockStock::Hold(size_t size, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    void* block = btAlignedAlloc(std::max(size, sizeof(void*)), 16);
    *static_cast<void**>(block) = held;
    held = block;
  }
}

BulletBlockStock::~BulletBlockStock() {
  while (held != nullptr) {
    void* next = *static_cast<void**>(held);
    btAlignedFree(held);
    held = next;
  }
}

void UseRecyclingBulletMemory() {
  static const bool installed = [] {
    btAlignedAllocSetCustom(Allocate, Free);
    return true;
  }();
  (void)installed;
}

}  // namespace sr
