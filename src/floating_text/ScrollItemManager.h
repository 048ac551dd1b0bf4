#pragma once

// One entry of the digit-theme list: its button chooses the theme it stands for. Sits on the
// entry's root with an Image and a Button whose click calls OnClickOnNumberButton.

#include "engine/core/Behaviour.h"
#include "engine/core/NamedService.h"

namespace sr {
template <class T>
class TypeBuilder;
}  // namespace sr

namespace spellrun {

class NumberUIManager;

/// A theme-list entry.
class ScrollItemManager final : public sr::Behaviour {
 public:
  int myNumberIndex = 0;  ///< the theme this entry stands for

  /// The theme list, found by the first entry to start.
  static inline sr::NamedService<NumberUIManager> AccNUIM{"NumberUIManager"};

  /// myNumberIndex, and OnClickOnNumberButton for the entry's button.
  static void Describe(sr::TypeBuilder<ScrollItemManager>& type);

  /// Resolves AccNUIM when it is empty.
  void OnStart() override;
  /// Chooses this entry's theme.
  void OnClickOnNumberButton();
};

}  // namespace spellrun
