/*
 * The shop screen is exercised by building a small JSON scene, opening the shop and calling the
 * controller's click handlers directly, with no simulated pointer input. A typical test stores
 * gold, sold flags or the preset in use first, then calls Load(), then Open(), so the controller
 * meets those values when it starts. Results are read back from the outside: active flags, label
 * texts, stored settings, played clips, analytics events and the player object. Open() empties the
 * recorded sounds and events, so later counts cover only what the test itself triggers.
 */
#include "ui/ShopMenuController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Scene.h"
#include "engine/math/Math.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Text.h"
#include "game/GameController.h"
#include "support/EngineTest.h"
#include "ui/ShowPodiumModel.h"

namespace spellrun {
namespace {

using sr::SceneObject;
using sr::StoredSettings;

// Both sound assets get this same clip. The tests tell them apart by clip name alone, so the
// content only has to load.
constexpr const char* kBlip = R"({"layers": [{"wave": "square", "duration": 0.05}]})";
// Repeats "characterPresetsPrices" from the scene in Load(), indexed by preset. The two lists must
// change together, as must the literal prices and gold amounts in the tests, such as "300" for
// preset 2 and 149 for one short of preset 1.
constexpr int kPrices[] = {0, 150, 300, 500, 800};

/// A controller over five one-object presets ("Preset0" .. "Preset4"), the session counter
/// that starts the analytics, a sound service with a coin and a failed-action clip, and the shop
/// screen wired as in MainScene: podium with five models, placeholder podium, arrows, buy and
/// choose buttons, price panel, perk and gold labels.
class ShopMenuControllerTest : public sr::test::EngineTest {
 protected:
  // The assets are written before any scene loads because the scene refers to them by name. Each
  // preset's root object carries the same name as its file, which lets a test recognise the
  // equipped preset from the player object's name.
  ShopMenuControllerTest() {
    WriteAsset("sounds/coins.json", kBlip);
    WriteAsset("sounds/fail.json", kBlip);
    WriteAsset("templates/Meadow.json",
               R"({"root": {"name": "Meadow", "components": [{"type": "LevelSettings"}]}})");
    for (int i = 0; i < 5; ++i) {
      const std::string name = "Preset" + std::to_string(i);
      WriteAsset("templates/" + name + ".json", R"({"root": {"name": ")" + name + R"("}})");
    }
  }

