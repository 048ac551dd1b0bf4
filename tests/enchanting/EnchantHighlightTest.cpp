/*
 * Moves tagged probe colliders into and out of trigger boxes and checks what a marker does with
 * its glow and with the shared list of highlighted markers. Contacts come out of the physics steps
 * that follow a move, so a check is meaningful only after frames have run. GlowOn and Listed read
 * the two results separately, because a marker can be listed while dark or lit while enchanted.
 * The list belongs to the app run, not to a marker, and several tests also drive it directly
 * through the static add, remove and clear functions.
 */
#include "enchanting/EnchantHighlight.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

using sr::SceneObject;
using sr::Vec3;

// Serves as both the starting place and the exit: the markers sit at z = 0, so moving a probe here
// ends its contact.
const Vec3 kAway(0.0f, 0.0f, -20.0f);

/// Markers with a trigger box and a glow child (a long, steady particle system), and probes
/// (pointers or other colliders) moved in and out of them, so contacts come from the physics.
class EnchantHighlightTest : public sr::test::EngineTest {
 protected:
  EnchantHighlight& Marker(const std::string& name, Vec3 position) {
    SceneObject& object = Create(name);
    object.GetTransform().SetPosition(position);
    Add<sr::BoxCollider>(object).SetTrigger(true);
    EnchantHighlight& marker = Add<EnchantHighlight>(object);
    SceneObject& glowObject = Create(name + "Glow", &object.GetTransform());
    sr::ParticleSystem& glow = Add<sr::ParticleSystem>(glowObject);
    // 100 s outlasts the few frames a test runs, so a glow that stops playing was stopped by the
    // marker code and did not run out.
    glow.lifetime = 100.0f;
    glow.deactivateOnFinish = false;
    // Starts switched off, so a glow found on later proves that something lit it.
    glowObject.SetActive(false);
    marker.highlightPS = &glow;
    return marker;
  }

  /// A kinematic collider that starts far away; "EnchantPointer" makes it the pointer.
  SceneObject& Probe(const std::string& tag) {
    SceneObject& object = Create("Probe" + tag);
    object.SetTag(tag);
    object.GetTransform().SetPosition(kAway);
    sr::RigidBody& body = Add<sr::RigidBody>(object);
    // Kinematic and without gravity, the probe stays exactly where SetPosition puts it, and
    // contacts depend on the test's moves alone.
    body.SetKinematic(true);
    body.SetUseGravity(false);
    Add<sr::SphereCollider>(object).SetRadius(0.3f);
    return object;
  }

  /// Puts a probe somewhere and runs enough frames for a physics step to see it there.
  void MoveTo(SceneObject& probe, Vec3 position) {
    probe.GetTransform().SetPosition(position);
    Step(3);
  }

  // Counts entries instead of answering yes or no, because the list may hold the same marker more
  // than once.
  static size_t Listed(const EnchantHighlight& marker) {
    size_t count = 0;
    for (const auto& entry : EnchantHighlight::CurrentlyHighlighted())
      count += entry.Get() == &marker ? 1 : 0;
    return count;
  }
  // Both halves matter: the glow object must be active by its own flag and the system must be
  // playing. highlightPS must be set, since it is dereferenced here.
  static bool GlowOn(const EnchantHighlight& marker) {
    const sr::ParticleSystem& glow = *marker.highlightPS;
    return glow.GetObject().ActiveSelf() && glow.IsPlaying();
  }
};

// --- The pointer --------------------------------------------------------------------------------

TEST_F(EnchantHighlightTest, ThePointerLightsAndListsAMarkerWhileItIsInside) {
  EnchantHighlight& marker = Marker("Door", Vec3(0.0f));
  SceneObject& pointer = Probe("EnchantPointer");
  Step();
  // The second pass shows that leaving restores a state from which the marker can be lit and
  // listed again.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    MoveTo(pointer, Vec3(0.0f));
    EXPECT_TRUE(GlowOn(marker));
    EXPECT_EQ(Listed(marker), 1u);
    MoveTo(pointer, kAway);
    EXPECT_FALSE(marker.highlightPS->GetObject().ActiveSelf());
    EXPECT_FALSE(marker.highlightPS->IsPlaying());
    EXPECT_EQ(Listed(marker), 0u);
  }
  // Listed looked for this marker alone; this also rules out leftover entries of another kind,
  // such as dead ones.
  EXPECT_TRUE(EnchantHighlight::CurrentlyHighlighted().empty());
}

