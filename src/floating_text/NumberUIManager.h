#pragma once

// The digit-theme chooser: at start it fills the scrolling list with one entry per theme (each
// showing its theme's zero) and chooses the first; choosing colours the chosen entry, names the
// theme and redraws the preview, and every floating text started afterwards uses it. The
// preview shows a typed number in the chosen theme; text that is not a whole number in the
// 32-bit range leaves the preview as it was. Sits on the scene object named "NumberUIManager".

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/TemplateRef.h"
#include "engine/math/Math.h"

namespace sr {
class Image;
class RichText;
class SpriteSet;
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

/// The theme list and the preview.
class NumberUIManager final : public sr::Behaviour {
 public:
  static constexpr std::string_view OBJECT_NAME = "NumberUIManager";

  sr::Ref<sr::RichText> outputText;                  ///< the typed number in the chosen theme
  sr::Ref<sr::RichText> themeNameText;               ///< "Theme Name: " and the chosen theme's name
  sr::Color selectedColor{1.0f, 0.85f, 0.3f, 1.0f};  ///< the chosen entry's image
  sr::Color unSelectedColor{1.0f, 1.0f, 1.0f, 0.6f};  ///< the other entries' images
  sr::TemplateRef itemTemplate;  ///< an entry: Image, ScrollItemManager, child "numberText"
  std::vector<std::string> NumberSpriteAssets;  ///< the themes' sprite sets, in list order
  sr::Ref<sr::Transform> scrollContentsParent;  ///< where the entries go
  std::shared_ptr<const sr::SpriteSet> CurrentChosenTheme;  ///< run time: the chosen theme

  /// The scene-set fields, and OnInputChange and ChangeNumberTheme for UI events.
  static void Describe(sr::TypeBuilder<NumberUIManager>& type);

  /// Builds the list and chooses theme 0.
  void OnStart() override;

  /// Chooses theme `newTheme`; an index outside the list is refused (logged) and changes
  /// nothing.
  void ChangeNumberTheme(int newTheme);
  /// Shows `Value` read as a decimal integer (surrounding spaces and one sign allowed) in the
  /// preview; anything else keeps the preview as it was.
  void OnInputChange(const std::string& Value);

  /// `Value` read as the preview reads it; false for anything it refuses.
  static bool ParseDecimal(std::string_view Value, int& number);

 private:
  void addItemToList(int numberIndex);
  std::shared_ptr<const sr::SpriteSet> Theme(int index) const;

  std::vector<sr::Ref<sr::Image>> itemsImages;
};

}  // namespace spellrun