  /// Loads the scene with the shop closed; `Open()` shows it as its menu button does.
  void Load() {
    // Numbers in the fields are ids from this same scene. "model" 41 and "placeholder" 51 are ids
    // of components, while the buttons, labels and panel are referred to by object id. The price
    // label 15 is a child of the panel 16. Renumbering an entry means updating each field that
    // points to it.
    const std::string scene = R"({"objects": [
      {"id": 1, "name": "GameController", "components": [{"type": "GameController", "fields": {
        "Levels": ["Meadow"], "LevelWinGold": [10],
        "Characters": ["Preset0", "Preset1", "Preset2", "Preset3", "Preset4"]}}]},
      {"id": 3, "name": "SessionCounter", "tag": "SessionCounter", "components": [
        {"type": "SessionCounter"}]},
      {"id": 2, "name": "AudioPlayer", "components": [{"type": "AudioSource"},
        {"type": "AudioPlayer", "fields": {"moneySpent": "coins", "failedAction": "fail"}}]},
      {"id": 40, "name": "Podium", "active": false, "components": [
        {"id": 41, "type": "ShowPodiumModel", "fields": {"items": [42, 43, 44, 45, 46]}}],
       "children": [{"id": 42, "name": "Model0"}, {"id": 43, "name": "Model1"},
        {"id": 44, "name": "Model2"}, {"id": 45, "name": "Model3"}, {"id": 46, "name": "Model4"}]},
      {"id": 50, "name": "Placeholder", "components": [{"id": 51, "type": "ShowPodiumPlaceholder"}]},
      {"id": 10, "name": "Shop", "active": false, "components": [{"type": "Canvas"},
        {"type": "ShopMenuController", "fields": {
          "model": 41, "placeholder": 51, "rightArrow": 11, "leftArrow": 12, "chooseButton": 13,
          "buyButton": 14, "priceText": 15, "pricePanel": 16, "goldUpperRightCorner": 17,
          "characterPresetsPrices": [0, 150, 300, 500, 800], "perkText": 18,
          "perks": ["p0", "p1", "p2", "p3", "p4"]}}],
       "children": [
        {"id": 11, "name": "Right", "components": [{"type": "Image"}, {"type": "Button"}]},
        {"id": 12, "name": "Left", "components": [{"type": "Image"}, {"type": "Button"}]},
        {"id": 13, "name": "Choose", "components": [{"type": "Image"}, {"type": "Button"}]},
        {"id": 14, "name": "Buy", "components": [{"type": "Image"}, {"type": "Button"}]},
        {"id": 16, "name": "PricePanel", "children": [
          {"id": 15, "name": "Price", "components": [{"type": "Text"}]}]},
        {"id": 17, "name": "Gold", "components": [{"type": "Text"}]},
        {"id": 18, "name": "Perk", "components": [{"type": "Text"}]}]}
    ]})";
    ASSERT_TRUE(LoadSceneJson(scene, "MainScene"));
    Step();
  }

  // Needs Load() first, since the result of Find() is dereferenced without a check. The recordings
  // are cleared after the frame has run, so sounds or events caused by loading and opening don't
  // reach a test's counts.
  ShopMenuController& Open() {
    Find("Shop")->SetActive(true);
    Step();
    Audio().ClearPlayed();
    AnalyticsEvents().Clear();
    return Shop();
  }
  ShopMenuController& Shop() { return *Find("Shop")->GetComponent<ShopMenuController>(); }

  SceneObject* Find(const std::string& name) { return FindAnywhere(name); }
  bool Shown(const std::string& name) { return Find(name)->ActiveSelf(); }
  std::string Text(const std::string& name) { return Find(name)->GetComponent<sr::Text>()->text; }
  /// The one podium model shown; -1 when none or several are.
  int ShownModel() {
    int shown = -1;
    for (int i = 0; i < 5; ++i) {
      if (!Shown("Model" + std::to_string(i))) continue;
      // A second visible model ends the search at once, so two models shown together can't pass
      // for one. With Model1 and Model3 active, shown is 1 when i reaches 3, and the result is -1.
      if (shown >= 0) return -1;
      shown = i;
    }
    return shown;
  }
  size_t PlayedCount(const std::string& clip) {
    size_t count = 0;
    for (const auto& played : Audio().Played())
      count += played.clip == clip ? 1 : 0;
    return count;
  }
  static void Store(std::string_view key, int value) {
    StoredSettings::Current().SetInt(key, value);
  }
  // The default of -999 marks a key that was never written and keeps it distinct from a stored 0,
  // such as gold that has been spent completely.
  static int Stored(std::string_view key) { return StoredSettings::Current().GetInt(key, -999); }
  static std::string SoldKey(int index) {
    return std::string(GameController::CHARACTER_PRESET_SOLD_PREF_KEY_PREFIX) +
           std::to_string(index);
  }
};

// --- Opening and stepping ------------------------------------------------------------------

TEST_F(ShopMenuControllerTest, OpensOnThePresetInUseWithBothArrowsAndNoPurchaseButtons) {
  Store(GameController::CURRENT_CHARACTER_PRESET_PREF_KEY, 2);
  Store(SoldKey(2), 1);
  Load();
  ShopMenuController& shop = Open();
  EXPECT_EQ(shop.CurrentShowIndex(), 2);
  EXPECT_EQ(ShownModel(), 2);
  EXPECT_TRUE(Shown("Podium"));
  EXPECT_FALSE(Shown("Placeholder"));
  EXPECT_TRUE(Shown("Right"));
  EXPECT_TRUE(Shown("Left"));
  EXPECT_FALSE(Shown("Choose"));
  EXPECT_FALSE(Shown("Buy"));
  EXPECT_FALSE(Shown("PricePanel"));
  EXPECT_EQ(Text("Price"), "300");  // written while hidden
  EXPECT_EQ(Text("Perk"), "p2");
}

