#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/physics/PhysicsFixture.h"

namespace sr::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Calls = std::vector<std::string>;

// Records "<label>.Enter" and "<label>.Stay" in the spies' shared log, so several listeners on
// one object tell apart; `onEnter` runs after its enter is recorded.
class Ear final : public Behaviour {
 public:
  std::string label;
  std::function<void()> onEnter;

  void OnTriggerEnter(Collider& other) override {
    (void)other;
    ContactSpy::calls->push_back(label + ".Enter");
    if (onEnter) onEnter();
  }
  void OnTriggerStay(Collider& other) override {
    (void)other;
    ContactSpy::calls->push_back(label + ".Stay");
  }
};

// Listeners that come, go or change while their pair keeps touching: each event reaches the
// behaviours listening at that moment, in the order of their objects' components.
class ListenerTest : public PhysicsTest {
 public:
  // For the acts of hooks in the tables below.
  using PhysicsTest::Box;
  using PhysicsTest::GetScene;
  using PhysicsTest::World;

 protected:
  // A trigger with a kinematic body, made first, so its side hears each contact first.
  BoxCollider& pointer = Box("pointer", Vec3(0, 0, 0), true);
  // A trigger without a body, touching it.
  BoxCollider& marker = Box("marker", Vec3(0.5f, 0, 0), true);

  ListenerTest() { Body(pointer.GetObject()); }

  static void Body(SceneObject& object) {
    auto* rb = object.AddComponent<RigidBody>();
    rb->SetUseGravity(false);
    rb->SetKinematic(true);
  }
  Ear& Listen(SceneObject& object, const std::string& label) {
    Ear& ear = Add<Ear>(object);
    ear.label = label;
    return ear;
  }
};

// What changes between two steps of a touching pair, on the marker's side.
struct BetweenCase {
  const char* name;
  bool listening;  // the marker has an enabled listener before the change
  std::function<void(Scene&, SceneObject& markerObject)> change;
  Calls next;  // the calls of the step after the change
};

class ListenerBetweenStepsTest : public ListenerTest,
                                 public ::testing::WithParamInterface<BetweenCase> {};

