#pragma once

#include <functional>

#include "support/HookSpy.h"

namespace sr::test {

/// A HookSpy that also runs a test's own action in some hooks, after recording the call, so a
/// test can change the scene from inside the frame (destroy, create, deactivate, start routines).
class ScriptedSpy : public HookSpy {
 public:
  std::function<void(ScriptedSpy&)> onCreate;     ///< run in OnCreate; empty = nothing
  std::function<void(ScriptedSpy&)> onDisable;    ///< run in OnDisable
  std::function<void(ScriptedSpy&)> onStart;      ///< run in OnStart
  std::function<void(ScriptedSpy&)> onFrame;      ///< run in OnFrame
  std::function<void(ScriptedSpy&)> onLateFrame;  ///< run in OnLateFrame

  void OnCreate() override {
    HookSpy::OnCreate();
    Run(onCreate);
  }
  void OnDisable() override {
    HookSpy::OnDisable();
    Run(onDisable);
  }
  void OnStart() override {
    HookSpy::OnStart();
    Run(onStart);
  }
  void OnFrame() override {
    HookSpy::OnFrame();
    Run(onFrame);
  }
  void OnLateFrame() override {
    HookSpy::OnLateFrame();
    Run(onLateFrame);
  }

 private:
  // A copy, so an action that destroys this behaviour does not destroy the function it runs in.
  void Run(const std::function<void(ScriptedSpy&)>& action) {
    if (!action) return;
    const std::function<void(ScriptedSpy&)> copy = action;
    copy(*this);
  }
};

}  // namespace sr::test
