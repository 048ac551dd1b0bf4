/*
 * Moves bodies carrying OnStaticTrapTriggerDestroy into trap triggers and checks who is destroyed,
 * with which effect and sound. Build lays out a trap and a victim apart from each other, the test
 * moves the victim to kTrapPoint, and ExpectOutcome compares the Refs of the Stage, the playing
 * effects and the sounds with a single Outcome. Tests that loop over cases call StartRun before
 * building the next stage.
 */
#include "hazards/OnStaticTrapTriggerDestroy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "hazards/HazardTestScene.h"
#include "hazards/TrapType.h"
#include "presentation/GameObjectPool.h"

namespace spellrun {
namespace {

using sr::Ref;
using sr::SceneObject;
using sr::Vec3;
using Kind = TrapType::Type;

enum class Outcome { Nothing, VanishesAlone, TakesTrapAlong };

// The case table fills this struct by position, so the field order matters: {true, false, false,
// true, false} sets the two grinder flags and nothing else. Build copies all five values onto the
// component, so the rows named "defaults" run with the values written here.
struct Flags {
  bool RollingGrinderDestroy = false;
  bool RotatingSpikesDestroy = true;
  bool BigTrapDestroy = true;
  bool RollingGrinderDestroyOther = false;
  bool RotatingSpikesDestroyOther = false;
};

constexpr Flags kEverythingOn{true, true, true, true, true};
const Vec3 kTrapPoint(0.0f, 0.5f, 5.0f);

/// A trap whose kind sits on its root and whose collider tagged "Trap" sits two levels below it,
/// and a destructible body a few units before it.
class OnStaticTrapTriggerDestroyTest : public test::HazardTest {
 protected:
  // These are Refs because the objects may be gone when they are checked, and a Ref to a destroyed
  // object equals nullptr.
  struct Stage {
    Ref<SceneObject> trap, arm, blade, victim;
    Ref<OnStaticTrapTriggerDestroy> rules;
  };

  Stage Build(Kind kind, const Flags& flags, const std::string& bladeTag = "Trap") {
    LoadScene();
    Stage stage;
    SceneObject& trap = Create("Trap");
    trap.GetTransform().SetPosition(Vec3(0.0f, 0.0f, 5.0f));
    Add<TrapType>(trap).type = kind;
    SceneObject& arm = Create("Arm", &trap.GetTransform());
    stage.trap = trap;
    stage.arm = arm;
    stage.blade = CreateTrigger("Blade", bladeTag, kTrapPoint, Vec3(2.0f), &arm.GetTransform());
    // The victim starts 5 units short of the trap, so contact begins only when the test moves it.
    SceneObject& victim = CreateBody("Victim", Vec3(0.0f, 0.5f, 0.0f));
    auto& rules = Add<OnStaticTrapTriggerDestroy>(victim);
    rules.RollingGrinderDestroy = flags.RollingGrinderDestroy;
    rules.RotatingSpikesDestroy = flags.RotatingSpikesDestroy;
    rules.BigTrapDestroy = flags.BigTrapDestroy;
    rules.RollingGrinderDestroyOther = flags.RollingGrinderDestroyOther;
    rules.RotatingSpikesDestroyOther = flags.RotatingSpikesDestroyOther;
    stage.victim = victim;
    stage.rules = rules;
    Step(2);
    return stage;
  }

