#pragma once

// The developer overlay: Escape (the phone's Back key) shows and hides a red panel of
// immediate-mode GUI buttons that reload the scene, unlock every level, set the gold to 5000 and
// switch the post-processing profile, over a frame-rate readout. The chosen profile is stored and
// applied at every start, so it shapes the normal game too. Needs the scene's post-processing
// volume and the four profiles.

#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/render/PostProcessVolume.h"

namespace spellrun {

/// The developer overlay and the five frame-pacing operations.
class GUIController final : public sr::Behaviour {
 public:
  static constexpr std::string_view VOLUME_PROFILE_PREF_KEY = "VolumeProfile";

  sr::Ref<sr::PostProcessVolume> volume;       ///< the volume whose profile is switched
  sr::PostProcessProfileRef profile42;         ///< profile number 0
  sr::PostProcessProfileRef profile48;         ///< profile number 1
  sr::PostProcessProfileRef profile49;         ///< profile number 2
  sr::PostProcessProfileRef profileRemaining;  ///< profile number 3 and any other stored number

  /// Scene-set fields and the frame-pacing operations.
  static void Describe(sr::TypeBuilder<GUIController>& type);

  /// Vertical sync on every refresh, the platform's frame rate.
  void SetVsync1();
  /// Vertical sync on every second refresh, the platform's frame rate.
  void SetVsync2();
  /// No vertical sync, the platform's frame rate.
  void SetVsync0_Default();
  /// No vertical sync, 60 frames per second.
  void SetVsync0_60FPS();
  /// No vertical sync, 120 frames per second.
  void SetVsync0_120FPS();

  /// The overlay is drawn.
  bool IsShown() const { return showGUI; }

  void OnStart() override;
  void OnFrame() override;
  void OnGui() override;

 private:
  void ApplyProfile(int number);
  void StoreProfile(int number);

  bool showGUI = false;
};

/// The readout's number: 1 / `gameDelta` cut towards zero; a step of 0 (or a quotient no int
/// holds) gives the lowest int, -2147483648.
int FramerateReadout(float gameDelta);

}  // namespace spellrun