TEST_F(EnchantHighlightTest, TwoPointerEntriesListTheMarkerTwiceAndOneLeaveRemovesOne) {
  EnchantHighlight& marker = Marker("Cow", Vec3(0.0f));
  SceneObject& first = Probe("EnchantPointer");
  SceneObject& second = Probe("EnchantPointer");
  Step();
  // With radius 0.3 and centres 0.4 apart the probes overlap each other, yet they count as two
  // separate entries into the marker.
  MoveTo(first, Vec3(0.2f, 0.0f, 0.0f));
  MoveTo(second, Vec3(-0.2f, 0.0f, 0.0f));
  // An entry is added without looking for an existing one, so 1 + 1 gives 2.
  EXPECT_EQ(Listed(marker), 2u);
  MoveTo(first, kAway);
  // One departure takes out one entry, 2 - 1 = 1, so the marker remains listed while its glow is
  // already off.
  EXPECT_EQ(Listed(marker), 1u);
  EXPECT_FALSE(GlowOn(marker));  // any departure switches the glow off
}

TEST_F(EnchantHighlightTest, OtherCollidersChangeNothing) {
  for (const char* tag : {"Player", "Enemy", ""}) {
    SCOPED_TRACE(tag);
    // Each pass ends with its marker still listed, so the next tag needs a new run, which starts
    // without that registry.
    StartRun();
    EnchantHighlight& marker = Marker("Banana", Vec3(0.0f));
    SceneObject& probe = Probe(tag);
    Step();
    MoveTo(probe, Vec3(0.0f));
    EXPECT_FALSE(GlowOn(marker));
    EXPECT_EQ(Listed(marker), 0u);
    // A listed marker is not unlisted by another collider's departure either.
    EnchantHighlight::AddToCurrentlyHighlighted(marker);
    MoveTo(probe, kAway);
    EXPECT_EQ(Listed(marker), 1u);
  }
}

TEST_F(EnchantHighlightTest, AnEnchantedMarkerIgnoresThePointerForGood) {
  EnchantHighlight& marker = Marker("Atm", Vec3(0.0f));
  SceneObject& pointer = Probe("EnchantPointer");
  // Set before the pointer arrives, so the entry itself must be ignored, not just the departure.
  marker.IsEnchanted = true;
  Step();
  MoveTo(pointer, Vec3(0.0f));
  EXPECT_FALSE(GlowOn(marker));
  EXPECT_EQ(Listed(marker), 0u);

  // Enchanted while lit: the pointer's departure no longer touches glow or registry.
  EnchantHighlight& other = Marker("Toilet", Vec3(5.0f, 0.0f, 0.0f));
  Step();
  MoveTo(pointer, Vec3(5.0f, 0.0f, 0.0f));
  ASSERT_EQ(Listed(other), 1u);
  // The pointer is inside at this moment: the glow is on and one entry exists, and both must
  // outlast the departure below.
  other.IsEnchanted = true;
  MoveTo(pointer, kAway);
  EXPECT_TRUE(GlowOn(other));
  EXPECT_EQ(Listed(other), 1u);
  // Clearing does not spare enchanted markers, so this is what finally darkens a marker that was
  // enchanted while lit.
  EnchantHighlight::ClearHighlights();
  EXPECT_FALSE(GlowOn(other));
  EXPECT_TRUE(EnchantHighlight::CurrentlyHighlighted().empty());
}

// --- The registry -------------------------------------------------------------------------------

TEST_F(EnchantHighlightTest, TheRegistryIsMadeOnDemandAndClearingNothingMakesNone) {
  EXPECT_FALSE(EnchantHighlight::HasHighlightRegistry());
  EnchantHighlight::ClearHighlights();
  EXPECT_FALSE(EnchantHighlight::HasHighlightRegistry());
  // Reading the list creates it, which is why the checks that no registry exists have to come
  // before this line.
  EXPECT_TRUE(EnchantHighlight::CurrentlyHighlighted().empty());
  EXPECT_TRUE(EnchantHighlight::HasHighlightRegistry());

  // Removing a marker that is not listed creates the list and changes nothing else.
  StartRun();
  // Creating a marker does not bring the registry into being; the next check relies on that.
  EnchantHighlight& marker = Marker("Car", Vec3(0.0f));
  EXPECT_FALSE(EnchantHighlight::HasHighlightRegistry());  // a new app run starts without one
  EnchantHighlight::RemoveFromCurrentlyHighlighted(marker);
  EXPECT_TRUE(EnchantHighlight::HasHighlightRegistry());
  EXPECT_TRUE(EnchantHighlight::CurrentlyHighlighted().empty());
}

TEST_F(EnchantHighlightTest, AddKeepsDuplicatesInOrderAndRemoveTakesTheFirstOccurrence) {
  EnchantHighlight& a = Marker("A", Vec3(0.0f));
  EnchantHighlight& b = Marker("B", Vec3(3.0f, 0.0f, 0.0f));
  EnchantHighlight::AddToCurrentlyHighlighted(a);
  EnchantHighlight::AddToCurrentlyHighlighted(b);
  EnchantHighlight::AddToCurrentlyHighlighted(a);
  // The list is a, b, a. Taking the first a leaves b, a; taking the last would leave a, b, which
  // the checks below would reject.
  EnchantHighlight::RemoveFromCurrentlyHighlighted(a);
  const auto& list = EnchantHighlight::CurrentlyHighlighted();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Get(), &b);
  EXPECT_EQ(list[1].Get(), &a);
}

