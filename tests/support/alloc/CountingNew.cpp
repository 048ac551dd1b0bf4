// The allocation tests' program counts every heap allocation: its replaced global operator new
// lives here, once, and each test reads the count from AllocationCount.h.
#include "CountingAllocator.h"
