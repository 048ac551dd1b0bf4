/*
 * Checks that a Ref, and the Handle beneath it, gives null instead of a stale pointer once its
 * target is gone, and that refs compare by target.
 */
#include "engine/core/Ref.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Object.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

using RefTest = EngineTest;

TEST_F(RefTest, NullRefsAndComparisons) {
  const Ref<SceneObject> none;
  EXPECT_EQ(none, nullptr);
  EXPECT_FALSE(none);
  EXPECT_EQ(Ref<SceneObject>(static_cast<SceneObject*>(nullptr)), nullptr);
  SceneObject& a = Create("a");
  SceneObject& b = Create("b");
  const Ref<SceneObject> ra(a);
  EXPECT_TRUE(ra == Ref<SceneObject>(&a));
  EXPECT_FALSE(ra == Ref<SceneObject>(b));
  EXPECT_TRUE(ra == &a);
  EXPECT_EQ(ra->Name(), "a");
  const Ref<Object> base(ra);  // widening keeps the target
  EXPECT_EQ(base.Get(), static_cast<Object*>(&a));
}

TEST_F(RefTest, HandleOfADestroyedObjectNeverResolvesAgain) {
  std::vector<Handle> dead;
  for (int round = 0; round < 20; ++round) {
    SceneObject& o = Create("o");
    dead.push_back(o.GetHandle());
    GetScene().DestroyImmediate(o);
  }
  // The same few slots were handed out over and over; none of the old handles resolves.
  for (const Handle& h : dead)
    EXPECT_EQ(ObjectTable::Resolve(h), nullptr);
  // Equal first and last indices prove that slots are recycled, so the index alone cannot tell a
  // dead handle from a live one.
  EXPECT_EQ(dead.front().index, dead.back().index);
  EXPECT_EQ(ObjectTable::Resolve(Handle{}), nullptr);
  // An index far beyond the few slots used here must give null as well.
  EXPECT_EQ(ObjectTable::Resolve(Handle{0xffffffu, 1}), nullptr);
}

}  // namespace
}  // namespace sr::test
