/*
 * Starts tweens of each kind, steps the frames and checks where the target is, how often the
 * completion callback ran and what is still active. The scene drives the system once a frame with
 * game time, at 60 frames a second when unscaled, so a 0.5 s tween lands in frame 30. Many checks
 * sit one frame before and exactly on that boundary. The rest cover what can happen to a tween on
 * the way: cancelling, a destroyed target or owner, and callbacks that start or stop other tweens
 * during the pass.
 */
#include "engine/anim/Tweens.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/AnimTestSupport.h"
#include "engine/core/Time.h"

namespace sr::test {
namespace {

// Each kind of tween over 0.5 s, with what "at the target" means for it.
struct KindCase {
  std::string name;
  std::function<TweenHandle(Tweens&, Transform&)> start;
  std::function<bool(const Transform&)> atTarget;
};

std::vector<KindCase> KindCases() {
  // Must match the rotation MakeTarget gives its object, because the two rotation cases work out
  // their goal from it.
  const Quat start = EulerDegrees(Vec3(0.0f, 30.0f, 0.0f));
  return {
      {"move world", [](Tweens& t, Transform& x) { return t.Move(x, Vec3(4, -2, 7), 0.5f); },
       [](const Transform& x) { return glm::length(x.Position() - Vec3(4, -2, 7)) < 1e-5f; }},
      {"move local", [](Tweens& t, Transform& x) { return t.MoveLocal(x, Vec3(1, 2, 3), 0.5f); },
       [](const Transform& x) { return x.LocalPosition() == Vec3(1, 2, 3); }},
      {"scale", [](Tweens& t, Transform& x) { return t.Scale(x, Vec3(2, 3, 4), 0.5f); },
       [](const Transform& x) { return x.LocalScale() == Vec3(2, 3, 4); }},
      {"rotate", [](Tweens& t, Transform& x) { return t.RotateAround(x, kUp, 180.0f, 0.5f); },
       [start](const Transform& x) {
         // A turn about a world axis is multiplied on the left of the starting rotation.
         return AngleDegrees(x.Rotation(), AngleAxisDegrees(180.0f, kUp) * start) < 1e-3f;
       }},
      {"rotate about own axis",
       [](Tweens& t, Transform& x) { return t.RotateAround(x, kRight, 90.0f, 0.5f, Space::Self); },
       [start](const Transform& x) {
         // A turn about the object's own axis goes on the right, so it is applied in the already
         // rotated frame.
         return AngleDegrees(x.LocalRotation(), start * AngleAxisDegrees(90.0f, kRight)) < 1e-3f;
       }},
  };
}

class TweensTest : public TweenTest {
 protected:
  // An object under a moved parent, so local and world values differ.
  Transform& MakeTarget(const std::string& name) {
    Transform& parent = Create(name + "Parent").GetTransform();
    // With the parent at x = 10, the world goal (4, -2, 7) is local (-6, -2, 7). A tween that
    // mixed up the two spaces would miss it.
    parent.SetPosition(Vec3(10, 0, 0));
    Transform& target = Create(name, &parent).GetTransform();
    target.SetLocalRotation(EulerDegrees(Vec3(0.0f, 30.0f, 0.0f)));
    return target;
  }
};

TEST_F(TweensTest, EachKindLandsExactlyOnItsTargetInTheFrameItsDurationEnds) {
  for (const KindCase& c : KindCases()) {
    SCOPED_TRACE(c.name);
    Transform& target = MakeTarget(c.name);
    int completions = 0;
    c.start(System(), target).OnComplete([&] { ++completions; });
    // 29 frames are 0.483 s, just short of the 0.5 s duration; the next one completes it.
    Step(29);
    EXPECT_FALSE(c.atTarget(target));
    EXPECT_EQ(completions, 0);
    Step(1);
    EXPECT_TRUE(c.atTarget(target));
    EXPECT_EQ(completions, 1);
    // Further frames must neither push the target past its goal nor call back a second time.
    Step(10);
    EXPECT_TRUE(c.atTarget(target));
    EXPECT_EQ(completions, 1);
  }
  EXPECT_EQ(System().ActiveCount(), 0u);
}

TEST_F(TweensTest, RotationTurnsAboutThePivotAndPassesHalfwayAtHalfTime) {
  Transform& target = Create("Door").GetTransform();
  target.SetPosition(Vec3(3, 1, 5));
  System().RotateAround(target, kUp, 180.0f, 1.0f);
  // Half of 60 frames, so 90 of the 180 degrees are done.
  Step(30);
  EXPECT_NEAR(AngleDegrees(target.Rotation(), glm::identity<Quat>()), 90.0f, 1e-3f);
  EXPECT_NEAR(glm::length(target.Forward() - kRight), 0.0f, 1e-5f);  // +z turned onto +x
  EXPECT_EQ(target.Position(), Vec3(3, 1, 5));
}

TEST_F(TweensTest, CurveShapesTheWayBetween) {
  struct Case {
    Ease ease;
    int frames;  // of a 1 s tween from x = 0 to x = 10
    float x;
  };
  // Progress is frames / 60. 12 frames give 0.2, and the bounce curve gives 7.5625 * 0.04 = 0.3025
  // there, so x is 3.025.
  const Case cases[] = {
      {Ease::Linear, 15, 2.5f},
      {Ease::QuadraticInOut, 15, 1.25f},  // 2 * 0.25^2 * 10
      {Ease::QuadraticInOut, 30, 5.0f},
      {Ease::BounceOut, 12, 7.5625f * 0.04f * 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.ease)) + " after " + std::to_string(c.frames));
    Transform& target = Create("Mover").GetTransform();
    // The curve is chosen through the handle after the start, which works because nothing advances
    // before the next Step.
    System().Move(target, Vec3(10, 0, 0), 1.0f).SetEase(c.ease);
    Step(c.frames);
    EXPECT_NEAR(target.Position().x, c.x, 1e-3f);
  }
}

