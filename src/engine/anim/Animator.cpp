/*
 * Poses a rig's joints from named bool parameters. SetBool only stores a value; the next Advance
 * picks the wanted state, enters it if it changed, moves the state's clock on, then samples and
 * blends a pose that ApplyPose writes to the joints found by Rebind. The last pose is kept between
 * calls, because the next blend starts from it. The codecs at the end read the clip and rule lists
 * from JSON.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"

namespace sr {
namespace {

// Depth first below `parent`, the parent itself excluded.
Transform* FindDescendant(const Transform& parent, std::string_view name) {
  // A child's whole subtree is searched before its next sibling, so with duplicate names the first
  // in this order wins, even when another lies nearer the parent.
  for (Transform* child : parent.Children()) {
    if (child->GetObject().Name() == name) return child;
    if (Transform* found = FindDescendant(*child, name)) return found;
  }
  return nullptr;
}

}  // namespace

void Animator::Describe(TypeBuilder<Animator>& type) {
  type.Field("speed", &Animator::speed)
      .Field("clips", &Animator::clips)
      .Field("states", &Animator::states)
      .Field("defaultState", &Animator::defaultState)
      .Field("blendSeconds", &Animator::blendSeconds)
      .Field("parameters", &Animator::parameters);
}

// --- Parameters -------------------------------------------------------------------------------

bool Animator::IsDeclared(std::string_view name) const {
  for (const StateRule& rule : states) {
    if (rule.parameter == name) return true;
  }
  return std::find(parameters.begin(), parameters.end(), name) != parameters.end();
}

void Animator::OnEnterScene() {
  // The first SetBool of each parameter (the first jump, the win) then adds without growing.
  values.reserve(states.size() + parameters.size());
}

void Animator::SetBool(std::string_view name, bool value) {
  // A name is stored the first time it is set, so an undeclared one warns only once: later calls
  // find it here and return.
  for (Parameter& parameter : values) {
    if (parameter.name == name) {
      parameter.value = value;
      return;
    }
  }
  if (!IsDeclared(name)) {
    Log::Warning("Animator on '", GetObject().Name(), "': parameter '", name,
                 "' is not declared; no state uses it");
  }
  values.push_back(Parameter{std::string(name), value});
}

bool Animator::GetBool(std::string_view name) const {
  for (const Parameter& parameter : values) {
    if (parameter.name == name) return parameter.value;
  }
  return false;
}

float Animator::ClipLengthOf(std::string_view state) const {
  for (const ClipLength& clip : clips) {
    if (clip.name == state) return clip.seconds;
  }
  return 1.0f;
}

float Animator::NormalizedTime() const {
  const double t = stateTime / static_cast<double>(currentLength);
  const bool loops = currentMotion != nullptr && currentMotion->loops;
  return static_cast<float>(loops ? t : std::min(t, 1.0));
}

// --- Sampling ---------------------------------------------------------------------------------

void Animator::Rebind() {
  bound = true;
  for (size_t i = 0; i < kRigJointCount; ++i) {
    Transform* found = FindDescendant(GetTransform(), RigJointName(static_cast<RigJoint>(i)));
    // A joint that is not found is stored as null and skipped by ApplyPose. The rest values are
    // read as the joint stands now, so rebinding in mid-animation takes the animated placement as
    // rest.
    joints[i].transform = found;
    if (found != nullptr) {
      joints[i].restRotation = found->LocalRotation();
      joints[i].restPosition = found->LocalPosition();
    }
  }
}

const std::string& Animator::SelectState() const {
  // With a rule for "win" before one for "jump" and both parameters true, "win" plays. The result
  // refers into states or defaultState and holds only while those stay unchanged.
  for (const StateRule& rule : states) {
    if (GetBool(rule.parameter)) return rule.state;
  }
  return defaultState;
}

void Animator::EnterState(const std::string& state) {
  const bool first = !hasState;
  hasState = true;
  currentState = state;
  currentMotion = FindPose(state);
  if (currentMotion == nullptr) {
    Log::Warning("Animator on '", GetObject().Name(), "': no motion named '", state,
                 "'; the rig rests");
  }
  // Code can fill clips without passing the codec's check, so a length of 0 or less becomes 1
  // here: the state time is divided by it.
  currentLength = ClipLengthOf(state) > 0.0f ? ClipLengthOf(state) : 1.0f;
  stateTime = 0.0;
  // The last applied pose may itself be halfway through a blend; starting from it keeps an
  // interrupted blend from jumping. The first state has nothing to blend from and starts at full
  // weight.
  blendFrom = pose;
  blendWeight = first || blendSeconds <= 0.0f ? 1.0f : 0.0f;
}

RigPose Animator::SampleCurrent() const {
  if (currentMotion == nullptr) return RigPose{};
  const double t = stateTime / static_cast<double>(currentLength);
  // At 2.25 clip lengths a looping motion is sampled at 0.25, while the others stay at 1, their
  // last pose.
  const double local = currentMotion->loops ? t - std::floor(t) : std::min(t, 1.0);
  return currentMotion->sample(static_cast<float>(local));
}

void Animator::Advance(float deltaTime) {
  if (!bound) Rebind();
  const std::string& wanted = SelectState();
  if (!hasState || wanted != currentState) EnterState(wanted);
  // Negative time or speed counts as 0, so the clock never runs backwards. A frame of 0.02 s at
  // speed 2 gives a step of 0.04 s.
  const double step =
      std::max(0.0, static_cast<double>(deltaTime)) * std::max(0.0, static_cast<double>(speed));
  stateTime += step;
  // EnterState sets a weight below 1 only when blendSeconds is above 0. With 0.15 s to blend, 0.06
  // s into the state gives a weight of 0.4.
  if (blendWeight < 1.0f) {
    // The blend started when the state was entered, so its progress is the state's own time.
    blendWeight = static_cast<float>(std::min(1.0, stateTime / static_cast<double>(blendSeconds)));
  }
  pose = blendWeight < 1.0f ? RigPose::Blend(blendFrom, SampleCurrent(), blendWeight)
                            : SampleCurrent();
  ApplyPose();
}

void Animator::ApplyPose() {
  for (size_t i = 0; i < kRigJointCount; ++i) {
    Transform* joint = joints[i].transform.Get();
    if (joint == nullptr) continue;
    // The rotation is built from the stored rest rotation, not from the current one, so offsets do
    // not add up from frame to frame.
    joint->SetLocalRotation(joints[i].restRotation * EulerDegrees(pose.degrees[i]));
    if (static_cast<RigJoint>(i) == RigJoint::Hips) {
      joint->SetLocalPosition(joints[i].restPosition + Vec3(0.0f, pose.hipsLift, 0.0f));
    }
  }
}

void Animator::OnLateFrame() {
  Advance(Time::deltaTime);
}

// --- Data -------------------------------------------------------------------------------------

namespace {

// Reads a JSON object of string and number keys, reporting missing and unknown keys.
bool ReadEntryObject(const Json& j, ReadContext& ctx, const std::string& path,
                     std::initializer_list<std::string_view> keys) {
  if (!j.is_object()) {
    ctx.Error(path, "expected an object, found " + DescribeJsonType(j));
    return false;
  }
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (std::find(keys.begin(), keys.end(), it.key()) == keys.end()) {
      ctx.Error(JsonPathJoin(path, it.key()), "unknown key");
      ok = false;
    }
  }
  for (std::string_view key : keys) {
    if (!j.contains(std::string(key))) {
      ctx.Error(path, "missing \"" + std::string(key) + "\"");
      ok = false;
    }
  }
  return ok;
}

}  // namespace

void FieldCodec<ClipLength>::Read(const Json& j, ClipLength& out, ReadContext& ctx,
                                  const std::string& path) {
  if (!ReadEntryObject(j, ctx, path, {"name", "seconds"})) return;
  ClipLength value;
  // The string read returns no result, so its failure shows only as a higher error count. The
  // entry is built in a local and moved to out at the end, which leaves out untouched on an error.
  const size_t before = ctx.ErrorCount();
  FieldCodec<std::string>::Read(j["name"], value.name, ctx, JsonPathJoin(path, "name"));
  if (!ReadFloat(j["seconds"], value.seconds, ctx, JsonPathJoin(path, "seconds"))) return;
  // The animator divides by this length, so 0 is refused as well as negative values.
  if (value.seconds <= 0.0f) {
    return ctx.Error(JsonPathJoin(path, "seconds"), "a clip length must be greater than 0");
  }
  if (ctx.ErrorCount() == before) out = std::move(value);
}

void FieldCodec<StateRule>::Read(const Json& j, StateRule& out, ReadContext& ctx,
                                 const std::string& path) {
  if (!ReadEntryObject(j, ctx, path, {"state", "parameter"})) return;
  StateRule value;
  const size_t before = ctx.ErrorCount();
  FieldCodec<std::string>::Read(j["state"], value.state, ctx, JsonPathJoin(path, "state"));
  FieldCodec<std::string>::Read(j["parameter"], value.parameter, ctx,
                                JsonPathJoin(path, "parameter"));
  if (ctx.ErrorCount() == before) out = std::move(value);
}

void RegisterAnimTypes() {
  TypeRegistry::Global().Register<Animator>("Animator");
}

}  // namespace sr
