#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/physics/PhysicsFixture.h"

namespace sr::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Calls = std::vector<std::string>;

enum class Body { None, Dynamic, Kinematic };
enum class Expect { Nothing, Trigger, Collision };

struct Side {
  bool trigger;
  Body body;
};

struct ContactCase {
  const char* name;
  Side a, b;
  Expect expect;
};

void AddBody(SceneObject& object, Body body) {
  if (body == Body::None) return;
  auto* rb = object.AddComponent<RigidBody>();
  rb->SetUseGravity(false);
  rb->SetKinematic(body == Body::Kinematic);
  // Held in place, so the contact response cannot push the boxes apart during the test.
  rb->SetConstraints(kFreezeAll);
}

class ContactTableTest : public PhysicsTest, public ::testing::WithParamInterface<ContactCase> {};

// A moves onto B by code, stays for a while, and moves away again.
TEST_P(ContactTableTest, EnterOnceStayEveryStepExitOnSeparation) {
  const ContactCase& c = GetParam();
  BoxCollider& a = Box("a", Vec3(-5, 0, 0), c.a.trigger);
  BoxCollider& b = Box("b", Vec3(0, 0, 0), c.b.trigger);
  AddBody(a.GetObject(), c.a.body);
  AddBody(b.GetObject(), c.b.body);
  Add<ContactSpy>(a.GetObject());
  Add<ContactSpy>(b.GetObject());
  Steps(3);
  EXPECT_THAT(Take(), IsEmpty());

  a.GetTransform().SetPosition(Vec3(0.5f, 0, 0));
  Steps(4);
  Calls expected;
  if (c.expect == Expect::Trigger) {
    expected = {"a.TriggerEnter(b)", "b.TriggerEnter(a)"};
    for (int i = 0; i < 3; ++i) {
      expected.push_back("a.TriggerStay(b)");
      expected.push_back("b.TriggerStay(a)");
    }
  } else if (c.expect == Expect::Collision) {
    expected = {"a.CollisionBegin(b)", "b.CollisionBegin(a)"};
  }
  EXPECT_EQ(Take(), expected);

  a.GetTransform().SetPosition(Vec3(5, 0, 0));
  Steps(3);
  expected.clear();
  if (c.expect == Expect::Trigger) expected = {"a.TriggerExit(b)", "b.TriggerExit(a)"};
  if (c.expect == Expect::Collision) expected = {"a.CollisionEnd(b)", "b.CollisionEnd(a)"};
  EXPECT_EQ(Take(), expected);
}

constexpr Side kStaticTrigger{true, Body::None};
constexpr Side kStaticSolid{false, Body::None};
constexpr Side kKinematicTrigger{true, Body::Kinematic};
constexpr Side kKinematicSolid{false, Body::Kinematic};
constexpr Side kDynamicTrigger{true, Body::Dynamic};
constexpr Side kDynamicSolid{false, Body::Dynamic};

INSTANTIATE_TEST_SUITE_P(
    Pairs, ContactTableTest,
    ::testing::Values(
        ContactCase{"StaticTriggerStaticSolid", kStaticTrigger, kStaticSolid, Expect::Nothing},
        ContactCase{"StaticSolidStaticSolid", kStaticSolid, kStaticSolid, Expect::Nothing},
        ContactCase{"StaticTriggerStaticTrigger", kStaticTrigger, kStaticTrigger, Expect::Nothing},
        ContactCase{"KinematicTriggerStaticSolid", kKinematicTrigger, kStaticSolid,
                    Expect::Trigger},
        ContactCase{"StaticTriggerKinematicSolid", kStaticTrigger, kKinematicSolid,
                    Expect::Trigger},
        ContactCase{"KinematicTriggerKinematicTrigger", kKinematicTrigger, kKinematicTrigger,
                    Expect::Trigger},
        ContactCase{"KinematicTriggerStaticTrigger", kKinematicTrigger, kStaticTrigger,
                    Expect::Trigger},
        ContactCase{"StaticTriggerKinematicTrigger", kStaticTrigger, kKinematicTrigger,
                    Expect::Trigger},
        ContactCase{"StaticTriggerDynamicTrigger", kStaticTrigger, kDynamicTrigger,
                    Expect::Trigger},
        ContactCase{"DynamicTriggerStaticSolid", kDynamicTrigger, kStaticSolid, Expect::Trigger},
        ContactCase{"DynamicSolidStaticTrigger", kDynamicSolid, kStaticTrigger, Expect::Trigger},
        ContactCase{"DynamicSolidStaticSolid", kDynamicSolid, kStaticSolid, Expect::Collision},
        ContactCase{"DynamicSolidKinematicSolid", kDynamicSolid, kKinematicSolid,
                    Expect::Collision},
        ContactCase{"DynamicSolidDynamicSolid", kDynamicSolid, kDynamicSolid, Expect::Collision},
        ContactCase{"KinematicSolidStaticSolid", kKinematicSolid, kStaticSolid, Expect::Nothing},
        ContactCase{"KinematicSolidKinematicSolid", kKinematicSolid, kKinematicSolid,
                    Expect::Nothing}),
    [](const auto& param) { return std::string(param.param.name); });

