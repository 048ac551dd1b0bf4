/*
 * Fills the scroll list from NumberSpriteAssets, keeps the entries' images in itemsImages, and
 * switches the current sprite set when an entry is chosen. A theme's position in
 * NumberSpriteAssets ties this together: the entry carries it as its index and hands it back to
 * ChangeNumberTheme. Typed text takes a separate path, through ParseDecimal and NumberConverter to
 * the preview label. That path changes only the label's text and a theme change only its sprite
 * set, so the two can come in either order.
 */
#include "floating_text/NumberUIManager.h"

#include <cctype>
#include <charconv>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Instantiate.h"
#include "engine/data/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/SpriteSet.h"
#include "engine/ui/Text.h"
#include "floating_text/NumberConverter.h"
#include "floating_text/ScrollItemManager.h"

namespace spellrun {

void NumberUIManager::Describe(sr::TypeBuilder<NumberUIManager>& type) {
  type.Field("outputText", &NumberUIManager::outputText)
      .Field("themeNameText", &NumberUIManager::themeNameText)
      .Field("selectedColor", &NumberUIManager::selectedColor)
      .Field("unSelectedColor", &NumberUIManager::unSelectedColor)
      .Field("itemTemplate", &NumberUIManager::itemTemplate)
      .Field("NumberSpriteAssets", &NumberUIManager::NumberSpriteAssets)
      .Field("scrollContentsParent", &NumberUIManager::scrollContentsParent)
      .Method("ChangeNumberTheme", &NumberUIManager::ChangeNumberTheme)
      .Method("OnInputChange", &NumberUIManager::OnInputChange);
}

// Does no range check of its own: OnStart's loop and the test in ChangeNumberTheme keep the index
// inside NumberSpriteAssets. The result may be null, which ChangeNumberTheme allows for when it
// names the theme.
std::shared_ptr<const sr::SpriteSet> NumberUIManager::Theme(int index) const {
  return sr::SpriteSets::Get(NumberSpriteAssets[static_cast<size_t>(index)]);
}

// The entries have to exist before theme 0 is chosen, because choosing recolours them through
// itemsImages. With an empty theme list the choice is refused with a logged warning.
void NumberUIManager::OnStart() {
  for (int i = 0; i < static_cast<int>(NumberSpriteAssets.size()); ++i)
    addItemToList(i);
  ChangeNumberTheme(0);
}

void NumberUIManager::addItemToList(int numberIndex) {
  sr::Transform* parent = scrollContentsParent.Get();
  sr::SceneObject* item =
      sr::Instantiate(itemTemplate, parent != nullptr ? parent->Position() : sr::Vec3(0.0f),
                      parent != nullptr ? parent->Rotation() : sr::Quat(1, 0, 0, 0), parent);
  if (item == nullptr) return;
  if (auto* entry = item->GetComponent<ScrollItemManager>()) entry->myNumberIndex = numberIndex;
  // An entry without an Image still takes a slot here, so the entries after it keep their
  // positions.
  itemsImages.emplace_back(item->GetComponent<sr::Image>());
  sr::Transform* numberText = item->GetTransform().Find("numberText");
  sr::RichText* label =
      numberText != nullptr ? numberText->GetObject().GetComponent<sr::RichText>() : nullptr;
  if (label != nullptr) {
    label->SetSpriteSet(Theme(numberIndex));
    label->text = "<sprite=0>";
  }
}

void NumberUIManager::ChangeNumberTheme(int newTheme) {
  if (newTheme < 0 || newTheme >= static_cast<int>(NumberSpriteAssets.size())) {
    sr::Log::Warning("NumberUIManager: theme ", newTheme, " refused; the list has ",
                     NumberSpriteAssets.size(), " themes");
    return;
  }
  // Resetting every entry first means that the previous choice need not be remembered.
  for (const sr::Ref<sr::Image>& image : itemsImages) {
    if (sr::Image* entry = image.Get()) entry->color = unSelectedColor;
  }
  if (static_cast<size_t>(newTheme) < itemsImages.size()) {
    if (sr::Image* chosen = itemsImages[static_cast<size_t>(newTheme)].Get())
      chosen->color = selectedColor;
  }
  const std::shared_ptr<const sr::SpriteSet> theme = Theme(newTheme);
  if (sr::RichText* output = outputText.Get()) output->SetSpriteSet(theme);
  CurrentChosenTheme = theme;
  // When there is no sprite set to ask for a name, the label shows the string from the asset list
  // instead.
  if (sr::RichText* name = themeNameText.Get())
    name->text =
        "Theme Name: " +
        (theme != nullptr ? theme->Name() : NumberSpriteAssets[static_cast<size_t>(newTheme)]);
}

bool NumberUIManager::ParseDecimal(std::string_view Value, int& number) {
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!Value.empty() && space(Value.front()))
    Value.remove_prefix(1);
  while (!Value.empty() && space(Value.back()))
    Value.remove_suffix(1);
  bool negative = false;
  if (!Value.empty() && (Value.front() == '+' || Value.front() == '-')) {
    negative = Value.front() == '-';
    Value.remove_prefix(1);
  }
  // Digits only from here: from_chars would take a second sign.
  if (Value.empty() || !std::isdigit(static_cast<unsigned char>(Value.front()))) return false;
  // Read in 64 bits so that the sign can be applied before the range check: -2147483648 has the
  // magnitude 2147483648, one more than an int holds, and is still accepted.
  long long magnitude = 0;
  const auto [end, error] = std::from_chars(Value.data(), Value.data() + Value.size(), magnitude);
  // In "1.5" the parse stops at the point, short of the end, and a number too long for 64 bits
  // sets the error; both are refused with the output untouched.
  if (error != std::errc() || end != Value.data() + Value.size()) return false;
  const long long value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  number = static_cast<int>(value);
  return true;
}

void NumberUIManager::OnInputChange(const std::string& Value) {
  int number = 0;
  if (!ParseDecimal(Value, number)) return;
  if (sr::RichText* output = outputText.Get())
    output->text = NumberConverter::ConvertNumberToString(number);
}

}  // namespace spellrun
