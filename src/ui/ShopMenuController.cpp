/*
 * Runs the shop around two indices: the preset on the podium and the preset in use. The arrows
 * move the first and look up whether it is owned, buying marks it as sold, and choosing copies it
 * to the second. Each of these ends by calling SetupShopMenuLayout, which derives the buttons,
 * price and perk from that state. Gold, sold flags and the chosen preset live in the stored
 * settings, so currentShowSold must be updated before the layout is rebuilt.
 */
#include "ui/ShopMenuController.h"

#include <cstdint>
#include <limits>

#include "engine/core/NamedService.h"
#include "engine/data/TypeRegistry.h"
#include "engine/services/Analytics.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/GameController.h"
#include "presentation/AudioPlayer.h"
#include "ui/ShowPodiumModel.h"

namespace spellrun {
namespace {

sr::StoredSettings& Store() {
  return sr::StoredSettings::Current();
}

// One key per preset: index 2 gives the prefix followed by "2". Buying and browsing must both
// build it here to agree.
std::string SoldKey(int index) {
  return std::string(GameController::CHARACTER_PRESET_SOLD_PREF_KEY_PREFIX) + std::to_string(index);
}

template <class T>
void ShowIf(const sr::Ref<T>& element, bool shown) {
  // Toggles the object that carries the component, and skips a reference the scene left unset.
  if (T* target = element.Get()) target->GetObject().SetActive(shown);
}

}  // namespace

void ShopMenuController::Describe(sr::TypeBuilder<ShopMenuController>& type) {
  type.Field("model", &ShopMenuController::model)
      .Field("placeholder", &ShopMenuController::placeholder)
      .Field("rightArrow", &ShopMenuController::rightArrow)
      .Field("leftArrow", &ShopMenuController::leftArrow)
      .Field("chooseButton", &ShopMenuController::chooseButton)
      .Field("buyButton", &ShopMenuController::buyButton)
      .Field("priceText", &ShopMenuController::priceText)
      .Field("pricePanel", &ShopMenuController::pricePanel)
      .Field("goldUpperRightCorner", &ShopMenuController::goldUpperRightCorner)
      .Field("characterPresetsPrices", &ShopMenuController::characterPresetsPrices)
      .Field("perkText", &ShopMenuController::perkText)
      .Field("perks", &ShopMenuController::perks)
      .Method("OnRightArrowClicked", &ShopMenuController::OnRightArrowClicked)
      .Method("OnLeftArrowClicked", &ShopMenuController::OnLeftArrowClicked)
      .Method("OnBuyButtonClicked", &ShopMenuController::OnBuyButtonClicked)
      .Method("OnChooseButtonClicked", &ShopMenuController::OnChooseButtonClicked);
}

void ShopMenuController::OnCreate() {
  ShowGold(Store().GetInt(GameController::GOLD_PREF_KEY, 0));
}

// Opening the shop always returns to the preset in use, whatever was being browsed before.
void ShopMenuController::OnEnable() {
  audioPlayer = sr::FindService<AudioPlayer>(AudioPlayer::AUDIO_PLAYER_OBJECT_NAME);
  gameController = GameController::Instance();
  currentSelectedIndex = Store().GetInt(GameController::CURRENT_CHARACTER_PRESET_PREF_KEY, 0);
  currentShowIndex = currentSelectedIndex;
  ShowIf(model, true);
  ShowIf(placeholder, false);
  if (ShowPodiumModel* podium = model.Get()) podium->SetVisible(currentShowIndex);
  currentShowSold = true;  // the preset in use is owned
  SetupShopMenuLayout();
}

void ShopMenuController::SetupShopMenuLayout() {
  ShowIf(rightArrow, currentShowIndex < LAST_PRESET_INDEX);
  ShowIf(leftArrow, currentShowIndex > 0);
  // Choose needs an owned preset and buy an unowned one, so the two never show together; for the
  // preset in use, neither does.
  ShowIf(chooseButton, currentShowSold && currentShowIndex != currentSelectedIndex);
  ShowIf(buyButton, !currentShowSold);
  if (sr::SceneObject* panel = pricePanel.Get()) panel->SetActive(!currentShowSold);
  if (sr::Text* price = priceText.Get()) price->text = std::to_string(PriceOf(currentShowIndex));
  if (sr::Text* perk = perkText.Get()) {
    // The perk list may be shorter than the preset range; an index beyond it clears the text
    // rather than leaving the previous preset's perk.
    const bool known = currentShowIndex >= 0 && currentShowIndex < static_cast<int>(perks.size());
    perk->text = known ? perks[static_cast<size_t>(currentShowIndex)] : std::string();
  }
}

void ShopMenuController::OnArrowClicked(bool right) {
  // No clamp here: the layout pass hides the arrow that would lead outside 0 to LAST_PRESET_INDEX.
  currentShowIndex += right ? 1 : -1;
  // Preset 0 is owned from the start and needs no stored flag; the others count as owned only when
  // their flag is exactly 1.
  currentShowSold = currentShowIndex == 0 || Store().GetInt(SoldKey(currentShowIndex)) == 1;
  ShowIf(model, true);
  if (ShowPodiumModel* podium = model.Get()) podium->SetVisible(currentShowIndex);
  SetupShopMenuLayout();
}

void ShopMenuController::OnRightArrowClicked() {
  OnArrowClicked(true);
}

void ShopMenuController::OnLeftArrowClicked() {
  OnArrowClicked(false);
}

void ShopMenuController::OnBuyButtonClicked() {
  // Reads the stored balance at the moment of purchase, not the number on the label.
  int gold = Store().GetInt(GameController::GOLD_PREF_KEY, 0);
  const int price = PriceOf(currentShowIndex);
  // Gold equal to the price is enough: 500 buys a preset costing 500 and leaves 0. A refusal
  // returns before any state or setting has changed.
  if (gold < price) {
    if (AudioPlayer* sounds = audioPlayer.Get()) sounds->PlayClip(sounds->failedAction);
    return;
  }
  gold -= price;
  // Set before the layout pass below, which then swaps the buy button and price panel for the
  // choose button. Buying does not equip the preset; that takes a separate choose click.
  currentShowSold = true;
  ShowGold(gold);
  Store().SetInt(GameController::GOLD_PREF_KEY, gold);
  Store().SetInt(SoldKey(currentShowIndex), 1);
  SetupShopMenuLayout();
  if (AudioPlayer* sounds = audioPlayer.Get()) sounds->PlayCoinsSound();
  sr::Analytics::DesignEvent(
      GameController::EVENT_soft_spent,
      {{std::string(GameController::PROPERTY_name),
        "Character " + std::to_string(currentShowIndex)},
       {std::string(GameController::PROPERTY_amount), static_cast<int32_t>(price)}});
}

void ShopMenuController::OnChooseButtonClicked() {
  // Making the two indices equal is what hides the choose button in the layout pass.
  currentSelectedIndex = currentShowIndex;
  // Stored before the controller is asked to reset, so the new preset is already in the settings
  // when the character is rebuilt.
  Store().SetInt(GameController::CURRENT_CHARACTER_PRESET_PREF_KEY, currentShowIndex);
  SetupShopMenuLayout();
  if (GameController* controller = gameController.Get()) controller->ResetLevelAndCharacter();
}

void ShopMenuController::ShowGold(int gold) {
  if (sr::Text* label = goldUpperRightCorner.Get()) label->text = std::to_string(gold);
}

// A preset without a price in the scene's list would be given away; it is priced out of reach
// instead, and the list is what the scene must fill.
int ShopMenuController::PriceOf(int index) const {
  // With three prices listed, index 3 costs 2147483647, and the comparison in OnBuyButtonClicked
  // refuses any smaller balance.
  if (index < 0 || index >= static_cast<int>(characterPresetsPrices.size()))
    return std::numeric_limits<int>::max();
  return characterPresetsPrices[static_cast<size_t>(index)];
}

}  // namespace spellrun
