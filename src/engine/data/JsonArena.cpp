/*
 * Hands out memory by advancing a pointer through a list of blocks, with a thread-local pointer to
 * the newest arena and a link from each arena to the one before it. Allocation uses only the
 * newest, while release searches the whole chain and gives the heap just what none of them owns.
 */
#include "engine/data/JsonArena.h"

#include <algorithm>
#include <functional>
#include <new>

namespace sr {
namespace {

constexpr size_t kAlignment = alignof(std::max_align_t);
constexpr size_t kFirstBlock = size_t{64} << 10;
constexpr size_t kLargestBlock = size_t{8} << 20;

thread_local JsonArena* newest = nullptr;

size_t RoundUp(size_t bytes) {
  return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

}  // namespace

JsonArena::JsonArena() : outer(newest) {
  newest = this;
}

JsonArena::~JsonArena() {
  newest = outer;
}

void* JsonArena::Allocate(size_t bytes) {
  if (newest == nullptr) return ::operator new(bytes);
  return newest->Take(bytes);
}

void JsonArena::Release(void* memory) {
  for (const JsonArena* arena = newest; arena != nullptr; arena = arena->outer) {
    if (arena->Owns(memory)) return;
  }
  ::operator delete(memory);
}

// Blocks are kept for Take to refill. A mark from before the first block has a null next, which
// makes Take start again at block 0.
void JsonArena::Rewind(const Mark& mark) {
  current = mark.block;
  next = mark.next;
  end = next == nullptr ? nullptr : blocks[current].memory.get() + blocks[current].size;
}

bool JsonArena::Owns(const void* memory) const {
  const auto* address = static_cast<const std::byte*>(memory);
  for (const Block& block : blocks) {
    const std::byte* start = block.memory.get();
    // std::less gives a total order even for pointers into unrelated blocks, which a plain < does
    // not promise.
    if (std::less_equal<>()(start, address) && std::less<>()(address, start + block.size))
      return true;
  }
  return false;
}

void* JsonArena::Take(size_t bytes) {
  // A request for zero bytes still advances the pointer, so its address is not handed out twice.
  bytes = RoundUp(std::max<size_t>(bytes, 1));
  while (static_cast<size_t>(end - next) < bytes) {
    const size_t following = next == nullptr ? 0 : current + 1;
    if (following >= blocks.size() || blocks[following].size < bytes) {
      // Blocks double so that a large document needs few; each starts aligned for any value.
      const size_t grown =
          blocks.empty() ? kFirstBlock : std::min(blocks.back().size * 2, kLargestBlock);
      const size_t size = std::max(grown, bytes);
      // Inserting right after the current block keeps the indexes in older marks valid; a free
      // block too small for this request just moves back one place.
      blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(following),
                    Block{std::unique_ptr<std::byte[]>(new std::byte[size]), size});
    }
    current = following;
    next = blocks[current].memory.get();
    end = next + blocks[current].size;
  }
  void* taken = next;
  next += bytes;
  return taken;
}

}  // namespace sr
