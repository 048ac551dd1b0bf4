#pragma once

namespace sr {

/// An engine subsystem that takes part in the frame at fixed points of Scene::Tick (physics,
/// input, UI events, tweens, rendering). Each overrides the stages it works in.
class FrameSystem {
 public:
  virtual ~FrameSystem() = default;
  /// Stage 1: platform events become this frame's input state.
  virtual void PollInput() {}
  /// Stage 3, once per fixed step after OnPhysicsStep: simulate and report contacts.
  virtual void SimulatePhysics(float step) { (void)step; }
  /// Stage 4: deliver pointer-down, drag and pointer-up to UI elements.
  virtual void DeliverUiEvents() {}
  /// Stage 7: advance tweens by the frame's game time.
  virtual void AdvanceTweens(float deltaTime) { (void)deltaTime; }
  /// Stage 9: draw the 3D scene, the UI and the immediate-mode GUI passes.
  virtual void Render() {}
};

}  // namespace sr
