/*
 * Passes a click on a list entry to the theme list as a ChangeNumberTheme call with the entry's
 * own index; the click does nothing when no theme list is found.
 */
#include "floating_text/ScrollItemManager.h"

#include "engine/data/TypeRegistry.h"
#include "floating_text/NumberUIManager.h"

namespace spellrun {

void ScrollItemManager::Describe(sr::TypeBuilder<ScrollItemManager>& type) {
  type.Field("myNumberIndex", &ScrollItemManager::myNumberIndex)
      .Method("OnClickOnNumberButton", &ScrollItemManager::OnClickOnNumberButton);
}

void ScrollItemManager::OnStart() {
  if (AccNUIM->Get() == nullptr) AccNUIM.FindAgain();
}

void ScrollItemManager::OnClickOnNumberButton() {
  if (NumberUIManager* themes = AccNUIM.Find()) themes->ChangeNumberTheme(myNumberIndex);
}

}  // namespace spellrun
