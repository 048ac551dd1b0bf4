#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/RigPose.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldCodec.h"
#include "engine/data/FieldCodecFwd.h"

namespace sr {

/// The length of one state's clip, as data gives it: {"name": "jump", "seconds": 1.0}.
struct ClipLength {
  std::string name;      ///< state name
  float seconds = 1.0f;  ///< clip length, s of game time at speed 1; > 0
};

/// One state-selection rule: the state plays while its bool parameter is true. Rules are tried in
/// order; the first whose parameter is true wins: {"state": "win", "parameter": "Win"}.
struct StateRule {
  std::string state;      ///< state name, e.g. "win" (a built-in pose name, see FindPose)
  std::string parameter;  ///< bool parameter that selects it, e.g. "Win"
};

/// An animation controller for rigs built of primitives. Named bool parameters pick the state by
/// the rules in `states` (first true wins, else `defaultState`); each state poses the rig's named
/// child joints (Hips, Spine, Head, ArmL, ArmR, LegL, LegR, Rotor — any may be missing) by a
/// built-in procedural motion over its clip length, blending from the previous pose over
/// `blendSeconds`. Time runs at game time × `speed`, sampled in OnLateFrame, after the frame's
/// logic has set the parameters.
class Animator final : public Behaviour {
 public:
  float speed = 1.0f;                   ///< playback rate; <= 0 holds the pose, 2 is twice as fast
  std::vector<ClipLength> clips;        ///< clip length per state; unlisted states last 1 s
  std::vector<StateRule> states;        ///< state-selection rules in priority order
  std::string defaultState = "idle";    ///< the state when no rule's parameter is true
  float blendSeconds = 0.15f;           ///< cross-fade between states, s of animation time
  std::vector<std::string> parameters;  ///< extra bool parameters no rule names (all start false)

  static void Describe(TypeBuilder<Animator>& type);

  /// Sets a bool parameter; the state follows at the next sample. An undeclared name (in no rule
  /// and not in `parameters`) is kept too, with one warning.
  void SetBool(std::string_view name, bool value);
  /// A bool parameter's value; false when it was never set.
  bool GetBool(std::string_view name) const;

  /// The clip length of `state` in seconds (1 when `clips` does not list it).
  float ClipLengthOf(std::string_view state) const;
  /// The state playing now ("" before the first sample).
  const std::string& CurrentState() const { return currentState; }
  /// Time in the current state in clip lengths: grows past 1 in looping states, holds at 1 in
  /// the others.
  float NormalizedTime() const;
  /// Weight of the current state against the pose it is blending from, 0..1 (1: not blending).
  float BlendWeight() const { return blendWeight; }
  /// The pose last applied to the rig.
  const RigPose& CurrentPose() const { return pose; }

  /// Finds the rig's joints again (after the rig's children changed) and takes their current
  /// placement as the rest pose.
  void Rebind();
  /// Advances the animation by `deltaTime` seconds of game time and poses the rig; OnLateFrame
  /// does this with the frame's game time.
  void Advance(float deltaTime);

  void OnLateFrame() override;
  /// Takes room for a value of every declared parameter.
  void OnEnterScene() override;

 private:
  struct Joint {
    Ref<Transform> transform;
    Quat restRotation = glm::identity<Quat>();
    Vec3 restPosition{0.0f};
  };
  struct Parameter {
    std::string name;
    bool value = false;
  };

  const std::string& SelectState() const;
  void EnterState(const std::string& state);
  RigPose SampleCurrent() const;
  void ApplyPose();
  bool IsDeclared(std::string_view name) const;

  std::array<Joint, kRigJointCount> joints;
  std::vector<Parameter> values;
  std::string currentState;
  const PoseLibraryEntry* currentMotion = nullptr;
  double stateTime = 0.0;      // s of animation time in the current state
  float currentLength = 1.0f;  // s
  RigPose pose;                // last applied
  RigPose blendFrom;           // the pose when the current state was entered
  float blendWeight = 1.0f;
  bool hasState = false;  // a state was entered (the first one does not blend)
  bool bound = false;
};

/// Registers the animation component types with the global TypeRegistry.
void RegisterAnimTypes();

template <>
struct FieldCodec<ClipLength> : PlainCopy<ClipLength> {
  /// {"name": string, "seconds": number > 0}.
  static void Read(const Json& j, ClipLength& out, ReadContext& ctx, const std::string& path);
};

template <>
struct FieldCodec<StateRule> : PlainCopy<StateRule> {
  /// {"state": string, "parameter": string}.
  static void Read(const Json& j, StateRule& out, ReadContext& ctx, const std::string& path);
};

}  // namespace sr