TEST_F(ShopMenuControllerTest, SteppingToTheLastPresetHidesTheRightArrowAndOffersWhatFits) {
  struct Case {
    int soldFlag;  // stored for preset 4; -1: none
    bool buy;
    bool choose;
  };
  // Only a stored flag of exactly 1 counts as sold. A missing key, 0 and even 2 all leave the
  // preset for sale.
  const Case cases[] = {{-1, true, false}, {0, true, false}, {2, true, false}, {1, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soldFlag);
    StartRun();
    // Starting at preset 3 puts the last one, 4, a single right step away.
    Store(GameController::CURRENT_CHARACTER_PRESET_PREF_KEY, 3);
    if (c.soldFlag >= 0) Store(SoldKey(4), c.soldFlag);
    Load();
    ShopMenuController& shop = Open();
    shop.OnArrowClicked(true);
    EXPECT_EQ(shop.CurrentShowIndex(), 4);
    EXPECT_EQ(ShownModel(), 4);
    EXPECT_FALSE(Shown("Right"));
    EXPECT_TRUE(Shown("Left"));
    EXPECT_EQ(Shown("Buy"), c.buy);
    EXPECT_EQ(Shown("PricePanel"), c.buy);
    EXPECT_EQ(Shown("Choose"), c.choose);
    EXPECT_EQ(Text("Price"), "800");
    EXPECT_EQ(Text("Perk"), "p4");
    EXPECT_TRUE(Audio().Played().empty());  // stepping is silent
  }
}

// Preset 1 is in use, so one step left lands on preset 0. It counts as sold despite the stored 0,
// and Choose is offered because it is not the one equipped.
TEST_F(ShopMenuControllerTest, PresetZeroIsOwnedWhateverItsKeyHolds) {
  Store(GameController::CURRENT_CHARACTER_PRESET_PREF_KEY, 1);
  Store(SoldKey(1), 1);
  Store(SoldKey(0), 0);  // never consulted
  Load();
  ShopMenuController& shop = Open();
  shop.OnArrowClicked(false);
  EXPECT_EQ(shop.CurrentShowIndex(), 0);
  EXPECT_TRUE(shop.CurrentShowSold());
  EXPECT_TRUE(Shown("Choose"));
  EXPECT_FALSE(Shown("Buy"));
  EXPECT_FALSE(Shown("Left"));
}

// --- Buying ----------------------------------------------------------------------------------

TEST_F(ShopMenuControllerTest, GoldEqualToThePriceBuysAndLeavesNothing) {
  Store(GameController::GOLD_PREF_KEY, 150);
  Load();
  ShopMenuController& shop = Open();
  EXPECT_EQ(Text("Gold"), "150");
  shop.OnArrowClicked(true);
  shop.OnBuyButtonClicked();
  EXPECT_EQ(Stored(GameController::GOLD_PREF_KEY), 0);
  EXPECT_EQ(Stored(SoldKey(1)), 1);
  EXPECT_EQ(Text("Gold"), "0");
  EXPECT_TRUE(shop.CurrentShowSold());
  EXPECT_FALSE(Shown("Buy"));
  EXPECT_FALSE(Shown("PricePanel"));
  EXPECT_TRUE(Shown("Choose"));
  EXPECT_EQ(PlayedCount("coins"), 1u);
  EXPECT_EQ(PlayedCount("fail"), 0u);
}

TEST_F(ShopMenuControllerTest, OneGoldShortPlaysTheFailedSoundAndChangesNothing) {
  Store(GameController::GOLD_PREF_KEY, 149);
  Load();
  ShopMenuController& shop = Open();
  shop.OnArrowClicked(true);
  shop.OnBuyButtonClicked();
  EXPECT_EQ(PlayedCount("fail"), 1u);
  EXPECT_EQ(PlayedCount("coins"), 0u);
  EXPECT_EQ(Stored(GameController::GOLD_PREF_KEY), 149);
  // The default coming back proves that the sold key was not written at all, not even as 0.
  EXPECT_EQ(Stored(SoldKey(1)), -999);
  EXPECT_EQ(Text("Gold"), "149");
  EXPECT_FALSE(shop.CurrentShowSold());
  EXPECT_TRUE(Shown("Buy"));
  EXPECT_TRUE(AnalyticsEvents().Events().empty());
}

TEST_F(ShopMenuControllerTest, BuyingPresetThreeReportsItsNameAndPrice) {
  Store(GameController::GOLD_PREF_KEY, 1000);
  Load();
  ShopMenuController& shop = Open();
  for (int i = 0; i < 3; ++i)
    shop.OnArrowClicked(true);
  shop.OnBuyButtonClicked();
  // Stops the test here if the count is wrong, because the next line indexes the list. The null
  // checks below guard the dereferences in the same way.
  ASSERT_EQ(AnalyticsEvents().Events().size(), 1u);
  const sr::AnalyticsEvent& event = AnalyticsEvents().Events()[0];
  EXPECT_EQ(event.name, "soft_spent");
  ASSERT_NE(event.Field("name"), nullptr);
  // The reported name is built from the preset's index and is not the preset's own name,
  // "Preset3".
  EXPECT_EQ(std::get<std::string>(*event.Field("name")), "Character 3");
  ASSERT_NE(event.Field("amount"), nullptr);
  EXPECT_EQ(std::get<int32_t>(*event.Field("amount")), kPrices[3]);
  EXPECT_EQ(Stored(GameController::GOLD_PREF_KEY), 1000 - kPrices[3]);
}