  void ExpectOutcome(const Stage& stage, Outcome outcome) {
    const bool vanished = outcome != Outcome::Nothing;
    const bool trapGone = outcome == Outcome::TakesTrapAlong;
    EXPECT_EQ(stage.victim == nullptr, vanished);
    EXPECT_EQ(stage.trap == nullptr, trapGone);
    EXPECT_EQ(stage.arm == nullptr, trapGone);
    EXPECT_EQ(stage.blade == nullptr, trapGone);
    EXPECT_EQ(PlayingEffects(GameObjectPool::POOF_PS_INDEX),
              outcome == Outcome::VanishesAlone ? 1 : 0);
    // A trap taken along gives one boom and no poof, even though the victim goes as well.
    EXPECT_EQ(PlayingEffects(GameObjectPool::BOOM_PS_INDEX), trapGone ? 1 : 0);
    const std::vector<std::string> expectedSounds =
        outcome == Outcome::Nothing         ? std::vector<std::string>{}
        : outcome == Outcome::VanishesAlone ? std::vector<std::string>{"poof"}
                                            : std::vector<std::string>{"boom"};
    EXPECT_EQ(Sounds(), expectedSounds);
    // For Outcome::Nothing this falls to the poof index, but the value is not used then, because
    // the lookup below is replaced by null.
    const int kind = trapGone ? GameObjectPool::BOOM_PS_INDEX : GameObjectPool::POOF_PS_INDEX;
    if (SceneObject* effect = vanished ? PlayingEffect(kind) : nullptr) {
      // At the destroyed object's own position, raised by the pool's height for the kind.
      EXPECT_EQ(effect->GetTransform().Position(), kTrapPoint + Vec3(0.0f, 3.0f, 0.0f));
    }
  }
};

// --- Outcomes -------------------------------------------------------------------------------

TEST_F(OnStaticTrapTriggerDestroyTest, OutcomeFollowsTheTrapKindAndThatKindsFlags) {
  struct Case {
    const char* name;
    Kind kind;
    Flags flags;
    Outcome outcome;
  };
  // Rows with "only other on" show that a DestroyOther flag does nothing by itself: spikes with
  // {true, false, true, true, true} have every flag on but RotatingSpikesDestroy, and nothing
  // happens. Values outside the enum, here 7 and -1, follow the grinder flags.
  const Case cases[] = {
      {"defaults, grinder", Kind::Grinder, Flags{}, Outcome::Nothing},
      {"defaults, spikes", Kind::RotatingSpikes, Flags{}, Outcome::VanishesAlone},
      {"defaults, walls", Kind::BigSpikeyWalls, Flags{}, Outcome::VanishesAlone},
      {"walls always survive", Kind::BigSpikeyWalls, kEverythingOn, Outcome::VanishesAlone},
      {"walls, BigTrapDestroy off",
       Kind::BigSpikeyWalls,
       {true, true, false, true, true},
       Outcome::Nothing},
      {"spikes, both on",
       Kind::RotatingSpikes,
       {false, true, true, false, true},
       Outcome::TakesTrapAlong},
      {"spikes, only other on",
       Kind::RotatingSpikes,
       {true, false, true, true, true},
       Outcome::Nothing},
      {"grinder, both on",
       Kind::Grinder,
       {true, false, false, true, false},
       Outcome::TakesTrapAlong},
      {"grinder, destroy on",
       Kind::Grinder,
       {true, false, false, false, true},
       Outcome::VanishesAlone},
      {"grinder, only other on", Kind::Grinder, {false, true, true, true, true}, Outcome::Nothing},
      {"unknown kind 7, grinder flags both on",
       static_cast<Kind>(7),
       {true, false, false, true, false},
       Outcome::TakesTrapAlong},
      {"unknown kind 7, grinder destroy on",
       static_cast<Kind>(7),
       {true, false, false, false, false},
       Outcome::VanishesAlone},
      {"unknown kind -1, grinder flags off",
       static_cast<Kind>(-1),
       {false, true, true, true, true},
       Outcome::Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartRun();
    const Stage stage = Build(c.kind, c.flags);
    MoveTo(*stage.victim, kTrapPoint);
    ExpectOutcome(stage, c.outcome);
  }
}

// The first entry spares the victim because RollingGrinderDestroy is false by default. Setting it
// during the overlap changes nothing for ten steps; going back to z = 0 and returning makes a new
// entry, which reads the new value.
TEST_F(OnStaticTrapTriggerDestroyTest, FlagsAreReadAtEntrySoAChangeWhileInsideWaitsForTheNextOne) {
  const Stage stage = Build(Kind::Grinder, Flags{});
  MoveTo(*stage.victim, kTrapPoint);
  // ASSERT stops the test here if the victim is gone, since it is dereferenced further down.
  ASSERT_NE(stage.victim, nullptr);

  stage.rules->RollingGrinderDestroy = true;
  Step(10);  // still overlapping: no new entry
  ASSERT_NE(stage.victim, nullptr);
  EXPECT_TRUE(Sounds().empty());

  MoveTo(*stage.victim, Vec3(0.0f, 0.5f, 0.0f));
  MoveTo(*stage.victim, kTrapPoint);
  ExpectOutcome(stage, Outcome::VanishesAlone);
}

// --- What counts as a trap ------------------------------------------------------------------

TEST_F(OnStaticTrapTriggerDestroyTest, CollidersNotTaggedTrapAreIgnoredEvenWithAKind) {
  // With all flags on, spikes would take the whole trap along, so the tag alone can save the
  // victim. The match is exact: "trap" differs in case and "Traps" by one letter.
  for (const char* tag : {"", "Enemy", "trap", "Traps"}) {
    SCOPED_TRACE(tag);
    StartRun();
    const Stage stage = Build(Kind::RotatingSpikes, kEverythingOn, tag);
    MoveTo(*stage.victim, kTrapPoint);
    ExpectOutcome(stage, Outcome::Nothing);
  }
}

TEST_F(OnStaticTrapTriggerDestroyTest, ATrapColliderWithoutAKindDestroysNothingAndIsReportedOnce) {
  LoadScene();
  CreateTrigger("LooseBlade", "Trap", kTrapPoint, Vec3(2.0f));
  std::vector<Ref<SceneObject>> victims;
  // Two bodies enter the same trigger, so a report made per contact would show up as two log
  // lines.
  for (int i = 0; i < 2; ++i) {
    SceneObject& victim = CreateBody("Victim" + std::to_string(i), Vec3(0.0f, 0.5f, 0.0f));
    // Flags that would destroy it on any known kind.
    Add<OnStaticTrapTriggerDestroy>(victim).RollingGrinderDestroy = true;
    victims.emplace_back(victim);
  }
  Step(2);
  for (const Ref<SceneObject>& victim : victims)
    MoveTo(*victim, kTrapPoint);

  for (const Ref<SceneObject>& victim : victims)
    EXPECT_NE(victim, nullptr);
  EXPECT_NE(GetScene().Find("LooseBlade"), nullptr);
  EXPECT_TRUE(Sounds().empty());
  // Lines are counted by the collider's name rather than by their wording, so the message may be
  // reworded as long as it names the object.
  size_t reports = 0;
  for (const auto& line : Log().Lines())
    reports += line.text.find("LooseBlade") != std::string::npos ? 1 : 0;
  EXPECT_EQ(reports, 1u);
}

}  // namespace
}  // namespace spellrun
