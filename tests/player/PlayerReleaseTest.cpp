/*
 * Builds one enchantable object of a chosen kind far from the runner, puts its marker into the
 * highlight registry by hand, lets go of the cast joystick and checks what the release did. The
 * marker's type and the object's component are set separately, so a marker can hold a value that
 * matches no kind. The order is fixed: start play, place, step, swipe, register, release, and only
 * then read flags, sounds and registry.
 */
#include <gtest/gtest.h>

#include <string>

#include "enchanting/Atm.h"
#include "enchanting/Banana.h"
#include "enchanting/Cow.h"
#include "enchanting/Door.h"
#include "enchanting/Toilet.h"
#include "player/PlayerTestScene.h"

namespace spellrun {
namespace {

using sr::Vec2;
using sr::Vec3;
using Kind = EnchantHighlight::EnchantType;

/// Releasing the cast: every lit marker is marked and its kind enchanted, one sound plays, the
/// registry empties. Each kind stands far off the runner's path, lit by hand.
class PlayerReleaseTest : public test::PlayerScene {
 protected:
  /// An object of `kind` with its marker (of `markerKind`) and the component of `kind`.
  EnchantHighlight& Place(Kind kind, Kind markerKind, Vec3 position) {
    // MakeCar brings its own marker, typed Car, so only the type has to be overwritten; going on
    // to Highlight below would add a second marker to the same object.
    if (kind == Kind::Car) {
      auto& marker = *MakeCar(position, false).GetComponent<EnchantHighlight>();
      marker.enchantType = markerKind;
      return marker;
    }
    sr::SceneObject& object = Thing("Kind", position, true);
    EnchantHighlight& marker = Highlight(object, markerKind);
    switch (kind) {
      case Kind::Door:
        Add<Door>(object);
        break;
      case Kind::Banana:
        Add<Banana>(object);
        break;
      case Kind::Atm:
        Add<Atm>(object);
        break;
      case Kind::Cow:
        Add<Cow>(object);
        break;
      case Kind::Car:  // built above
        break;
      case Kind::Toilet:
        Add<Toilet>(object);
        break;
    }
    return marker;
  }
  /// The enchant flag of the component of `kind` near `marker`.
  bool KindEnchanted(Kind kind, const EnchantHighlight& marker) {
    const sr::SceneObject& object = marker.GetObject();
    switch (kind) {
      case Kind::Door:
        return object.GetComponent<Door>()->IsEnchanted;
      case Kind::Banana:
        return object.GetComponent<Banana>()->IsEnchanted;
      case Kind::Atm:
        return object.GetComponent<Atm>()->IsEnchanted;
      case Kind::Cow:
        return object.GetComponent<Cow>()->IsEnchanted;
      case Kind::Car:
        return object.GetComponent<Car>()->IsEnchanted;
      case Kind::Toilet:
        return object.GetComponent<Toilet>()->IsEnchanted;
    }
    return false;
  }
};

TEST_F(PlayerReleaseTest, EveryKindIsEnchantedByItsOwnComponentAndAnUnknownKindIsSkipped) {
  struct Case {
    Kind kind;
    int markerValue;  // the marker's enchantType as data holds it
    bool enchanted;
  };
  // The first six rows pair each kind with its own value. 9 and -1 lie outside 0 to 5, so neither
  // marker nor component may change, yet the sound still plays once and the registry still
  // empties.
  const Case cases[] = {
      {Kind::Door, 0, true}, {Kind::Banana, 1, true},   {Kind::Atm, 2, true},
      {Kind::Cow, 3, true},  {Kind::Car, 4, true},      {Kind::Toilet, 5, true},
      {Kind::Car, 9, false}, {Kind::Banana, -1, false},
  };
  for (const Case& c : cases) {
    StartRun();
    BuildAndStart();
    // The pointer starts 3 units ahead of the runner at speed 8, so it cannot reach an object at
    // 60 in the few frames before the release.
    const Vec3 far(5.0f, 0.0f, 60.0f);
    EnchantHighlight& marker = Place(c.kind, static_cast<Kind>(c.markerValue), far);
    // A Ref can be compared with null after the release, which a plain reference could not; the
    // ASSERT_NE below relies on this before the flags are read.
    const sr::Ref<EnchantHighlight> lit(marker);
    Step();
    Swipe(Vec2(0.0f, 1.0f));
    EnchantHighlight::AddToCurrentlyHighlighted(marker);
    Release();
    Step(20);  // the door's swing completes
    const std::string label = "enchantType " + std::to_string(c.markerValue);
    ASSERT_NE(lit, nullptr) << label;
    EXPECT_EQ(lit->IsEnchanted, c.enchanted) << label;
    EXPECT_EQ(KindEnchanted(c.kind, *lit), c.enchanted) << label;
    EXPECT_EQ(Plays("enchant"), 1) << label << ": the registry held an entry";
    EXPECT_TRUE(EnchantHighlight::CurrentlyHighlighted().empty()) << label;
  }
}

TEST_F(PlayerReleaseTest, EntriesDestroyedBeforeTheReleaseAreSkipped) {
  BuildAndStart();
  EnchantHighlight& gone = Place(Kind::Banana, Kind::Banana, Vec3(5.0f, 0.0f, 60.0f));
  EnchantHighlight& kept = Place(Kind::Toilet, Kind::Toilet, Vec3(-5.0f, 0.0f, 60.0f));
  Step();
  Swipe(Vec2(0.0f, 1.0f));
  EnchantHighlight::AddToCurrentlyHighlighted(gone);
  EnchantHighlight::AddToCurrentlyHighlighted(kept);
  // The banana goes after it was registered and before the release, so the release has to cope
  // with its loss and still reach the toilet.
  GetScene().DestroyImmediate(gone.GetObject());
  Release();
  EXPECT_TRUE(kept.IsEnchanted);
  EXPECT_TRUE(kept.GetComponent<Toilet>()->IsEnchanted);
  EXPECT_EQ(Plays("enchant"), 1);
}

}  // namespace
}  // namespace spellrun
