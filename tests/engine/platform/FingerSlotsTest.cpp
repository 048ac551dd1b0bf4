/*
 * Checks that FingerSlots maps touch ids to slot numbers: with true, Find lets an unknown id claim
 * a free slot, which it holds until released.
 */
#include "engine/platform/FingerSlots.h"

#include <gtest/gtest.h>

namespace sr::test {
namespace {

TEST(FingerSlotsTest, EachTouchKeepsItsSlotUntilItLiftsAndNewOnesTakeTheFreedSlot) {
  FingerSlots<long, 2> fingers;
  EXPECT_EQ(fingers.Find(70, false), -1) << "a touch never seen down has no slot";
  const int first = fingers.Find(70, true);
  const int second = fingers.Find(-3, true);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(fingers.Find(70, true), first) << "a move finds the touch's own slot";
  EXPECT_EQ(fingers.Find(9, true), -1) << "more touches than slots";

  // Set before the release, so that the later check shows the flag is cleared when the slot
  // changes hands.
  fingers.TakenByGui(first) = true;
  fingers.Release(first);
  EXPECT_EQ(fingers.Find(70, false), -1);
  EXPECT_EQ(fingers.Find(9, true), first);
  EXPECT_FALSE(fingers.TakenByGui(first)) << "a new touch starts as the game's";

  fingers.ReleaseAll();
  EXPECT_EQ(fingers.Find(9, false), -1);
  EXPECT_EQ(fingers.Find(-3, false), -1);
}

}  // namespace
}  // namespace sr::test
