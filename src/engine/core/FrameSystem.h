#pragma once

namespace sr {

class SceneObject;

/// The stages of a frame, in the order Scene::Tick runs them. This list is the frame order: the
/// scene walks it from top to bottom, and nothing else restates it.
enum class FrameStage : int {
  Input,       ///< platform events become this frame's input; pause, focus and quit go out
  Starts,      ///< pending OnStart calls, in creation order
  Physics,     ///< per fixed step of game time: OnPhysicsStep, the simulation, contact events
  UiEvents,    ///< pointer-down, drag and pointer-up reach UI elements
  FrameTicks,  ///< OnFrame on every behaviour, in creation order
  Routines,    ///< timed routines whose wait is over resume
  Tweens,      ///< tweens advance by the frame's game time
  LateTicks,   ///< OnLateFrame
  Render,      ///< the 3D scene and the UI are drawn
  Gui,         ///< the immediate-mode GUI pass (OnGui), in every run, with or without a window
  EndOfFrame,  ///< deferred destruction, then a pending scene load
};
inline constexpr int kFrameStageCount = static_cast<int>(FrameStage::EndOfFrame) + 1;

/// An engine subsystem that takes part in the frame at fixed points of Scene::Tick (physics,
/// input, UI events, tweens, rendering, the GUI). Each overrides the stages it works in.
class FrameSystem {
 public:
  virtual ~FrameSystem() = default;
  /// FrameStage::Input: platform events become this frame's input state.
  virtual void PollInput() {}
  /// FrameStage::Physics, once per fixed step after OnPhysicsStep: simulate, report contacts.
  virtual void SimulatePhysics(float step) { (void)step; }
  /// FrameStage::UiEvents: deliver pointer-down, drag and pointer-up to UI elements.
  virtual void DeliverUiEvents() {}
  /// FrameStage::Tweens: advance tweens by the frame's game time.
  virtual void AdvanceTweens(float deltaTime) { (void)deltaTime; }
  /// FrameStage::Render: draw the 3D scene and the UI.
  virtual void Render() {}
  /// FrameStage::Gui, before the behaviours' OnGui: a platform GUI installs its backend here.
  virtual void BeginGuiPass() {}
  /// FrameStage::Gui, after every OnGui (systems in reverse order): draw what the pass made.
  virtual void EndGuiPass() {}
  /// Outside the frame's stages: the tree under `root` was attached to the scene (a scene
  /// loaded, a template copied in), after its behaviours were created and enabled.
  virtual void ObjectsEntered(SceneObject& root) { (void)root; }
  /// After a scene load has put every object of the new scene in (LoadSceneNow, or a load at
  /// the end of a frame), before its first frame: a system makes ready for what the scene holds.
  virtual void SceneLoaded() {}
};

}  // namespace sr
