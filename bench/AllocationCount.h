#pragma once

// The count kept by CountingAllocator.h, for the files of a program that read it.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace sr::bench {

/// Allocations made so far. The engine runs on one thread; the benchmark library may not, so
/// the count is atomic.
inline std::atomic<uint64_t> allocationCount{0};

/// Called on every counted allocation while set (a program may print where it came from).
inline void (*allocationHook)(std::size_t size) = nullptr;

}  // namespace sr::bench
