#pragma once

namespace sr {

/// Routes Bullet's heap through free lists of size classes: a block Bullet frees is kept for
/// its next request of that size instead of going back to the system. Bullet makes and drops
/// small blocks whenever two objects first meet (a compound shape's collision algorithms, a
/// broadphase proxy, a manifold array); recycled, steady play allocates nothing for them.
/// Freed blocks stay with the process. Takes effect once, before Bullet's first allocation:
/// the physics world calls it, and so must any program that uses Bullet before making one.
void UseRecyclingBulletMemory();

}  // namespace sr