TEST_F(EnchantHighlightTest, ClearingStopsLiveActiveGlowsOnlyAndEmptiesTheRegistry) {
  EnchantHighlight& lit = Marker("Lit", Vec3(0.0f));
  EnchantHighlight& hidden = Marker("Hidden", Vec3(4.0f, 0.0f, 0.0f));
  SceneObject& first = Probe("EnchantPointer");
  SceneObject& second = Probe("EnchantPointer");
  Step();
  MoveTo(first, Vec3(0.0f));
  MoveTo(second, Vec3(4.0f, 0.0f, 0.0f));
  ASSERT_TRUE(GlowOn(lit));
  ASSERT_TRUE(GlowOn(hidden));
  // Switches off the marker's object, not the glow. The glow is a child with an active flag of its
  // own, and ActiveSelf reads that flag.
  hidden.GetObject().SetActive(false);
  EnchantHighlight::ClearHighlights();
  EXPECT_FALSE(lit.highlightPS->GetObject().ActiveSelf());
  EXPECT_FALSE(lit.highlightPS->IsPlaying());
  // An inactive marker keeps its glow's own state, but still leaves the registry.
  EXPECT_TRUE(hidden.highlightPS->GetObject().ActiveSelf());
  EXPECT_TRUE(EnchantHighlight::CurrentlyHighlighted().empty());
}

TEST_F(EnchantHighlightTest, ADestroyedMarkerLeavesTheRegistryAndDeadEntriesAreSkipped) {
  EnchantHighlight& marker = Marker("Door", Vec3(0.0f));
  EnchantHighlight& kept = Marker("Kept", Vec3(4.0f, 0.0f, 0.0f));
  SceneObject& first = Probe("EnchantPointer");
  SceneObject& second = Probe("EnchantPointer");
  Step();
  MoveTo(first, Vec3(0.2f, 0.0f, 0.0f));
  MoveTo(second, Vec3(-0.2f, 0.0f, 0.0f));
  // Added by hand after the two pointer entries, so the order is Door, Door, Kept. The index
  // checks below depend on it.
  EnchantHighlight::AddToCurrentlyHighlighted(kept);
  ASSERT_EQ(EnchantHighlight::CurrentlyHighlighted().size(), 3u);

  GetScene().Destroy(marker.GetObject());
  EXPECT_EQ(EnchantHighlight::CurrentlyHighlighted().size(), 3u);  // alive until the frame ends
  Step();
  // Destruction takes out one entry; the marker's second entry stays, dead.
  const auto& list = EnchantHighlight::CurrentlyHighlighted();
  ASSERT_EQ(list.size(), 2u);
  // The dead entry compares equal to null but still takes up a place, so code that walks the list
  // must expect it.
  EXPECT_EQ(list[0], nullptr);
  EXPECT_EQ(list[1].Get(), &kept);

  // Removing another marker must not take the dead entry for it.
  EnchantHighlight::RemoveFromCurrentlyHighlighted(kept);
  // The reference taken above is to the registry itself, so it shows the removal without being
  // fetched again: dead, Kept becomes dead.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], nullptr);
  // Clearing has to pass over the dead entry, which has no glow to stop, and still drop it.
  EnchantHighlight::ClearHighlights();
  EXPECT_TRUE(EnchantHighlight::CurrentlyHighlighted().empty());
}

TEST_F(EnchantHighlightTest, AMarkerWithoutAGlowIsListedAndSaysSoOnce) {
  EnchantHighlight& marker = Marker("Door", Vec3(0.0f));
  // Taken away before the first frame, so the marker goes through its whole life without a glow.
  marker.highlightPS = nullptr;
  SceneObject& pointer = Probe("EnchantPointer");
  Step();
  for (int pass = 0; pass < 2; ++pass) {
    MoveTo(pointer, Vec3(0.0f));
    EXPECT_EQ(Listed(marker), 1u);
    MoveTo(pointer, kAway);
    EXPECT_EQ(Listed(marker), 0u);
  }
  // Two entries and two departures have passed without a glow, yet the complaint is logged once
  // for the marker, not once per contact.
  EXPECT_EQ(Log().Count(sr::LogLevel::Warning), 1u);
  EXPECT_TRUE(Log().Contains("highlightPS"));
  EnchantHighlight::AddToCurrentlyHighlighted(marker);
  // The clear meets a live, listed marker with no glow and must still empty the list.
  EnchantHighlight::ClearHighlights();
  EXPECT_TRUE(EnchantHighlight::CurrentlyHighlighted().empty());
}

}  // namespace
}  // namespace spellrun
