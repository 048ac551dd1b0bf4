#include "engine/core/Transform.h"

#include <gmock/gmock.h>

#include "support/EngineTest.h"

namespace sr::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

void ExpectNear(Vec3 actual, Vec3 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

class TransformTest : public EngineTest {
 protected:
  // parent at (10,0,0), turned +90° about y, scaled 2; child at local (0,0,1).
  TransformTest()
      : parent(Create("parent").GetTransform()), child(Create("child", &parent).GetTransform()) {
    parent.SetLocalPosition({10.0f, 0.0f, 0.0f});
    parent.SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
    parent.SetLocalScale(Vec3(2.0f));
    child.SetLocalPosition({0.0f, 0.0f, 1.0f});
  }
  Transform& parent;
  Transform& child;
};

TEST_F(TransformTest, WorldValuesComposeThroughTheParentChain) {
  // Local +z of the parent is world +x; the scale of 2 doubles the offset.
  ExpectNear(child.Position(), {12.0f, 0.0f, 0.0f}, "position");
  ExpectNear(child.LossyScale(), Vec3(2.0f), "scale");
  ExpectNear(child.Forward(), {1.0f, 0.0f, 0.0f}, "forward");
  Transform& grandchild = Create("grandchild", &child).GetTransform();
  grandchild.SetLocalPosition({1.0f, 0.0f, 0.0f});
  ExpectNear(grandchild.Position(), {12.0f, 0.0f, -2.0f}, "grandchild");
  // Moving the root moves everything below, through the cached world values.
  parent.SetLocalPosition({0.0f, 5.0f, 0.0f});
  ExpectNear(grandchild.Position(), {2.0f, 5.0f, -2.0f}, "after moving the root");
  grandchild.SetPosition({0.0f, 0.0f, 0.0f});
  ExpectNear(grandchild.Position(), Vec3(0.0f), "world set");
  ExpectNear(grandchild.LocalPosition(), {0.0f, -2.5f, -1.0f}, "its local");
  ExpectNear(parent.InverseTransformPoint(parent.TransformPoint({1, 2, 3})), {1, 2, 3},
             "round trip");
}

TEST_F(TransformTest, SetParentKeepsWorldPlacementOrLocalValues) {
  Transform& other = Create("other").GetTransform();
  other.SetLocalPosition({0.0f, 0.0f, 5.0f});
  const Vec3 world = child.Position();
  child.SetParent(&other);
  ExpectNear(child.Position(), world, "world kept");
  ExpectNear(child.LossyScale(), Vec3(2.0f), "world scale kept");
  ExpectNear(child.Forward(), {1.0f, 0.0f, 0.0f}, "world rotation kept");
  EXPECT_EQ(child.Parent(), &other);

  child.SetParent(&parent, false);
  ExpectNear(child.LocalPosition(), world - other.Position(), "local kept");
  child.SetParent(nullptr, false);
  EXPECT_EQ(child.Parent(), nullptr);
  EXPECT_EQ(GetScene().Find("child"), &child.GetObject());
}

TEST_F(TransformTest, RefusesItselfOrADescendantAsParent) {
  Transform& grandchild = Create("grandchild", &child).GetTransform();
  for (Transform* bad : {&parent, &child, &grandchild}) {
    Log().Clear();
    const Vec3 before = parent.Position();
    parent.SetParent(bad);
    EXPECT_EQ(parent.Parent(), nullptr);
    ExpectNear(parent.Position(), before, "unchanged");
    EXPECT_EQ(Log().Count(LogLevel::Error), 1u);
  }
  EXPECT_THAT(parent.Children(), ElementsAre(&child));
}

TEST_F(TransformTest, AxesAreLeftHanded) {
  Transform& t = Create("t").GetTransform();
  ExpectNear(t.Forward(), {0, 0, 1}, "forward");
  ExpectNear(t.Right(), {1, 0, 0}, "right");
  ExpectNear(t.Up(), {0, 1, 0}, "up");
  t.SetEulerAngles({0.0f, 90.0f, 0.0f});
  ExpectNear(t.Forward(), {1, 0, 0}, "yaw +90 forward");
  ExpectNear(t.Right(), {0, 0, -1}, "yaw +90 right");
  t.SetForward({0.0f, 0.0f, -3.0f});
  ExpectNear(t.Forward(), {0, 0, -1}, "SetForward");
  ExpectNear(t.Up(), {0, 1, 0}, "SetForward keeps up");
  t.SetForward({1.0f, 1.0f, 0.0f});
  ExpectNear(t.Forward(), glm::normalize(Vec3(1, 1, 0)), "SetForward upward");
}

TEST_F(TransformTest, RotateAboutOwnOrWorldAxis) {
  Transform& t = Create("t").GetTransform();
  t.SetEulerAngles({0.0f, 90.0f, 0.0f});  // forward is world +x, right is world -z
  Transform& w = Create("w").GetTransform();
  w.SetEulerAngles({0.0f, 90.0f, 0.0f});
  // Pitch about the own x axis (world -z) tips forward down; about world x, forward stays +x
  // but up turns.
  t.Rotate(kRight, 90.0f, Space::Self);
  w.Rotate(kRight, 90.0f, Space::World);
  ExpectNear(t.Forward(), {0, -1, 0}, "self pitch");
  ExpectNear(w.Forward(), {1, 0, 0}, "world pitch forward");
  ExpectNear(w.Up(), {0, 0, 1}, "world pitch up");
  // Under a turned parent, a world-space turn ignores the parent's axes.
  child.Rotate(kUp, 90.0f, Space::World);
  ExpectNear(child.Forward(), {0, 0, -1}, "child world yaw");
}

TEST_F(TransformTest, ChildrenKeepOrderAndSiblingIndex) {
  Transform& b = Create("b", &parent).GetTransform();
  Transform& c = Create("c", &parent).GetTransform();
  EXPECT_THAT(parent.Children(), ElementsAre(&child, &b, &c));
  EXPECT_EQ(c.SiblingIndex(), 2u);
  GetScene().DestroyImmediate(b.GetObject());
  EXPECT_THAT(parent.Children(), ElementsAre(&child, &c));
  EXPECT_EQ(c.SiblingIndex(), 1u);
  // Roots: destroyed ones in between do not count.
  Transform& r1 = Create("r1").GetTransform();
  Transform& r2 = Create("r2").GetTransform();
  GetScene().DestroyImmediate(r1.GetObject());
  EXPECT_EQ(parent.SiblingIndex(), 0u);
  EXPECT_EQ(r2.SiblingIndex(), 1u);
  c.SetParent(nullptr);
  EXPECT_EQ(c.SiblingIndex(), 2u);
}

TEST_F(TransformTest, FindByPath) {
  Transform& leaf = Create("leaf", &child).GetTransform();
  Create("leaf", &parent);  // same name one level up
  struct Case {
    const char* path;
    Transform* expected;
  };
  for (const Case& c :
       {Case{"child", &child}, Case{"child/leaf", &leaf}, Case{"child/none", nullptr},
        Case{"none/leaf", nullptr}, Case{"", nullptr}, Case{"child/", nullptr}}) {
    EXPECT_EQ(parent.Find(c.path), c.expected) << "'" << c.path << "'";
  }
  EXPECT_TRUE(leaf.IsChildOf(parent));
  EXPECT_FALSE(parent.IsChildOf(leaf));
  EXPECT_EQ(&leaf.Root(), &parent);
}

TEST_F(TransformTest, ReparentingUnderInactiveParentDeactivates) {
  SceneObject& off = Create("off");
  off.SetActive(false);
  child.SetParent(&off.GetTransform());
  EXPECT_FALSE(child.GetObject().ActiveInHierarchy());
  child.SetParent(nullptr);
  EXPECT_TRUE(child.GetObject().ActiveInHierarchy());
}

// A reader that clears hasChanged learns from Moved() what changed since: each transform once,
// those below a moved one with it, never one it did not clear, never one destroyed since.
TEST_F(TransformTest, MovedListsEachClearedTransformOnceUntilForgotten) {
  Transform& grandchild = Create("grandchild", &child).GetTransform();
  Transform& loose = Create("loose").GetTransform();
  grandchild.Position();  // world values cached, so a move marks the chain anew
  for (Transform* t : {&parent, &child, &grandchild})
    t->hasChanged = false;
  Transform::ForgetMoved();

  loose.SetLocalPosition({1.0f, 0.0f, 0.0f});  // never cleared: no reader wants it
  parent.SetLocalPosition({1.0f, 0.0f, 0.0f});
  parent.SetLocalPosition({2.0f, 0.0f, 0.0f});
  child.SetLocalScale(Vec3(3.0f));
  EXPECT_THAT(Transform::Moved(), UnorderedElementsAre(&parent, &child, &grandchild));
  EXPECT_TRUE(grandchild.hasChanged);

  GetScene().DestroyImmediate(grandchild.GetObject());
  EXPECT_THAT(Transform::Moved(), UnorderedElementsAre(&parent, &child));

  // Forgotten, and still changed: nothing is listed until a reader clears it again.
  Transform::ForgetMoved();
  parent.SetLocalPosition({3.0f, 0.0f, 0.0f});
  EXPECT_THAT(Transform::Moved(), IsEmpty());
  child.hasChanged = false;
  child.SetLocalPosition({0.0f, 1.0f, 0.0f});
  EXPECT_THAT(Transform::Moved(), ElementsAre(&child));
  Transform::ForgetMoved();
}

}  // namespace
}  // namespace sr::test
