#pragma once

// The shop screen: one character preset at a time on a turning podium, arrows to step through
// the five, a price panel and a buy button for a preset not yet owned, a choose button for an
// owned one that is not in use. Buying spends stored gold, stores the sold flag, plays the coin
// sound and reports the purchase; choosing stores the preset and has the game controller rebuild
// the character. Its handlers are bound to the buttons in data.

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/FieldCodecFwd.h"

namespace sr {
class Button;
class Text;
}  // namespace sr

namespace spellrun {

class AudioPlayer;
class GameController;
class ShowPodiumModel;
class ShowPodiumPlaceholder;

/// Selling and equipping the character presets.
class ShopMenuController final : public sr::Behaviour {
 public:
  static constexpr int LAST_PRESET_INDEX = 4;  ///< the right arrow's bound

  sr::Ref<ShowPodiumModel> model;              ///< the podium with one model per preset
  sr::Ref<ShowPodiumPlaceholder> placeholder;  ///< hidden when the shop opens
  sr::Ref<sr::Button> rightArrow;              ///< bound to OnArrowClicked(true)
  sr::Ref<sr::Button> leftArrow;               ///< bound to OnArrowClicked(false)
  sr::Ref<sr::Button> chooseButton;            ///< bound to OnChooseButtonClicked
  sr::Ref<sr::Button> buyButton;               ///< bound to OnBuyButtonClicked
  sr::Ref<sr::Text> priceText;                 ///< the shown preset's price
  sr::Ref<sr::SceneObject> pricePanel;         ///< around the price; shown with the buy button
  sr::Ref<sr::Text> goldUpperRightCorner;      ///< the stored gold total
  std::vector<int> characterPresetsPrices;     ///< gold price of preset i at index i
  sr::Ref<sr::Text> perkText;                  ///< the shown preset's perk description
  std::vector<std::string> perks;              ///< perk description of preset i at index i

  /// Scene-set fields and the button handlers.
  static void Describe(sr::TypeBuilder<ShopMenuController>& type);

  /// One preset to the right (true) or to the left; no sound.
  void OnArrowClicked(bool right);
  /// The arrows' bindings: a click event passes no argument to say which arrow it was.
  void OnRightArrowClicked();
  void OnLeftArrowClicked();
  /// Buys the shown preset when the stored gold covers its price; otherwise the failed-action
  /// sound and nothing else.
  void OnBuyButtonClicked();
  /// Makes the shown preset the one in use and rebuilds the character; no sound.
  void OnChooseButtonClicked();

  /// The preset on the podium, the one in use, and whether the shown one is owned.
  int CurrentShowIndex() const { return currentShowIndex; }
  int CurrentSelectedIndex() const { return currentSelectedIndex; }
  bool CurrentShowSold() const { return currentShowSold; }

  void OnCreate() override;
  void OnEnable() override;

 private:
  void SetupShopMenuLayout();
  void ShowGold(int gold);
  int PriceOf(int index) const;

  int currentShowIndex = 0;
  int currentSelectedIndex = 0;
  bool currentShowSold = false;
  sr::Ref<AudioPlayer> audioPlayer;        // the scene object "AudioPlayer"
  sr::Ref<GameController> gameController;  // the scene object "GameController"
};

}  // namespace spellrun
