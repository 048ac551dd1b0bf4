/*
 * Checks when coroutine routines start, resume and end. Runner supplies the routines and counts
 * their steps; the tests start them through StartRoutine, move time on with Step and compare the
 * step counts, the frame of the last resumption and the number of routines the scene still holds.
 * A Sentinel inside a routine shows that its frame was torn down, whether it finished or was
 * stopped.
 */
#include "engine/core/Routine.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Time.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

// Sets a flag when destroyed: a routine local that shows the routine's frame was torn down.
struct Sentinel {
  bool* destroyed;
  ~Sentinel() { *destroyed = true; }
};

// Runs the routines under test and records how far each got.
class Runner final : public Behaviour {
 public:
  int steps = 0;  ///< steps taken past each co_await
  bool localDestroyed = false;
  int64_t resumedAtFrame = -1;  ///< Time::frameCount at the last resumption

  Routine Wait(float seconds) {
    // Declared before the first co_await so that it lives in the suspended frame. It fires on
    // normal completion as well as on a stop, so steps is what tells the two apart.
    Sentinel guard{&localDestroyed};
    ++steps;
    co_await WaitSeconds{seconds};
    resumedAtFrame = Time::frameCount;
    ++steps;
  }
  // Takes count + 1 steps in all: Frames(3) makes steps 1 inside StartRoutine, then 2, 3 and 4 in
  // the next three frames.
  Routine Frames(int count) {
    Sentinel guard{&localDestroyed};
    for (int i = 0; i < count; ++i) {
      ++steps;
      co_await NextFrame{};
      resumedAtFrame = Time::frameCount;
    }
    ++steps;
  }
  Routine StartsAnother() {
    ++steps;
    StartRoutine(Frames(1));
    co_await NextFrame{};
    ++steps;
  }
  Routine DeactivatesItself() {
    Sentinel guard{&localDestroyed};
    co_await NextFrame{};
    GetObject().SetActive(false);
    ++steps;  // the rest of this step still runs; the frame goes once it suspends
    co_await NextFrame{};
    ++steps;
  }
};

class RoutineTest : public EngineTest {
 protected:
  Runner& runner = Add<Runner>(Create("runner"));
};

TEST_F(RoutineTest, FirstStepRunsInsideStartRoutine) {
  const RoutineId id = runner.StartRoutine(runner.Frames(1));
  EXPECT_NE(id, 0u);
  EXPECT_EQ(runner.steps, 1);
  EXPECT_EQ(GetScene().Routines().Count(), 1u);
}

TEST_F(RoutineTest, WaitSecondsIsFrameExactInGameTime) {
  struct Case {
    float scale;
    int frames;  // frames of 1/60 s until 0.5 game seconds have passed
  };
  // Each frame adds scale/60 game seconds: at 0.25 that is 1/240 s, so 0.5 s takes 120 frames; at
  // 2.0 it is 1/30 s, so 15.
  for (const Case& c : {Case{1.0f, 30}, Case{0.25f, 120}, Case{2.0f, 15}}) {
    StartRun();
    Runner& r = Add<Runner>(Create("r"));
    Time::timeScale = c.scale;
    Step(3);
    r.StartRoutine(r.Wait(0.5f));
    const int64_t start = Time::frameCount;
    // Stopping one frame short and then taking a single step pins the resumption to one exact
    // frame.
    Step(c.frames - 1);
    EXPECT_EQ(r.steps, 1) << "scale " << c.scale << ": resumed early";
    Step();
    EXPECT_EQ(r.steps, 2) << "scale " << c.scale << ": not resumed on time";
    EXPECT_EQ(r.resumedAtFrame, start + c.frames);
    EXPECT_TRUE(r.localDestroyed);
    EXPECT_EQ(GetScene().Routines().Count(), 0u);
  }
}

TEST_F(RoutineTest, WaitSecondsNeverEndsWhileTimeIsStopped) {
  Time::timeScale = 0.0f;
  runner.StartRoutine(runner.Wait(0.5f));
  Step(1000);
  EXPECT_EQ(runner.steps, 1);
  Time::timeScale = 1.0f;
  // The 1000 stopped frames added nothing to the wait, so the full 30 frames of 1/60 s are still
  // needed.
  Step(30);
  EXPECT_EQ(runner.steps, 2);
}

TEST_F(RoutineTest, NextFrameResumesInEachFollowingFrame) {
  Step();
  runner.StartRoutine(runner.Frames(3));
  const int64_t start = Time::frameCount;
  for (int frame = 1; frame <= 3; ++frame) {
    Step();
    EXPECT_EQ(runner.resumedAtFrame, start + frame);
  }
  EXPECT_EQ(runner.steps, 4);
}

