#pragma once

#include <cstddef>

namespace sr {

/// Routes Bullet's heap through free lists of size classes: a block Bullet frees is kept for
/// its next request of that size instead of going back to the system. Bullet makes and drops
/// small blocks whenever two objects first meet (a compound shape's collision algorithms, a
/// broadphase proxy, a manifold array); recycled, steady play allocates nothing for them.
/// Freed blocks stay with the process. Takes effect once, before Bullet's first allocation:
/// the physics world calls it, and so must any program that uses Bullet before making one.
void UseRecyclingBulletMemory();

/// Makes sure at least `count` blocks for Bullet requests of `size` bytes (aligned to 16, as
/// Bullet asks for its objects) wait in the free lists, so that many can be made later without
/// allocating.
void KeepBulletBlocks(size_t size, size_t count);

}  // namespace sr
