// One frame with something in every stage, checked against the whole frame order at once.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "engine/anim/Tweens.h"
#include "engine/core/FrameSystem.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "support/EngineTest.h"
#include "support/HookSpy.h"
#include "support/ScriptedSpy.h"

namespace sr::test {
namespace {

using ::testing::ElementsAre;

void Record(const std::string& call) {
  HookSpy::calls->push_back(call);
}

// Records each stage the scene hands to its systems.
class SystemSpy final : public FrameSystem {
 public:
  void PollInput() override { Record("system.PollInput"); }
  void SimulatePhysics(float) override { Record("system.SimulatePhysics"); }
  void DeliverUiEvents() override { Record("system.DeliverUiEvents"); }
  void AdvanceTweens(float) override { Record("system.AdvanceTweens"); }
  void Render() override { Record("system.Render"); }
  void BeginGuiPass() override { Record("system.BeginGuiPass"); }
  void EndGuiPass() override { Record("system.EndGuiPass"); }
};

// Only tells when it is really destroyed.
class DestroyProbe final : public Behaviour {
 public:
  void OnDestroy() override { Record("victim.OnDestroy"); }
};

// The spies, with the GUI pass recorded too.
template <class Spy>
class GuiSpy final : public Spy {
 public:
  void OnGui() override { Record(this->GetObject().Name() + ".OnGui"); }
};

Routine ResumeNextFrame() {
  co_await NextFrame{};
  Record("routine");
}

class FrameOrderTest : public EngineTest {
 protected:
  ~FrameOrderTest() override { GetScene().RemoveSystem(system); }
  SystemSpy system;
};

TEST_F(FrameOrderTest, EveryStageRunsOnceInTheDeclaredOrder) {
  GetScene().AddSystem(system);
  ScriptedSpy& spy = Add<GuiSpy<ScriptedSpy>>(Create("a"));
  SceneObject& victim = Create("victim");
  Add<DestroyProbe>(victim);
  spy.onStart = [](ScriptedSpy& self) {
    self.StartRoutine(ResumeNextFrame());
    Tweens::Current()->Move(self.GetObject().GetTransform(), Vec3(1.0f), 0.03f).OnComplete([] {
      Record("tween");
    });
  };
  Step();  // a starts: its routine waits for the next frame, its tween needs more time
  spy.onFrame = [this, &victim](ScriptedSpy&) { GetScene().Destroy(victim); };
  Add<GuiSpy<HookSpy>>(Create("b"));  // b starts in the frame under test
  GetScene().NotifyAppPause(true);
  HookSpy::calls->clear();

  GetScene().Tick(0.04);  // with the first frame's 1/60 s: two fixed steps of 0.02 s

  EXPECT_THAT(*HookSpy::calls,
              ElementsAre(
                  // Input: the systems read events, then lifecycle notifications go out.
                  "system.PollInput", "a.OnAppPause(true)", "b.OnAppPause(true)",
                  // Starts.
                  "b.OnStart",
                  // Physics, per fixed step.
                  "a.OnPhysicsStep", "b.OnPhysicsStep", "system.SimulatePhysics", "a.OnPhysicsStep",
                  "b.OnPhysicsStep", "system.SimulatePhysics",
                  // UI events, frame ticks, routines, tweens, late ticks.
                  "system.DeliverUiEvents", "a.OnFrame", "b.OnFrame", "routine", "tween",
                  "system.AdvanceTweens", "a.OnLateFrame", "b.OnLateFrame",
                  // Rendering, then the GUI pass around the behaviours' OnGui.
                  "system.Render", "system.BeginGuiPass", "a.OnGui", "b.OnGui", "system.EndGuiPass",
                  // End of frame: deferred destruction.
                  "victim.OnDestroy"));
}

}  // namespace
}  // namespace sr::test
