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

/// Puts blocks for Bullet's later requests into the free lists, so that they can be met without
/// allocating: every block held is given back when the holder goes, and the blocks held for
/// requests that share a size class add up.
class BulletBlockStock {
 public:
  BulletBlockStock() = default;
  BulletBlockStock(const BulletBlockStock&) = delete;
  BulletBlockStock& operator=(const BulletBlockStock&) = delete;
  ~BulletBlockStock();

  /// Holds `count` blocks for requests of `size` bytes (aligned to 16, as Bullet asks for its
  /// objects and arrays): free ones first, new ones for the rest.
  void Hold(size_t size, size_t count);

 private:
  void* held = nullptr;  // chained through the blocks themselves
};

}  // namespace sr