TEST_F(RoutineTest, DeactivatingOrDestroyingTheObjectDestroysTheRoutine) {
  enum class End { Deactivate, Destroy, DestroyImmediate, StopOne, StopAll };
  for (End end :
       {End::Deactivate, End::Destroy, End::DestroyImmediate, End::StopOne, End::StopAll}) {
    StartRun();
    SceneObject& o = Create("o");
    Runner& r = Add<Runner>(o);
    const Ref<Runner> ref(r);
    // The wait lasts about 6 frames, so it is still suspended after one Step, and the 60 frames
    // further down would be ample to resume it had it survived.
    const RoutineId id = r.StartRoutine(r.Wait(0.1f));
    Step();
    switch (end) {
      case End::Deactivate:
        o.SetActive(false);
        break;
      case End::Destroy:
        GetScene().Destroy(o);
        // Destroy is deferred, so the routine goes only when this frame ends.
        Step();
        break;
      case End::DestroyImmediate:
        GetScene().DestroyImmediate(o);
        break;
      case End::StopOne:
        r.StopRoutine(id);
        break;
      case End::StopAll:
        r.StopAllRoutines();
        break;
    }
    EXPECT_EQ(GetScene().Routines().Count(), 0u) << static_cast<int>(end);
    // After either kind of destroy r and o refer to freed objects, so they are touched only in the
    // other cases; ref can be asked in all of them.
    if (end != End::Destroy && end != End::DestroyImmediate) {
      EXPECT_TRUE(r.localDestroyed);
      o.SetActive(true);
      Step(60);
      EXPECT_EQ(r.steps, 1) << "resumed after being ended: " << static_cast<int>(end);
    }
    EXPECT_EQ(ref == nullptr, end == End::Destroy || end == End::DestroyImmediate);
  }
}

TEST_F(RoutineTest, StopRoutineEndsOnlyThatOne) {
  Runner& other = Add<Runner>(Create("other"));
  const RoutineId a = runner.StartRoutine(runner.Frames(5));
  other.StartRoutine(other.Frames(5));
  runner.StopRoutine(a);
  runner.StopRoutine(a);       // already ended: ignored
  runner.StopRoutine(999999);  // unknown: ignored
  Step(2);
  EXPECT_EQ(runner.steps, 1);
  // One step at the start and one in each of the two frames; runner stays at its first step.
  EXPECT_EQ(other.steps, 3);
}

TEST_F(RoutineTest, RoutineStartingAnotherRunsItsFirstStepAtOnce) {
  runner.StartRoutine(runner.StartsAnother());
  EXPECT_EQ(runner.steps, 2);  // its own first step and the inner one's
  EXPECT_EQ(GetScene().Routines().Count(), 2u);
  Step();
  // Both routines take their second and last step in this frame: 2 + 2 = 4.
  EXPECT_EQ(runner.steps, 4);
  EXPECT_EQ(GetScene().Routines().Count(), 0u);
}

TEST_F(RoutineTest, RoutineDeactivatingItsOwnObjectEndsAfterThatStep) {
  runner.StartRoutine(runner.DeactivatesItself());
  Step();
  // The one step is the increment after SetActive(false); the one after the second co_await is
  // never reached.
  EXPECT_EQ(runner.steps, 1);
  EXPECT_TRUE(runner.localDestroyed);
  EXPECT_EQ(GetScene().Routines().Count(), 0u);
  runner.GetObject().SetActive(true);
  Step(5);
  EXPECT_EQ(runner.steps, 1);
}

TEST_F(RoutineTest, StartRoutineOnAnInactiveObjectRunsNothing) {
  runner.GetObject().SetActive(false);
  EXPECT_EQ(runner.StartRoutine(runner.Frames(1)), 0u);
  EXPECT_EQ(runner.steps, 0);
  // The body never began, so no Sentinel was built and there was none to destroy.
  EXPECT_TRUE(runner.localDestroyed == false);
  EXPECT_EQ(GetScene().Routines().Count(), 0u);
  EXPECT_TRUE(Log().Contains("runner"));
}

TEST_F(RoutineTest, ManyRoutinesEndingEveryFewFramesAllRunToTheirEnd) {
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 20; ++i)
      runner.StartRoutine(runner.Frames(2));
    // Frames(2) needs two frames after its start, so three leave one to spare before the next
    // round. Each routine adds 3 steps, 3000 in total.
    Step(3);
  }
  EXPECT_EQ(runner.steps, 50 * 20 * 3);
  EXPECT_EQ(GetScene().Routines().Count(), 0u);
}

}  // namespace
}  // namespace sr::test
