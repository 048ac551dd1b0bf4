#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/math/Math.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UiMesh.h"

namespace sr {

class Text;

/// A one-line text entry. A press focuses it and puts the caret at the character boundary
/// nearest the pointer; dragging selects from there. While focused, keys type into it (letters,
/// with Shift for capitals; digits; space, '-', '.', ','), replacing the selection; Left, Right,
/// Home and End move the caret (with Shift they stretch the selection); Backspace and Delete
/// remove the selection or the character before or after the caret; Return ends the edit and a
/// press elsewhere unfocuses it. Its text label shows the text, with a '|' at the caret while
/// focused and nothing selected; a selection is shaded behind the label. The placeholder label
/// shows while the text is empty. Needs a RectTransform and a raycast-target graphic on its
/// object; place the caret by pointer only with a left-aligned or centred one-line label.
class InputField final : public Behaviour,
                         public IPointerDownHandler,
                         public IDragHandler,
                         public IUiDrawable {
 public:
  bool interactable = true;                         ///< false: presses do not focus it
  int characterLimit = 0;                           ///< most characters kept; 0: no limit
  Ref<Text> textComponent;                          ///< shows the text; optional
  Ref<Text> placeholder;                            ///< shown while the text is empty; optional
  Color selectionColor{0.66f, 0.81f, 1.0f, 0.75f};  ///< shading behind the selection
  Event<std::string> onValueChanged;                ///< the new text, after each change
  Event<std::string> onEndEdit;                     ///< the text, on Return or when focus is lost

  static void Describe(TypeBuilder<InputField>& type);

  const std::string& GetText() const { return text; }
  /// Replaces the text (cut to characterLimit) and puts the caret at its end; notifies when it
  /// changed.
  void SetText(const std::string& value);
  /// As SetText without the notification.
  void SetTextWithoutNotify(const std::string& value);
  bool IsFocused() const { return focused; }
  /// Starts editing.
  void Focus();
  /// Stops editing; onEndEdit goes out if it was focused.
  void Unfocus();

  /// The caret: the number of characters before it.
  int CaretPosition() const { return caret; }
  /// The first selected character (== SelectionEnd() when nothing is selected).
  int SelectionStart() const { return std::min(anchor, caret); }
  /// One past the last selected character.
  int SelectionEnd() const { return std::max(anchor, caret); }
  /// Selects from `anchorAt` to the caret at `caretAt` (both clamped to the text); equal values
  /// select nothing.
  void Select(int anchorAt, int caretAt);
  /// Moves the caret `by` characters (negative: left). Without `extend` a selection collapses to
  /// its edge on that side instead; with it the selection stretches.
  void MoveCaret(int by, bool extend);
  /// Moves the caret to the start or the end of the text.
  void MoveCaretToEnd(bool toEnd, bool extend);

  /// Types printable ASCII at the caret in place of the selection (other bytes are dropped; what
  /// exceeds the limit is dropped); notifies once if the text changed. Platform text input can
  /// feed this.
  void Type(std::string_view characters);
  /// Removes the selection, or the character before the caret; notifies if anything went.
  void Backspace();
  /// Removes the selection, or the character after the caret; notifies if anything went.
  void Delete();

  /// The character boundary nearest to a screen point on the label's line (0 without a label).
  int IndexAt(Vec2 screen, const Camera* camera) const;

  /// Shows the loaded text.
  void OnCreate() override;
  /// Reads this frame's keys while focused.
  void OnFrame() override;
  void OnPointerDown(const PointerEvent& event) override;
  void OnDrag(const PointerEvent& event) override;
  /// The selection's shading.
  void PopulateMesh(UiMeshBuilder& builder) const override;
  void ListTextures(std::vector<std::shared_ptr<const UiTexture>>& out) const override;

 private:
  std::string Cut(std::string value) const;
  void Change(std::string value, bool notify);
  void ReplaceSelection(std::string_view with, bool notify);
  void UpdateLabels();
  // Where the caret stands before character `index`, across the label's rect (its local x).
  float CaretX(int index) const;

  std::string text;  ///< what has been typed
  bool focused = false;
  int caret = 0;
  int anchor = 0;  // the selection's fixed end
};

}  // namespace sr