TEST_F(TweensTest, BackOutOvershootsTheTargetOnTheWay) {
  Transform& target = Create("Panel").GetTransform();
  target.SetLocalScale(Vec3(0.0f));
  System().Scale(target, Vec3(1.0f), 1.0f).SetEase(Ease::BackOut);
  float highest = 0.0f;
  for (int i = 0; i < 60; ++i) {
    Step();
    highest = std::max(highest, target.LocalScale().x);
  }
  EXPECT_GT(highest, 1.05f);
  // The overshoot must be gone by the last frame: the end value is the goal itself, compared
  // exactly.
  EXPECT_EQ(target.LocalScale(), Vec3(1.0f));
}

TEST_F(TweensTest, TimeScaleStretchesTheTweenInRealFrames) {
  struct Case {
    float scale;
    int framesBefore;  // frames after which it must not yet have completed
  };
  // 0.5 s at scale 0.25 takes 2 real seconds, or 120 frames; at scale 2 it takes 0.25 s, or 15.
  // Each count stops one frame before that.
  for (const Case& c : {Case{0.25f, 119}, Case{2.0f, 14}}) {
    SCOPED_TRACE(c.scale);
    Time::timeScale = c.scale;
    Transform& target = Create("Slow").GetTransform();
    int completions = 0;
    System().Move(target, Vec3(0, 0, 8), 0.5f).OnComplete([&] { ++completions; });
    Step(c.framesBefore);
    EXPECT_EQ(completions, 0);
    EXPECT_LT(target.Position().z, 8.0f);
    Step(1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(target.Position(), Vec3(0, 0, 8));
  }
}

TEST_F(TweensTest, StoppedGameTimeNeverCompletes) {
  Time::timeScale = 0.0f;
  Transform& target = Create("Frozen").GetTransform();
  int completions = 0;
  TweenHandle tween = System().Move(target, Vec3(5, 0, 0), 0.5f).OnComplete([&] { ++completions; });
  // Ten real seconds, twenty times the duration, pass without any game time.
  Step(600);
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(tween.IsActive());
  EXPECT_EQ(target.Position(), Vec3(0.0f));
  Time::timeScale = 1.0f;
  // No progress was made while stopped, so the full 30 frames are still needed.
  Step(30);
  EXPECT_EQ(completions, 1);
}

TEST_F(TweensTest, DelayWaitsThenStartsFromWhereTheObjectIsThen) {
  Transform& target = Create("Late").GetTransform();
  int completions = 0;
  System().MoveLocal(target, Vec3(10, 0, 0), 0.5f).SetDelay(0.25f).OnComplete([&] {
    ++completions;
  });
  // 10 frames are 0.167 s, still inside the delay of 0.25 s.
  Step(10);
  EXPECT_EQ(target.LocalPosition(), Vec3(0.0f));
  target.SetLocalPosition(Vec3(6, 0, 0));  // moved by someone else during the delay
  Step(5);                                 // the delay is over; the tween begins here
  Step(15);                                // half of the run
  // Halfway from 6 to 10 is 8. Had the start been sampled when the tween was created, at 0, this
  // would read 5.
  EXPECT_NEAR(target.LocalPosition().x, 8.0f, 1e-3f);
  // 15 + 14 = 29 frames of the run, one short of completion.
  Step(14);
  EXPECT_EQ(completions, 0);
  Step(1);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(target.LocalPosition(), Vec3(10, 0, 0));
}

TEST_F(TweensTest, DestroyedTargetEndsTheTweenWithoutCallingBack) {
  struct Case {
    const char* name;
    bool immediate;
  };
  for (const Case& c : {Case{"deferred", false}, Case{"immediate", true}}) {
    SCOPED_TRACE(c.name);
    SceneObject& object = Create("Doomed");
    // This tween's target is a child, so it has to end because its parent is destroyed, not
    // through a call on the child itself.
    Transform& child = Create("Child", &object.GetTransform()).GetTransform();
    int completions = 0;
    System().Move(child, Vec3(1, 1, 1), 0.5f).OnComplete([&] { ++completions; });
    System().Scale(object.GetTransform(), Vec3(2.0f), 0.5f).OnComplete([&] { ++completions; });
    Step(10);
    if (c.immediate) {
      GetScene().DestroyImmediate(object);
    } else {
      GetScene().Destroy(object);
    }
    // 10 + 40 frames go well past frame 30, where both tweens would have called back had they
    // survived.
    Step(40);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(System().ActiveCount(), 0u);
  }
}

TEST_F(TweensTest, Vec2TweenDrivesItsSetterAndEndsWithItsOwner) {
  SceneObject& hand = Create("Hand");
  // A plain Vec2 has no object in the scene, so this component stands for the tween's lifetime.
  Behaviour& owner = Add<Behaviour>(hand);
  Vec2 value(2.0f, 4.0f);
  int completions = 0;
  System()
      .MoveVec2(
          owner, [&] { return value; }, [&](Vec2 v) { value = v; }, Vec2(12.0f, -6.0f), 1.0f)
      .OnComplete([&] { ++completions; });
  Step(30);
  // Halfway between the start and the goal: (2 + 12) / 2 = 7 and (4 - 6) / 2 = -1.
  EXPECT_NEAR(value.x, 7.0f, 1e-4f);
  EXPECT_NEAR(value.y, -1.0f, 1e-4f);
  Step(30);
  EXPECT_EQ(value, Vec2(12.0f, -6.0f));
  EXPECT_EQ(completions, 1);

  System().MoveVec2(
      owner, [&] { return value; }, [&](Vec2 v) { value = v; }, Vec2(0.0f), 1.0f);
  // Stops partway, so a setter that still ran after the destruction would visibly change the
  // value.
  Step(10);
  GetScene().DestroyImmediate(hand);
  const Vec2 frozen = value;
  Step(60);  // the setter's captures may dangle now: it must not run again
  EXPECT_EQ(value, frozen);
  EXPECT_EQ(System().ActiveCount(), 0u);
}

// A half turn whose callback starts the next half turn: the loop an endlessly turning sign uses.
TEST_F(TweensTest, TweenStartedFromACompletionCallbackBeginsNextFrame) {
  Transform& sign = Create("Sign").GetTransform();
  int halves = 0;
  // Captured by reference so that the callback can call it again. It and the counter must
  // therefore outlive the frames stepped below.
  std::function<void()> turn = [&] {
    System().RotateAround(sign, kUp, 180.0f, 1.0f).OnComplete([&] {
      ++halves;
      turn();
    });
  };
  turn();
  Step(60);
  EXPECT_EQ(halves, 1);
  EXPECT_NEAR(AngleDegrees(sign.Rotation(), glm::identity<Quat>()), 180.0f, 1e-3f);
  Step(1);  // the second half turn has had exactly one frame
  // One frame adds 180 / 60 = 3 degrees. 183 degrees from the start is 177 the short way round,
  // which is what AngleDegrees reports.
  EXPECT_NEAR(AngleDegrees(sign.Rotation(), glm::identity<Quat>()), 177.0f, 1e-2f);
  Step(59);
  EXPECT_EQ(halves, 2);
  EXPECT_NEAR(AngleDegrees(sign.Rotation(), glm::identity<Quat>()), 0.0f, 1e-2f);
  // The second completion has already started a third half turn, so one tween remains active.
  EXPECT_EQ(System().ActiveCount(), 1u);
}

TEST_F(TweensTest, CallbacksMayStartManyTweensAndCancelOthers) {
  Transform& first = Create("First").GetTransform();
  Transform& other = Create("Other").GetTransform();
  std::vector<Transform*> spawned;
  // Far more tweens than are running, all to be started from inside one callback while the system
  // is going through its list.
  for (int i = 0; i < 200; ++i)
    spawned.push_back(&Create("Spawned" + std::to_string(i)).GetTransform());
  int otherCompletions = 0;
  TweenHandle otherTween =
      System().Move(other, Vec3(1, 0, 0), 1.0f).OnComplete([&] { ++otherCompletions; });
  System().Move(first, Vec3(1, 0, 0), 0.5f).OnComplete([&] {
    otherTween.Cancel();
    for (Transform* t : spawned)
      System().Scale(*t, Vec3(3.0f), 0.5f);
  });
  Step(30);
  EXPECT_EQ(otherCompletions, 0);
  // The first tween has finished and the other is cancelled, which leaves just the 200 new ones.
  EXPECT_EQ(System().ActiveCount(), 200u);
  EXPECT_EQ(spawned[0]->LocalScale(), Vec3(1.0f));  // not advanced in the frame they started
  Step(30);
  EXPECT_EQ(otherCompletions, 0);
  // The other tween was started first and had taken its 30th step before the callback cancelled
  // it: 30 / 60 = 0.5.
  EXPECT_NEAR(other.Position().x, 0.5f, 1e-5f);
  EXPECT_EQ(System().ActiveCount(), 0u);
  for (Transform* t : spawned)
    EXPECT_EQ(t->LocalScale(), Vec3(3.0f));
}

// A callback's tween may land in a slot freed earlier, after the caller's own in the pass.
TEST_F(TweensTest, TweenStartedInAReusedSlotAlsoWaitsForNextFrame) {
  Transform& first = Create("First").GetTransform();
  Transform& later = Create("Later").GetTransform();
  System().Move(first, Vec3(1, 0, 0), 0.5f).OnComplete([&] {
    System().Scale(later, Vec3(3.0f), 0.5f);
  });
  System().Move(later, Vec3(1, 0, 0), 1.0f).Cancel();  // frees the slot after the first
  Step(30);
  // Had the new tween been advanced in the frame it started, the scale would already be 1 + 2 /
  // 30, about 1.07.
  EXPECT_EQ(later.LocalScale(), Vec3(1.0f));
  Step(30);
  EXPECT_EQ(later.LocalScale(), Vec3(3.0f));
}

TEST_F(TweensTest, CancelStopsWhereItIsWithoutCallback) {
  Transform& target = Create("Cancelled").GetTransform();
  int completions = 0;
  TweenHandle tween = System().Move(target, Vec3(6, 0, 0), 1.0f).OnComplete([&] { ++completions; });
  Step(30);
  // Cancelling by id takes effect at once: the handle reads inactive before another frame runs.
  System().Cancel(tween.Id());
  EXPECT_FALSE(tween.IsActive());
  Step(60);
  EXPECT_EQ(completions, 0);
  // Stays where frame 30 left it, halfway to 6, and does not snap to the start or the goal.
  EXPECT_NEAR(target.Position().x, 3.0f, 1e-4f);

  // The dead id must not reach the tween that reuses its slot.
  TweenHandle next = System().Move(target, Vec3(0.0f), 0.5f);
  // An id has to tell apart successive tweens in one slot, so a stale one matches nothing and
  // cancelling it has no effect.
  System().Cancel(tween.Id());
  EXPECT_TRUE(next.IsActive());
}

TEST_F(TweensTest, CancelAllOnAnObjectLeavesOtherObjectsRunning) {
  SceneObject& a = Create("A");
  SceneObject& b = Create("B");
  Behaviour& onA = Add<Behaviour>(a);
  Vec2 sink(0.0f);
  System().Move(a.GetTransform(), Vec3(1.0f), 1.0f);
  System().Scale(a.GetTransform(), Vec3(2.0f), 1.0f);
  // Tied to the object through a component rather than its transform; CancelAll has to find it as
  // well.
  System().MoveVec2(
      onA, [] { return Vec2(0.0f); }, [&](Vec2 v) { sink = v; }, Vec2(1.0f), 1.0f);
  TweenHandle onB = System().Move(b.GetTransform(), Vec3(1.0f), 1.0f);
  System().CancelAll(a);
  // 4 - 3 = 1, counted before a frame has run, so cancelled tweens drop out of the count
  // immediately.
  EXPECT_EQ(System().ActiveCount(), 1u);
  EXPECT_TRUE(onB.IsActive());
  Step(60);
  // Cancelled before their first step, the tweens on this object left no trace on it.
  EXPECT_EQ(a.GetTransform().Position(), Vec3(0.0f));
  EXPECT_EQ(sink, Vec2(0.0f));
  EXPECT_EQ(b.GetTransform().Position(), Vec3(1.0f));
}

TEST_F(TweensTest, FacadeReachesTheRunsSystemAndRefusesWithoutOne) {
  Transform& target = Create("Panel").GetTransform();
  TweenHandle tween = Tween::Scale(target, Vec3(1.0f, 2.0f, 1.0f), 0.5f);
  EXPECT_TRUE(Tween::IsActive(tween.Id()));
  Step(30);
  EXPECT_EQ(target.LocalScale(), Vec3(1.0f, 2.0f, 1.0f));

  // Kept so the run's system can be put back; frames stepped later and the fixture's teardown both
  // look at the current one.
  Tweens* run = Tweens::Current();
  Tweens::SetCurrent(nullptr);
  // Without a system the call still returns a handle that accepts OnComplete. The callback fails
  // the test if it ever runs.
  TweenHandle none = Tween::Move(target, Vec3(9.0f), 0.5f).OnComplete([] { FAIL(); });
  Tweens::SetCurrent(run);
  // Id 0 stands for no tween at all.
  EXPECT_EQ(none.Id(), 0u);
  EXPECT_FALSE(none.IsActive());
  EXPECT_TRUE(Log().Contains("no tween system"));
  Step(60);
  EXPECT_EQ(target.Position(), Vec3(0.0f));
}

}  // namespace
}  // namespace sr::test
