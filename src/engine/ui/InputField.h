#pragma once

#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/ui/PointerEvents.h"

namespace sr {

class Text;

/// A one-line text entry. A click focuses it; while focused, keys type into it (letters, with
/// Shift for capitals; digits; space, '-', '.', ','), Backspace deletes, Return ends the edit and
/// a press elsewhere unfocuses it. Its text label shows the text with a caret while focused; the
/// placeholder label shows while the text is empty. Needs a RectTransform and a raycast-target
/// graphic on its object.
class InputField final : public Behaviour, public IPointerClickHandler {
 public:
  bool interactable = true;           ///< false: clicks do not focus it
  int characterLimit = 0;             ///< most characters kept; 0: no limit
  Ref<Text> textComponent;            ///< shows the text; optional
  Ref<Text> placeholder;              ///< shown while the text is empty; optional
  Event<std::string> onValueChanged;  ///< the new text, after each change
  Event<std::string> onEndEdit;       ///< the text, on Return or when focus is lost

  static void Describe(TypeBuilder<InputField>& type);

  const std::string& GetText() const { return text; }
  /// Replaces the text (cut to characterLimit); notifies when it changed.
  void SetText(const std::string& value);
  /// As SetText without the notification.
  void SetTextWithoutNotify(const std::string& value);
  bool IsFocused() const { return focused; }
  /// Starts editing.
  void Focus();
  /// Stops editing; onEndEdit goes out if it was focused.
  void Unfocus();
  /// Types printable ASCII at the end (other bytes are dropped, the limit applies); notifies
  /// once if anything was added. Platform text input can feed this.
  void Type(std::string_view characters);
  /// Removes the last character; notifies if there was one.
  void Backspace();

  /// Shows the loaded text.
  void OnCreate() override;
  /// Reads this frame's keys while focused.
  void OnFrame() override;
  void OnPointerClick(const PointerEvent& event) override;

 private:
  std::string Cut(std::string value) const;
  void Change(std::string value, bool notify);
  void UpdateLabels();

  std::string text;  ///< what has been typed
  bool focused = false;
};

}  // namespace sr