// Ownership and equipment are separate states. Buying preset 2 leaves the current-preset key
// unwritten and the player as Preset0; only choosing writes the key and replaces the player
// object.
TEST_F(ShopMenuControllerTest, BuyingDoesNotEquipUntilChooseIsPressed) {
  Store(GameController::GOLD_PREF_KEY, 1000);
  Load();
  ShopMenuController& shop = Open();
  shop.OnArrowClicked(true);
  shop.OnArrowClicked(true);
  shop.OnBuyButtonClicked();
  EXPECT_EQ(Stored(GameController::CURRENT_CHARACTER_PRESET_PREF_KEY), -999);
  EXPECT_EQ(shop.CurrentSelectedIndex(), 0);
  EXPECT_EQ(GameController::Instance()->PlayerObject()->Name(), "Preset0");
  // Drops the coin sound of the purchase, so the empty check at the end covers choosing alone.
  Audio().ClearPlayed();
  shop.OnChooseButtonClicked();
  EXPECT_EQ(Stored(GameController::CURRENT_CHARACTER_PRESET_PREF_KEY), 2);
  EXPECT_EQ(shop.CurrentSelectedIndex(), 2);
  EXPECT_FALSE(Shown("Choose"));
  EXPECT_EQ(GameController::Instance()->PlayerObject()->Name(), "Preset2");
  EXPECT_TRUE(Audio().Played().empty());  // choosing is silent
}

TEST_F(ShopMenuControllerTest, ReopeningStartsFromThePresetInUse) {
  // Stored as sold so that preset 4 can be chosen without buying it first.
  Store(SoldKey(4), 1);
  Load();
  ShopMenuController& shop = Open();
  for (int i = 0; i < 4; ++i)
    shop.OnArrowClicked(true);
  shop.OnChooseButtonClicked();
  // Leaves preset 3 on display while 4 is in use, so the checks can tell the last viewed preset
  // from the equipped one.
  shop.OnArrowClicked(false);
  Find("Shop")->SetActive(false);
  // No frame runs between hiding, showing and the checks, so activation itself must reset the
  // displayed preset.
  Find("Shop")->SetActive(true);
  EXPECT_EQ(shop.CurrentShowIndex(), 4);
  EXPECT_EQ(ShownModel(), 4);
  EXPECT_FALSE(Shown("Choose"));
}

// --- The podiums -----------------------------------------------------------------------------

// The podium's heading in degrees, 0..360, from where its forward axis points.
float Heading(const SceneObject& object) {
  const sr::Vec3 forward = object.GetTransform().Rotation() * sr::Vec3(0.0f, 0.0f, 1.0f);
  // Taking x before z makes +z 0 degrees and +x 90. atan2 yields -180 to 180, so negative results
  // are shifted by a full turn: -90 becomes 270.
  const float degrees = glm::degrees(std::atan2(forward.x, forward.z));
  return degrees < 0.0f ? degrees + 360.0f : degrees;
}

TEST_F(ShopMenuControllerTest, PodiumsTurnHalfATurnPerSecondForAsLongAsTheyExist) {
  Load();
  Open();
  SceneObject& podium = *Find("Podium");
  // Measured instead of assumed to be 0, since frames have already run by now. The expected values
  // below are not wrapped at 360, so the start must stay under about 135 degrees for start + 225
  // to be comparable.
  const float start = Heading(podium);
  Simulate(0.25);
  // Half a turn per second is 180 degrees per second: 0.25 s gives 45, and 1.25 s in total gives
  // the 225 checked below.
  EXPECT_NEAR(Heading(podium), start + 45.0f, 1.0f);
  Simulate(1.0);  // through the first tween's end into the next
  EXPECT_NEAR(Heading(podium), start + 225.0f, 1.0f);
  // The podium reference must not be used after this call.
  GetScene().Destroy(podium);
  Simulate(1.5);  // the chain ends with the object, silently
  EXPECT_EQ(Log().Count(sr::LogLevel::Warning), 0u);
}

}  // namespace
}  // namespace spellrun
