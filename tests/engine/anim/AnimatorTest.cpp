/*
 * Checks how an Animator picks a state from bool parameters, plays that state's clip on a rig of
 * named joints and blends from one state to the next. A test sets parameters, runs frames and then
 * reads the state, the normalised time or the joint rotations; the choice is made during a frame,
 * so a changed parameter shows after the next Step. Frames are a sixtieth of a second, which is
 * where the frame counts come from. The data tests load the same fields from scene JSON and check
 * that broken entries refuse the whole load.
 */
#include "engine/anim/Animator.h"

#include <map>
#include <string>
#include <vector>

#include "support/EngineTest.h"

namespace sr::test {
namespace {

// A character rig of primitives: Hips above two legs, Spine above the arms and the head.
class AnimatorTest : public EngineTest {
 protected:
  // Runs for the data tests too, which derive from this class and name the Animator by its type
  // string in JSON.
  AnimatorTest() { RegisterAnimTypes(); }

  Animator& MakeCharacter(const std::string& name = "Hero") {
    SceneObject& rig = Create(name);
    Transform& hips = Create("Hips", &rig.GetTransform()).GetTransform();
    // A rest position other than zero, so a pose that overwrote it would be noticed.
    hips.SetLocalPosition(Vec3(0.0f, 1.0f, 0.0f));
    Transform& spine = Create("Spine", &hips).GetTransform();
    for (const char* joint : {"Head", "ArmL", "ArmR"})
      Create(joint, &spine);
    for (const char* joint : {"LegL", "LegR"})
      Create(joint, &hips);
    Animator& animator = Add<Animator>(rig);
    // The order is the priority: the first rule whose parameter is true wins, so "lose" beats
    // "win", and "run" applies when nothing above it does.
    animator.states = {{"lose", "Lose"},
                       {"win", "Win"},
                       {"jump", "Jump"},
                       {"jumpMirrored", "JumpMirrored"},
                       {"run", "Active"}};
    animator.defaultState = "idle";
    // Lengths in seconds by clip name. States without an entry here, such as "win" or "idle", fall
    // back to a length of 1 s.
    animator.clips = {{"jump", 1.0f}, {"run", 0.5f}};
    return animator;
  }

  // Find is given a path from the root, so the three depths are tried in turn: "Hips", then
  // "Hips/LegL", then "Hips/Spine/Head". The name must be a joint of this rig, because the last
  // result is dereferenced unchecked.
  static Transform& Joint(Animator& animator, const char* name) {
    Transform* found = animator.GetTransform().Find(name);
    if (found == nullptr) found = animator.GetTransform().Find(std::string("Hips/") + name);
    if (found == nullptr) found = animator.GetTransform().Find(std::string("Hips/Spine/") + name);
    return *found;
  }

  // The joint order is fixed, so two snapshots can be compared index by index.
  static std::vector<Quat> Rotations(Animator& animator) {
    std::vector<Quat> out;
    for (const char* name : {"Hips", "Spine", "Head", "ArmL", "ArmR", "LegL", "LegR"})
      out.push_back(Joint(animator, name).LocalRotation());
    return out;
  }