// A trigger without a body skips statics; given a body, it meets them from the next step.
TEST_F(PhysicsTest, TriggerThatGainsABodyMeetsTheStaticItRestsOn) {
  BoxCollider& coin = Box("coin", Vec3(0, 0, 0), true);
  Box("tile", Vec3(0.5f, 0, 0), false);
  Add<ContactSpy>(coin.GetObject());
  Steps(2);
  EXPECT_THAT(Take(), IsEmpty());
  AddBody(coin.GetObject(), Body::Kinematic);
  Steps(1);
  EXPECT_THAT(Take(), ElementsAre("coin.TriggerEnter(tile)"));
}

// Ways a collider can leave a touching pair; none of them sends an exit. A collider destroyed at
// once and replaced by a new one elsewhere leaves its place in the world to it.
enum class Leave {
  DisableCollider,
  DeactivateObject,
  DestroyObject,
  DestroyColliderNow,
  ReplaceColliderNow
};

class LeavingTest : public PhysicsTest, public ::testing::WithParamInterface<Leave> {};

TEST_P(LeavingTest, LeavingSendsNoExitAndEndsTheStays) {
  BoxCollider& pointer = Box("pointer", Vec3(0, 0, 0), true);
  AddBody(pointer.GetObject(), Body::Kinematic);
  Add<ContactSpy>(pointer.GetObject());
  BoxCollider& marker = Box("marker", Vec3(0.5f, 0, 0), true);
  Add<ContactSpy>(marker.GetObject());
  Steps(2);
  EXPECT_THAT(Take(), ElementsAre("pointer.TriggerEnter(marker)", "marker.TriggerEnter(pointer)",
                                  "pointer.TriggerStay(marker)", "marker.TriggerStay(pointer)"));

  switch (GetParam()) {
    case Leave::DisableCollider:
      marker.SetEnabled(false);
      break;
    case Leave::DeactivateObject:
      marker.GetObject().SetActive(false);
      break;
    case Leave::DestroyObject:
      GetScene().Destroy(marker.GetObject());
      break;
    case Leave::DestroyColliderNow:
      GetScene().DestroyImmediate(marker);
      break;
    case Leave::ReplaceColliderNow:
      GetScene().DestroyImmediate(marker);
      Add<ContactSpy>(Box("far", Vec3(50, 0, 0), true).GetObject());
      break;
  }
  Steps(3);
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_EQ(World().PairCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingTest,
                         ::testing::Values(Leave::DisableCollider, Leave::DeactivateObject,
                                           Leave::DestroyObject, Leave::DestroyColliderNow,
                                           Leave::ReplaceColliderNow));

TEST_F(PhysicsTest, ReEnabledColliderEntersAgain) {
  BoxCollider& pointer = Box("pointer", Vec3(0, 0, 0), true);
  AddBody(pointer.GetObject(), Body::Kinematic);
  BoxCollider& marker = Box("marker", Vec3(0.5f, 0, 0), true);
  Add<ContactSpy>(marker.GetObject());
  Steps(2);
  marker.SetEnabled(false);
  Steps(2);
  Take();
  marker.SetEnabled(true);
  Steps(2);
  EXPECT_THAT(Take(), ElementsAre("marker.TriggerEnter(pointer)", "marker.TriggerStay(pointer)"));
}

TEST_F(PhysicsTest, ColliderWhoseParentIsReactivatedEntersAgain) {
  BoxCollider& pointer = Box("pointer", Vec3(0, 0, 0), true);
  AddBody(pointer.GetObject(), Body::Kinematic);
  SceneObject& group = Create("group");
  BoxCollider& marker = Box("marker", Vec3(0.5f, 0, 0), true);
  marker.GetTransform().SetParent(&group.GetTransform());
  Add<ContactSpy>(marker.GetObject());
  Steps(2);
  group.SetActive(false);
  Steps(2);
  Take();
  group.SetActive(true);
  Steps(1);
  EXPECT_THAT(Take(), ElementsAre("marker.TriggerEnter(pointer)"));
}

// Only what moved is mirrored each step: a collider moved through its parent, one moved after
// sitting still for a while, and a body that took part in nothing solid before must all be
// found where code put them.
TEST_F(PhysicsTest, ColliderMovedThroughItsParentIsFoundThere) {
  BoxCollider& pushable = Box("pushable", Vec3(0, 0, 0), true);
  AddBody(pushable.GetObject(), Body::Kinematic);
  Add<ContactSpy>(pushable.GetObject());
  SceneObject& rail = Create("rail");
  SceneObject& wall = Create("wall", &rail.GetTransform());
  wall.GetTransform().SetLocalPosition(Vec3(0, 0, 20));
  Add<BoxCollider>(wall);
  Steps(5);
  rail.GetTransform().SetPosition(Vec3(0, 0, -19.1f));
  Steps(1);
  EXPECT_THAT(Take(), ElementsAre("pushable.TriggerEnter(wall)"));
  rail.GetTransform().SetPosition(Vec3(0, 0, 0));
  Steps(1);
  EXPECT_THAT(Take(), ElementsAre("pushable.TriggerExit(wall)"));
}

TEST_F(PhysicsTest, BodyThatGainsASolidColliderFollowsLaterMoves) {
  // Its only collider is a trigger far below it, so the body itself is not in Bullet at first.
  SceneObject& carrier = Create("carrier");
  AddBody(carrier, Body::Kinematic);
  SceneObject& sensor = Create("sensor", &carrier.GetTransform());
  sensor.GetTransform().SetLocalPosition(Vec3(0, -50, 0));
  Add<BoxCollider>(sensor).SetTrigger(true);
  Add<ContactSpy>(Box("gate", Vec3(10, 0, 0), true).GetObject());
  Steps(2);
  Add<BoxCollider>(Create("deck", &carrier.GetTransform()));
  Steps(2);
  EXPECT_THAT(Take(), IsEmpty());
  carrier.GetTransform().SetPosition(Vec3(10.5f, 0, 0));
  Steps(1);
  EXPECT_THAT(Take(), ElementsAre("gate.TriggerEnter(deck)"));
}

// A body added above a resting collider takes it in, however deep below it sits, and its pairs
// start to report without anything moving.
TEST_F(PhysicsTest, BodyAddedFarAboveAStillColliderTakesItIn) {
  SceneObject& cart = Create("cart");
  SceneObject& frame = Create("frame", &cart.GetTransform());
  SceneObject& crate = Create("crate", &frame.GetTransform());
  Add<BoxCollider>(crate);
  Add<ContactSpy>(Box("gate", Vec3(0.5f, 0, 0), true).GetObject());
  Steps(3);
  EXPECT_THAT(Take(), IsEmpty());
  AddBody(cart, Body::Kinematic);
  Steps(1);
  EXPECT_THAT(Take(), ElementsAre("gate.TriggerEnter(crate)"));
}

TEST_F(PhysicsTest, StaticColliderMovedByCodeIsFoundAtItsNewPlaceNextStep) {
  BoxCollider& pushable = Box("pushable", Vec3(0, 0, 0), true);
  AddBody(pushable.GetObject(), Body::Kinematic);
  Add<ContactSpy>(pushable.GetObject());
  BoxCollider& wall = Box("wall", Vec3(0, 0, 20));
  Steps(2);
  wall.GetTransform().SetPosition(Vec3(0, 0, 0.9f));
  Steps(1);
  EXPECT_THAT(Take(), ElementsAre("pushable.TriggerEnter(wall)"));
  // Moved again, this time just out of reach (boxes 1 apart plus the slop).
  wall.GetTransform().SetPosition(Vec3(0, 0, 1.05f));
  Steps(1);
  EXPECT_THAT(Take(), ElementsAre("pushable.TriggerExit(wall)"));
}

// Once touching, a pair keeps touching while the gap stays below the slop, so resting contacts
// do not flicker; beyond it the pair ends.
TEST_F(PhysicsTest, TouchingPairsLastUntilTheGapPassesTheSlop) {
  BoxCollider& pushable = Box("pushable", Vec3(0, 0, 0), true);
  AddBody(pushable.GetObject(), Body::Kinematic);
  Add<ContactSpy>(pushable.GetObject());
  BoxCollider& wall = Box("wall", Vec3(0.99f, 0, 0));
  Steps(1);
  EXPECT_THAT(Take(), ElementsAre("pushable.TriggerEnter(wall)"));
  wall.GetTransform().SetPosition(Vec3(1.01f, 0, 0));
  Steps(2);
  EXPECT_THAT(Take(), ElementsAre("pushable.TriggerStay(wall)", "pushable.TriggerStay(wall)"));
  wall.GetTransform().SetPosition(Vec3(1.05f, 0, 0));
  Steps(2);
  EXPECT_THAT(Take(), ElementsAre("pushable.TriggerExit(wall)"));
}

TEST_F(PhysicsTest, EventsReachTheRigidBodysObjectAboveTheCollider) {
  SceneObject& character = Create("character");
  AddBody(character, Body::Kinematic);
  Add<ContactSpy>(character);
  SceneObject& feet = Create("feet", &character.GetTransform());
  Add<BoxCollider>(feet).SetTrigger(true);
  Add<ContactSpy>(feet);
  Add<ContactSpy>(Box("coin", Vec3(0.5f, 0, 0)).GetObject());
  Steps(1);
  EXPECT_THAT(Take(), ElementsAre("feet.TriggerEnter(coin)", "character.TriggerEnter(coin)",
                                  "coin.TriggerEnter(feet)"));
}

TEST_F(PhysicsTest, DisabledBehavioursAndUnoverriddenHooksGetNothing) {
  BoxCollider& a = Box("a", Vec3(0, 0, 0), true);
  AddBody(a.GetObject(), Body::Kinematic);
  Add<ContactSpy>(a.GetObject()).SetEnabled(false);
  Add<StepCounter>(a.GetObject());  // overrides no contact hook
  Add<ContactSpy>(Box("b", Vec3(0.5f, 0, 0)).GetObject());
  Steps(1);
  EXPECT_THAT(Take(), ElementsAre("b.TriggerEnter(a)"));
}

// Several pairs begin in one step: they are reported by the colliders' creation order, not by
// where the objects are or in which order Bullet found them.
TEST_F(PhysicsTest, PairsAreReportedInCreationOrder) {
  BoxCollider& late = Box("late", Vec3(30, 0, 0), true);
  BoxCollider& early = Box("early", Vec3(-30, 0, 0), true);
  AddBody(late.GetObject(), Body::Kinematic);
  AddBody(early.GetObject(), Body::Kinematic);
  Add<ContactSpy>(late.GetObject());
  Add<ContactSpy>(early.GetObject());
  Box("wallA", Vec3(30.5f, 0, 0));
  Box("wallB", Vec3(-30.5f, 0, 0));
  Box("wallC", Vec3(29.5f, 0, 0));
  Steps(1);
  EXPECT_THAT(Take(), ElementsAre("late.TriggerEnter(wallA)", "late.TriggerEnter(wallC)",
                                  "early.TriggerEnter(wallB)"));
}

TEST_F(PhysicsTest, HookThatDestroysTheOtherObjectEndsItsEventsAtOnce) {
  struct Collector : Behaviour {
    void OnTriggerEnter(Collider& other) override {
      GetObject().GetScene().DestroyImmediate(other.GetObject());
    }
  };
  BoxCollider& player = Box("player", Vec3(0, 0, 0), true);
  AddBody(player.GetObject(), Body::Kinematic);
  Add<Collector>(player.GetObject());
  Add<ContactSpy>(Box("coin", Vec3(0.5f, 0, 0)).GetObject());
  Steps(3);
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_EQ(GetScene().Find("coin"), nullptr);
}

TEST_F(PhysicsTest, BothSidesHearOfAContactEvenWhenTheFirstDisablesItsCollider) {
  struct VanishOnTouch : Behaviour {
    void OnTriggerEnter(Collider& other) override {
      (void)other;
      GetObject().GetComponent<BoxCollider>()->SetEnabled(false);
    }
  };
  Add<VanishOnTouch>(Box("coin", Vec3(0.5f, 0, 0), true).GetObject());  // created first: first
  BoxCollider& player = Box("player", Vec3(0, 0, 0));
  AddBody(player.GetObject(), Body::Kinematic);
  Add<ContactSpy>(player.GetObject());
  Steps(3);
  EXPECT_THAT(Take(), ElementsAre("player.TriggerEnter(coin)"));  // and no exit after it
}

// The body goes while its pair is being reported: its collider stays, as a static one, and the
// pair stops reporting, since neither side moves with a body any more.
TEST_F(PhysicsTest, RigidBodyDestroyedByAContactHookLeavesItsColliderStatic) {
  struct BodyRemover : Behaviour {
    void OnTriggerEnter(Collider& other) override {
      GetObject().GetScene().DestroyImmediate(*other.GetObject().GetComponent<RigidBody>());
    }
  };
  Add<BodyRemover>(Box("trap", Vec3(0.5f, 0, 0)).GetObject());
  BoxCollider& player = Box("player", Vec3(0, 0, 0), true);
  AddBody(player.GetObject(), Body::Kinematic);
  Add<ContactSpy>(player.GetObject());
  Steps(1);
  // The trap's hook ran first and took the body away; the contact was found with it, so the
  // player still hears of it, once.
  EXPECT_THAT(Take(), ElementsAre("player.TriggerEnter(trap)"));
  EXPECT_EQ(player.AttachedRigidBody(), nullptr);
  Steps(3);
  for (const std::string& call : Take())
    EXPECT_EQ(call.find("TriggerStay"), std::string::npos) << call;
  EXPECT_EQ(World().ColliderCount(), 2u);
}

}  // namespace
}  // namespace sr::test
