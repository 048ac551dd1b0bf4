#pragma once

// Makes a character's eyes blink by driving blend shape 0 (the eyelids: 0 open, 100 closed) of a
// skinned mesh. Every `frequency` seconds of game time a blink starts; while it runs, each frame
// writes 100 + 100 sin(time × speed), held within 0..100, and it ends by itself on the first
// frame that writes 1 or less. All of it counts game time, so slow motion slows the blink.
// Needs: a SkinnedMeshRenderer on its object, or below it (a face the wardrobe rebuilt keeps its
// renderer on a child of the face's root, which is where this behaviour stays).

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldCodecFwd.h"

namespace sr {
class SkinnedMeshRenderer;
}

namespace spellrun {

class BlinkController final : public sr::Behaviour {
 public:
  /// Fields "speed", "frequency", "multiBlinking", "randomValues".
  static void Describe(sr::TypeBuilder<BlinkController>& type);

  void OnStart() override;
  void OnFrame() override;

  /// The weight written last (tests and the inspector read it).
  float BlinkProgress() const { return blinkProgress; }
  /// The blink wave's angular speed and the wait between blinks in force now.
  float Speed() const { return speed; }
  float Frequency() const { return frequency; }

 private:
  sr::Routine Blink();

  float speed = 10.0f;         ///< the blink wave's angular speed, rad per s of game time
  float frequency = 2.0f;      ///< s of game time before each blink
  bool multiBlinking = false;  ///< the blink stays on for 2 s: several closes in a row
  bool randomValues = false;   ///< at start, draw frequency in [1.5, 2] and speed in [10, 13]
  sr::Ref<sr::SkinnedMeshRenderer> mesh;  ///< whose blend shape 0 is driven
  float blinkProgress = 0.0f;             ///< the weight written last; blinking while above 1
  bool blink = false;                     ///< triggered and not yet released
};

}  // namespace spellrun