  // The largest turn of any joint from one frame to the next over `frames` frames.
  float LargestStep(Animator& animator, int frames) {
    float largest = 0.0f;
    // Taken before the first frame, so a jump made in that very frame is measured too.
    std::vector<Quat> previous = Rotations(animator);
    for (int i = 0; i < frames; ++i) {
      Step();
      const std::vector<Quat> now = Rotations(animator);
      for (size_t j = 0; j < now.size(); ++j)
        largest = std::max(largest, AngleDegrees(previous[j], now[j]));
      previous = now;
    }
    return largest;
  }
};

TEST_F(AnimatorTest, BoolParametersDefaultToFalseAndKeepWhatIsSet) {
  Animator& animator = MakeCharacter();
  EXPECT_FALSE(animator.GetBool("Active"));
  animator.SetBool("Active", true);
  animator.SetBool("Jump", true);
  animator.SetBool("Jump", false);
  EXPECT_TRUE(animator.GetBool("Active"));
  EXPECT_FALSE(animator.GetBool("Jump"));
  // Reading a name that was never set gives false and, as the next check shows, logs nothing.
  EXPECT_FALSE(animator.GetBool("Never"));
  EXPECT_EQ(Log().Count(LogLevel::Warning), 0u);
}

TEST_F(AnimatorTest, UndeclaredParameterIsKeptWithOneWarning) {
  Animator& animator = MakeCharacter();
  // With a list in place, setting a name outside it is reported. MakeCharacter leaves the list
  // empty, and then no name is.
  animator.parameters = {"Declared"};
  animator.SetBool("Declared", true);
  EXPECT_EQ(Log().Count(LogLevel::Warning), 0u);
  animator.SetBool("Typo", true);
  animator.SetBool("Typo", false);
  // The third set of the same name must not warn again, and its value must still be stored.
  animator.SetBool("Typo", true);
  EXPECT_TRUE(animator.GetBool("Typo"));
  EXPECT_EQ(Log().Count(LogLevel::Warning), 1u);
  EXPECT_TRUE(Log().Contains("Typo"));
}

TEST_F(AnimatorTest, FirstRuleWhoseParameterIsTrueChoosesTheState) {
  struct Case {
    std::vector<std::string> on;
    std::string state;
  };
  // The pairs show that the rule order decides and not the order of setting: "Win" is set before
  // "Lose", yet the state is "lose".
  const Case cases[] = {
      {{}, "idle"},
      {{"Active"}, "run"},
      {{"Active", "Jump"}, "jump"},
      {{"Active", "JumpMirrored"}, "jumpMirrored"},
      {{"Jump", "JumpMirrored"}, "jump"},
      {{"Active", "Jump", "Win"}, "win"},
      {{"Win", "Lose"}, "lose"},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const std::string& p : c.on)
      label += p + " ";
    SCOPED_TRACE(label);
    Animator& animator = MakeCharacter();
    for (const std::string& p : c.on)
      animator.SetBool(p, true);
    Step();
    EXPECT_EQ(animator.CurrentState(), c.state);
    // Removes this character at once, so the next case starts with a single rig named "Hero".
    GetScene().DestroyImmediate(animator.GetObject());
  }
}

TEST_F(AnimatorTest, StateFollowsParametersFrameByFrame) {
  Animator& animator = MakeCharacter();
  animator.SetBool("Active", true);
  Step();
  EXPECT_EQ(animator.CurrentState(), "run");
  animator.SetBool("Jump", true);
  Step();
  EXPECT_EQ(animator.CurrentState(), "jump");
  // Active is still true, so the rules fall through to "run" again; no earlier state needs to be
  // remembered.
  animator.SetBool("Jump", false);
  Step();
  EXPECT_EQ(animator.CurrentState(), "run");
  animator.SetBool("Active", false);
  Step();
  EXPECT_EQ(animator.CurrentState(), "idle");
}

TEST_F(AnimatorTest, SpeedZeroHoldsThePoseEvenAcrossAStateChange) {
  Animator& animator = MakeCharacter();
  animator.SetBool("Active", true);
  // Seven frames, about 0.12 s, leave the rig in the middle of a movement, so the held pose
  // differs from the rest pose.
  Step(7);
  animator.speed = 0.0f;
  Step();
  const std::vector<Quat> held = Rotations(animator);
  const Vec3 hips = Joint(animator, "Hips").LocalPosition();
  Step(30);
  EXPECT_EQ(Rotations(animator), held);
  animator.SetBool("Win", true);
  Step(30);
  // The choice of state goes on at speed 0, while the pose and the blend towards the new state
  // wait.
  EXPECT_EQ(animator.CurrentState(), "win");
  EXPECT_EQ(Rotations(animator), held);
  EXPECT_EQ(Joint(animator, "Hips").LocalPosition(), hips);
  animator.speed = 1.0f;
  Step(5);
  // With time running again the postponed change to "win" finally moves the joints.
  EXPECT_NE(Rotations(animator), held);
}

TEST_F(AnimatorTest, SpeedScalesHowFastTheClipPlays) {
  struct Case {
    float speed;
    float clipSeconds;
    int frames;  // to reach normalised time 1
  };
  // The frame count is 60 * clipSeconds / speed: 60 * 1 / 2 = 30 and 60 * 0.5 / 1 = 30.
  for (const Case& c : {Case{1.0f, 1.0f, 60}, Case{2.0f, 1.0f, 30}, Case{1.0f, 0.5f, 30}}) {
    SCOPED_TRACE(std::to_string(c.speed) + " x " + std::to_string(c.clipSeconds));
    Animator& animator = MakeCharacter();
    animator.clips = {{"jump", c.clipSeconds}};
    animator.speed = c.speed;
    animator.SetBool("Jump", true);
    // One frame short of the end, so the next Step pins down the exact frame in which the clip
    // finishes.
    Step(c.frames - 1);
    EXPECT_LT(animator.NormalizedTime(), 1.0f);
    Step();
    EXPECT_NEAR(animator.NormalizedTime(), 1.0f, 1e-6f);
    Step(10);  // a jump plays once and holds its last pose
    EXPECT_EQ(animator.NormalizedTime(), 1.0f);
    GetScene().DestroyImmediate(animator.GetObject());
  }
}

TEST_F(AnimatorTest, LoopingStateRepeatsItsPoseEveryClipLength) {
  Animator& animator = MakeCharacter();
  animator.SetBool("Active", true);  // run: 0.5 s clip
  Step(40);                          // past the opening blend from idle
  const std::vector<Quat> pose = Rotations(animator);
  const float time = animator.NormalizedTime();
  Step(30);
  // 30 frames are 0.5 s, one whole cycle. The time goes up by 1 and does not wrap to a fraction,
  // while the pose below comes back to where it was.
  EXPECT_NEAR(animator.NormalizedTime(), time + 1.0f, 1e-4f);
  const std::vector<Quat> again = Rotations(animator);
  for (size_t i = 0; i < pose.size(); ++i)
    EXPECT_LT(AngleDegrees(pose[i], again[i]), 0.01f) << i;
}

TEST_F(AnimatorTest, RunSwingsArmsAndLegsInOpposition) {
  Animator& animator = MakeCharacter();
  animator.SetBool("Active", true);
  // Without a blend the pose is purely the run, with no share of idle to weaken the swing.
  animator.blendSeconds = 0.0f;
  // 8 / 60 s is 0.133 s, or 0.27 of the cycle, near the widest point of the swing.
  Step(8);  // about a quarter of the 0.5 s cycle
  const RigPose& pose = animator.CurrentPose();
  const auto swing = [&](RigJoint joint) { return pose.degrees[static_cast<size_t>(joint)].x; };
  EXPECT_GT(std::abs(swing(RigJoint::ArmL)), 20.0f);
  // A negative product means opposite signs: one arm is forward while the other is back. The arm
  // and leg of one side are compared the same way below.
  EXPECT_LT(swing(RigJoint::ArmL) * swing(RigJoint::ArmR), 0.0f);
  EXPECT_LT(swing(RigJoint::LegL) * swing(RigJoint::LegR), 0.0f);
  EXPECT_LT(swing(RigJoint::ArmL) * swing(RigJoint::LegL), 0.0f);
}

TEST_F(AnimatorTest, StateChangesBlendWithoutJumps) {
  const float kBound = 25.0f;  // degrees per frame; win raises the arms by some 150
  // The second value is the control: a cut must exceed the bound, or passing it with a blend would
  // prove nothing.
  for (float blend : {0.15f, 0.0f}) {
    SCOPED_TRACE(blend);
    Animator& animator = MakeCharacter();
    animator.blendSeconds = blend;
    animator.SetBool("Active", true);
    // 20 frames outlast the 0.15 s blend, which takes 9, so the run has fully taken over before
    // "win" is set.
    Step(20);
    animator.SetBool("Win", true);
    // Spread over 9 frames, 150 degrees come to about 17 a frame on average, under the bound of
    // 25; a cut makes the turn in a single frame.
    const float largest = LargestStep(animator, 20);
    if (blend > 0.0f) {
      EXPECT_LT(largest, kBound);
    } else {
      EXPECT_GT(largest, kBound);  // the bound does tell a cut from a blend
    }
    EXPECT_EQ(animator.BlendWeight(), 1.0f);
    GetScene().DestroyImmediate(animator.GetObject());
  }
}

TEST_F(AnimatorTest, MissingAndDestroyedJointsAreTolerated) {
  // No joint exists here at all, yet the state must still be chosen from the parameters.
  SceneObject& bare = Create("Bare");
  Animator& none = Add<Animator>(bare);
  none.states = {{"run", "Active"}};
  none.SetBool("Active", true);

  SceneObject& partial = Create("Partial");
  // Arm and leg hang straight from the root, without Hips or Spine. The arm still has to move, so
  // a joint is not tied to one path in the rig.
  Transform& arm = Create("ArmL", &partial.GetTransform()).GetTransform();
  Transform& leg = Create("LegL", &partial.GetTransform()).GetTransform();
  Animator& some = Add<Animator>(partial);
  some.states = {{"run", "Active"}};
  some.SetBool("Active", true);
  Step(10);
  EXPECT_EQ(none.CurrentState(), "run");
  EXPECT_GT(AngleDegrees(arm.LocalRotation(), glm::identity<Quat>()), 1.0f);

  // Destroyed while the animator is already driving it. The following frames must get by without
  // the leg and keep the arm moving.
  GetScene().DestroyImmediate(leg.GetObject());
  const Quat before = arm.LocalRotation();
  Step(10);
  EXPECT_NE(arm.LocalRotation(), before);
}

TEST_F(AnimatorTest, UnknownStateRestsTheRigWithAWarning) {
  Animator& animator = MakeCharacter();
  animator.defaultState = "dance";
  Step(5);
  // The name is still reported as the current state even though there is no pose for it.
  EXPECT_EQ(animator.CurrentState(), "dance");
  EXPECT_TRUE(Log().Contains("dance"));
  // MakeCharacter creates the arm unrotated, so the rest rotation is the identity here.
  EXPECT_EQ(Joint(animator, "ArmL").LocalRotation(), glm::identity<Quat>());
}

TEST_F(AnimatorTest, PosesKeepTheRigsRestPlacement) {
  Animator& animator = MakeCharacter();
  Transform& arm = Joint(animator, "ArmL");
  const Quat rest = EulerDegrees(Vec3(0.0f, 0.0f, 20.0f));
  // Set before the first frame, so the animator finds this rotation in place when it takes the
  // rig's rest placement.
  arm.SetLocalRotation(rest);
  animator.speed = 0.0f;  // idle at time 0: the arms hang 4 degrees out
  Step();
  // The pose is added to the rest rotation. If it replaced it, the arm would be 4 degrees from the
  // identity and so at least 16 from the 20 degree rest.
  EXPECT_NEAR(AngleDegrees(arm.LocalRotation(), rest), 4.0f, 0.05f);
  EXPECT_EQ(Joint(animator, "Hips").LocalPosition(), Vec3(0.0f, 1.0f, 0.0f));
}

// --- Data ---------------------------------------------------------------------------------------

class AnimatorDataTest : public AnimatorTest {
 protected:
  // The argument must be the text of a complete JSON object, since it is pasted in unquoted as the
  // value of "fields".
  static std::string Scene(const std::string& fields) {
    return R"({"objects": [{"name": "Orc", "components": [{"type": "Animator", "fields": )" +
           fields + "}]}]}";
  }
};

TEST_F(AnimatorDataTest, FieldsLoadFromData) {
  ASSERT_TRUE(LoadSceneJson(Scene(R"({
      "speed": 0.5, "defaultState": "wait", "blendSeconds": 0.2,
      "clips": [{"name": "walk", "seconds": 1.25}, {"name": "pushed", "seconds": 0.4}],
      "states": [{"state": "pushed", "parameter": "Pushed"}, {"state": "walk", "parameter": "Active"}],
      "parameters": ["Wait"]})")));
  Animator* animator = GetScene().Find("Orc")->GetComponent<Animator>();
  ASSERT_NE(animator, nullptr);
  EXPECT_EQ(animator->speed, 0.5f);
  EXPECT_EQ(animator->defaultState, "wait");
  EXPECT_EQ(animator->blendSeconds, 0.2f);
  EXPECT_EQ(animator->ClipLengthOf("walk"), 1.25f);
  EXPECT_EQ(animator->ClipLengthOf("pushed"), 0.4f);
  // "wait" has no clip entry, so the default length of 1 s applies.
  EXPECT_EQ(animator->ClipLengthOf("wait"), 1.0f);
  // Active is missing from the "parameters" list but is used by a rule. That is enough for it to
  // be known, as the absence of warnings at the end shows.
  animator->SetBool("Active", true);
  animator->SetBool("Wait", true);
  Step();
  EXPECT_EQ(animator->CurrentState(), "walk");
  EXPECT_EQ(Log().Count(LogLevel::Warning), 0u);
}

TEST_F(AnimatorDataTest, BrokenEntriesAreRefusedWithTheirPath) {
  struct Case {
    std::string fields;
    std::string message;
  };
  // Each case breaks one thing: a length of zero, a missing name, an unknown key, an entry of the
  // wrong kind and a parameter that is not text. The message is a part of the log line that
  // locates or explains it.
  const Case cases[] = {
      {R"({"clips": [{"name": "run", "seconds": 0}]})", "/clips/0/seconds"},
      {R"({"clips": [{"seconds": 1}]})", "missing \"name\""},
      {R"({"clips": [{"name": "run", "seconds": 1, "loop": true}]})", "/clips/0/loop"},
      {R"({"clips": ["run"]})", "expected an object"},
      {R"({"states": [{"state": "run", "parameter": 3}]})", "/states/0/parameter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    // Empties the log so that a message from an earlier case cannot satisfy this one.
    Log().Clear();
    EXPECT_FALSE(LoadSceneJson(Scene(c.fields), "Bad"));
    EXPECT_TRUE(Log().Contains(c.message));
  }
}

}  // namespace
}  // namespace sr::test