TEST_P(ListenerBetweenStepsTest, NextStepReachesTheListenersOfThen) {
  const BetweenCase& c = GetParam();
  Ear& ear = Listen(marker.GetObject(), "m");
  ear.SetEnabled(c.listening);
  Steps(2);
  Take();
  c.change(GetScene(), marker.GetObject());
  Steps(1);
  EXPECT_EQ(Take(), c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ListenerBetweenStepsTest,
    ::testing::Values(BetweenCase{"ListenerAdded",
                                  false,
                                  [](Scene&, SceneObject& object) {
                                    object.AddComponent<Ear>()->label = "added";
                                  },
                                  {"added.Stay"}},
                      BetweenCase{"ListenerDestroyed",
                                  true,
                                  [](Scene& scene, SceneObject& object) {
                                    scene.DestroyImmediate(*object.GetComponent<Ear>());
                                  },
                                  {}},
                      BetweenCase{"ListenerDisabled",
                                  true,
                                  [](Scene&, SceneObject& object) {
                                    object.GetComponent<Ear>()->SetEnabled(false);
                                  },
                                  {}},
                      BetweenCase{"ListenerEnabled",
                                  false,
                                  [](Scene&, SceneObject& object) {
                                    object.GetComponent<Ear>()->SetEnabled(true);
                                  },
                                  {"m.Stay"}}),
    [](const auto& param) { return std::string(param.param.name); });

// A collider with more listeners than are kept for it, on its object and on its body's object
// above it: every one hears, in order.
TEST_F(ListenerTest, ManyListenersAllHearInComponentOrder) {
  SceneObject& character = Create("character");
  Body(character);
  Listen(character, "c1");
  Listen(character, "c2");
  SceneObject& feet = Create("feet", &character.GetTransform());
  feet.GetTransform().SetLocalPosition(Vec3(0, 0, 10));
  Add<BoxCollider>(feet).SetTrigger(true);
  Listen(feet, "f1");
  Add<StepCounter>(feet);  // a behaviour without contact hooks between the listeners
  Listen(feet, "f2");
  Listen(feet, "f3");
  Box("coin", Vec3(0.5f, 0, 10), true);
  Calls heard;
  for (int step = 0; step < 5 && heard.empty(); ++step) {
    Steps(1);
    heard = Take();
  }
  EXPECT_THAT(heard, ElementsAre("f1.Enter", "f2.Enter", "f3.Enter", "c1.Enter", "c2.Enter"));
  Steps(1);
  EXPECT_THAT(Take(), ElementsAre("f1.Stay", "f2.Stay", "f3.Stay", "c1.Stay", "c2.Stay"));
}

// A hook on the collider's own object that changes the scene: the listeners on its body's
// object above it still hear, after it.
TEST_F(ListenerTest, BodysObjectAboveHearsAfterAHookThatChangesTheScene) {
  SceneObject& character = Create("character");
  Body(character);
  Listen(character, "c1");
  SceneObject& feet = Create("feet", &character.GetTransform());
  feet.GetTransform().SetLocalPosition(Vec3(0, 0, 10));
  Add<BoxCollider>(feet).SetTrigger(true);
  Listen(feet, "f1").onEnter = [this] { Create("made by a hook"); };
  Box("coin", Vec3(0.5f, 0, 10), true);
  Calls heard;
  for (int step = 0; step < 5 && heard.empty(); ++step) {
    Steps(1);
    heard = Take();
  }
  EXPECT_THAT(heard, ElementsAre("f1.Enter", "c1.Enter"));
}

// What the pointer's first listener does in its enter hook, and who hears that enter after it
// when the pointer has three listeners.
struct DuringCase {
  const char* name;
  std::function<void(ListenerTest&, Ear& second, Ear& markerEar)> act;
  Calls heard;
};

// Each case without a fourth listener on the pointer and with one: three listeners are kept for
// a collider, so one hook's change meets the kept listeners in one run and the careful walk over
// the object's components in the other.
class ListenerDuringHookTest : public ListenerTest,
                               public ::testing::WithParamInterface<std::tuple<DuringCase, bool>> {
};

TEST_P(ListenerDuringHookTest, LaterListenersAreThoseOfTheMoment) {
  const auto& [c, fourth] = GetParam();
  Ear& first = Listen(pointer.GetObject(), "p1");
  Ear& second = Listen(pointer.GetObject(), "p2");
  Listen(pointer.GetObject(), "p3");
  if (fourth) Listen(pointer.GetObject(), "p4");
  Ear& markerEar = Listen(marker.GetObject(), "m");
  first.onEnter = [&] { c.act(*this, second, markerEar); };
  Calls heard = c.heard;
  if (fourth) heard.insert(std::find(heard.begin(), heard.end(), "p3.Enter") + 1, "p4.Enter");
  Steps(1);
  EXPECT_EQ(Take(), heard);
}

INSTANTIATE_TEST_SUITE_P(
    Acts, ListenerDuringHookTest,
    ::testing::Combine(
        ::testing::Values(DuringCase{"Nothing",
                                     [](ListenerTest&, Ear&, Ear&) {},
                                     {"p1.Enter", "p2.Enter", "p3.Enter", "m.Enter"}},
                          DuringCase{"DestroysTheNextListener",
                                     [](ListenerTest& fixture, Ear& second, Ear&) {
                                       fixture.GetScene().DestroyImmediate(second);
                                     },
                                     {"p1.Enter", "p3.Enter", "m.Enter"}},
                          DuringCase{
                              "DisablesTheNextListener",
                              [](ListenerTest&, Ear& second, Ear&) { second.SetEnabled(false); },
                              {"p1.Enter", "p3.Enter", "m.Enter"}},
                          DuringCase{"DestroysTheOtherSidesListener",
                                     [](ListenerTest& fixture, Ear&, Ear& markerEar) {
                                       fixture.GetScene().DestroyImmediate(markerEar);
                                     },
                                     {"p1.Enter", "p2.Enter", "p3.Enter"}},
                          DuringCase{
                              "AddsAListenerToTheOtherSide",
                              [](ListenerTest&, Ear&, Ear& markerEar) {
                                markerEar.GetObject().AddComponent<Ear>()->label = "added";
                              },
                              {"p1.Enter", "p2.Enter", "p3.Enter", "m.Enter", "added.Enter"}},
                          // New colliders take slots and a ray mirrors them at once, so the slots
                          // move under the delivery.
                          DuringCase{"BuildsCollidersAndCastsARay",
                                     [](ListenerTest& fixture, Ear&, Ear&) {
                                       for (int i = 0; i < 64; ++i)
                                         fixture.Box(
                                             "far",
                                             Vec3(100.0f + 2.0f * static_cast<float>(i), 0, 0),
                                             true);
                                       RaycastHit hit;
                                       fixture.World().Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0),
                                                               20.0f, hit);
                                     },
                                     {"p1.Enter", "p2.Enter", "p3.Enter", "m.Enter"}}),
        ::testing::Bool()),
    [](const auto& param) {
      return std::string(std::get<0>(param.param).name) +
             (std::get<1>(param.param) ? "FourListeners" : "ThreeListeners");
    });

}  // namespace
}  // namespace sr::test
