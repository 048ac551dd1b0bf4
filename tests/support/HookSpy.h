#pragma once

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/RunStatic.h"
#include "engine/core/SceneObject.h"

namespace sr::test {

/// Overrides every hook but the GUI pass's (which runs every frame and would crowd every log)
/// and records "<object name>.<hook>" in one log shared by all spies of the app run, so tests can
/// assert the order of calls across objects.
class HookSpy : public Behaviour {
 public:
  static inline RunStatic<std::vector<std::string>> calls;

  void OnCreate() override { Record("OnCreate"); }
  void OnEnable() override { Record("OnEnable"); }
  void OnDisable() override { Record("OnDisable"); }
  void OnStart() override { Record("OnStart"); }
  void OnPhysicsStep() override { Record("OnPhysicsStep"); }
  void OnFrame() override { Record("OnFrame"); }
  void OnLateFrame() override { Record("OnLateFrame"); }
  void OnAppPause(bool paused) override {
    Record(paused ? "OnAppPause(true)" : "OnAppPause(false)");
  }
  void OnAppFocus(bool focused) override {
    Record(focused ? "OnAppFocus(true)" : "OnAppFocus(false)");
  }
  void OnAppQuit() override { Record("OnAppQuit"); }
  void OnDestroy() override { Record("OnDestroy"); }

 private:
  void Record(const char* hook) { calls->push_back(GetObject().Name() + "." + hook); }
};

}  // namespace sr::test
