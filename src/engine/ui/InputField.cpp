/*
 * Edits one line of text kept in `text`, with the byte indices `caret` and `anchor` marking the
 * selection's two ends. OnFrame turns keys into caret moves, Type, Backspace and Delete, while the
 * pointer handlers turn screen points into indices through IndexAt and CaretX. Edits end in Change
 * or ReplaceSelection, which set the text and both indices together, refresh the labels and raise
 * onValueChanged last, so listeners find the field up to date. Both indices must stay within 0 and
 * text.size(), since substr and insert take them unchecked.
 */
#include "engine/ui/InputField.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiEventSystem.h"

namespace sr {
namespace {

// The character a key types, or 0.
char KeyCharacter(KeyCode key, bool shift) {
  const int k = static_cast<int>(key);
  // Goes by the offset from A, so the enum must keep its letters consecutive: D lies 3 past A and
  // gives 'd', or 'D' with Shift.
  if (key >= KeyCode::A && key <= KeyCode::Z)
    return static_cast<char>((shift ? 'A' : 'a') + (k - static_cast<int>(KeyCode::A)));
  if (key >= KeyCode::Alpha0 && key <= KeyCode::Alpha9)
    return static_cast<char>('0' + (k - static_cast<int>(KeyCode::Alpha0)));
  if (key >= KeyCode::Keypad0 && key <= KeyCode::Keypad9)
    return static_cast<char>('0' + (k - static_cast<int>(KeyCode::Keypad0)));
  switch (key) {
    case KeyCode::Space:
      return ' ';
    case KeyCode::Minus:
      return shift ? '_' : '-';
    case KeyCode::Period:
      return '.';
    case KeyCode::Comma:
      return ',';
    // OnFrame appends nothing for 0, which keeps arrows, Return and Backspace out of the typed
    // text.
    default:
      return 0;
  }
}

}  // namespace

void InputField::Describe(TypeBuilder<InputField>& type) {
  // Caret, anchor and focus are not registered; OnCreate sets the caret from the loaded text.
  type.Field("interactable", &InputField::interactable)
      .Field("characterLimit", &InputField::characterLimit)
      .Field("text", &InputField::text)
      .Field("textComponent", &InputField::textComponent)
      .Field("placeholder", &InputField::placeholder)
      .Field("selectionColor", &InputField::selectionColor)
      .Field("onValueChanged", &InputField::onValueChanged)
      .Field("onEndEdit", &InputField::onEndEdit)
      .Method("SetText", &InputField::SetText);
}

std::string InputField::Cut(std::string value) const {
  // Counts bytes and drops them from the end: a limit of 3 turns "abcd" into "abc". A zero or
  // negative limit cuts nothing.
  if (characterLimit > 0 && value.size() > static_cast<size_t>(characterLimit))
    value.resize(static_cast<size_t>(characterLimit));
  return value;
}

void InputField::Change(std::string value, bool notify) {
  value = Cut(std::move(value));
  // Compared after the cut, so setting "abcd" over "abc" with a limit of 3 is no change and raises
  // no event.
  const bool changed = value != text;
  text = std::move(value);
  // The old indices could lie past the end of a shorter text.
  caret = anchor = static_cast<int>(text.size());
  UpdateLabels();
  if (changed && notify) onValueChanged.Invoke(text);
}

void InputField::SetText(const std::string& value) {
  Change(value, true);
}

void InputField::SetTextWithoutNotify(const std::string& value) {
  Change(value, false);
}

void InputField::Focus() {
  // Keeps the caret and selection as they are, and does not consult `interactable`, which the
  // pointer handlers check.
  focused = true;
  UpdateLabels();
}

void InputField::Unfocus() {
  // Lets onEndEdit go out once per edit, however often this is called.
  if (!focused) return;
  focused = false;
  anchor = caret;
  UpdateLabels();
  onEndEdit.Invoke(text);
}

void InputField::Select(int anchorAt, int caretAt) {
  const int size = static_cast<int>(text.size());
  // The clamp lets MoveCaret pass -1 or one past the end. Anchor may end up right of the caret,
  // hence SelectionStart and SelectionEnd.
  anchor = std::clamp(anchorAt, 0, size);
  caret = std::clamp(caretAt, 0, size);
  UpdateLabels();
}

void InputField::MoveCaret(int by, bool extend) {
  // With 2 to 5 selected, Left puts the caret at 2 and Right at 5, without a further step.
  if (!extend && anchor != caret) {
    const int edge = by < 0 ? SelectionStart() : SelectionEnd();
    Select(edge, edge);
    return;
  }
  Select(extend ? anchor : caret + by, caret + by);
}

void InputField::MoveCaretToEnd(bool toEnd, bool extend) {
  const int to = toEnd ? static_cast<int>(text.size()) : 0;
  Select(extend ? anchor : to, to);
}

void InputField::ReplaceSelection(std::string_view with, bool notify) {
  // With "hello", 1 to 4 selected and "XY" coming in, the result is "hXYo" with the caret at 3.
  const auto start = static_cast<size_t>(SelectionStart());
  const auto end = static_cast<size_t>(SelectionEnd());
  std::string next = text.substr(0, start);
  size_t room = with.size();
  if (characterLimit > 0) {
    const size_t kept = text.size() - (end - start);
    const auto limit = static_cast<size_t>(characterLimit);
    // With a limit of 6 and 2 characters kept outside the selection, 4 may come in. The first test
    // keeps the unsigned subtraction from wrapping when the kept text already fills the limit.
    room = kept >= limit ? 0 : std::min(room, limit - kept);
  }
  next.append(with.substr(0, room));
  next.append(text, end, std::string::npos);
  const bool changed = next != text;
  text = std::move(next);
  caret = anchor = static_cast<int>(start + room);
  UpdateLabels();
  if (changed && notify) onValueChanged.Invoke(text);
}

void InputField::Type(std::string_view characters) {
  std::string typed;
  for (char c : characters) {
    // Bytes from 0x80 up fail whether char is signed (negative) or unsigned (too large).
    if (c >= 0x20 && c < 0x7F) typed.push_back(c);
  }
  if (typed.empty() && anchor == caret) return;
  ReplaceSelection(typed, true);
}

void InputField::Backspace() {
  // With nothing selected, selects the one character before the caret, so ReplaceSelection does
  // the removal: caret 3 removes index 2 and ends at 2.
  if (anchor == caret) {
    if (caret == 0) return;
    anchor = caret - 1;
  }
  ReplaceSelection({}, true);
}

void InputField::Delete() {
  // Mirrors Backspace, but the caret keeps its index because the removed range starts there.
  if (anchor == caret) {
    if (caret >= static_cast<int>(text.size())) return;
    anchor = caret + 1;
  }
  ReplaceSelection({}, true);
}

void InputField::OnCreate() {
  // Loaded fields bypass SetText, so the limit is applied here, without a notification.
  text = Cut(text);
  caret = anchor = static_cast<int>(text.size());
  UpdateLabels();
}

void InputField::OnFrame() {
  if (!focused) return;
  // A press that went to anything else takes the focus away (the event system ran before us).
  if (Input::GetTouchDown()) {
    const UiEventSystem* ui = UiEventSystem::Current();
    if (ui == nullptr || ui->PressTarget() != &GetObject()) {
      Unfocus();
      // Skips the keys too, so what is pressed in the same frame does not land in the field just
      // left.
      return;
    }
  }
  const bool shift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
  if (Input::GetKeyDown(KeyCode::LeftArrow)) MoveCaret(-1, shift);
  if (Input::GetKeyDown(KeyCode::RightArrow)) MoveCaret(1, shift);
  if (Input::GetKeyDown(KeyCode::Home)) MoveCaretToEnd(false, shift);
  if (Input::GetKeyDown(KeyCode::End)) MoveCaretToEnd(true, shift);
  std::string typed;
  // Keys that go down in one frame are typed in enum order and in one call, so they raise
  // onValueChanged at most once.
  for (size_t k = 1; k < kKeyCodeCount; ++k) {
    const auto key = static_cast<KeyCode>(k);
    if (!Input::GetKeyDown(key)) continue;
    if (const char c = KeyCharacter(key, shift)) typed.push_back(c);
  }
  if (!typed.empty()) Type(typed);
  if (Input::GetKeyDown(KeyCode::Backspace)) Backspace();
  if (Input::GetKeyDown(KeyCode::Delete)) Delete();
  // Comes last, so a character typed in the same frame as Return is already in the text onEndEdit
  // sends.
  if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter)) Unfocus();
}

void InputField::OnPointerDown(const PointerEvent& event) {
  if (!interactable) return;
  const int at = IndexAt(event.position, event.pressEventCamera);
  // Must precede Select, whose label update shows the '|' and hides the placeholder by this flag.
  focused = true;
  Select(at, at);
}

void InputField::OnDrag(const PointerEvent& event) {
  if (!interactable || !focused) return;
  // The anchor stays where the press put it; only the caret follows the pointer.
  Select(anchor, IndexAt(event.position, event.pressEventCamera));
}

// Measures the stored text, not the label's, so the '|' shown there shifts nothing. Centred in a
// box around 0, a text 100 wide with 30 before the index gives -50 + 30 = -20.
float InputField::CaretX(int index) const {
  const Text* label = textComponent.Get();
  const RectTransform* rect = label != nullptr ? label->GetComponent<RectTransform>() : nullptr;
  const std::shared_ptr<const Font> font = label != nullptr ? label->GetFont() : nullptr;
  if (rect == nullptr || font == nullptr) return 0.0f;
  TextStyle style;
  style.fontSize = label->fontSize;
  style.alignment = label->alignment;
  style.wrap = false;
  const auto cut = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(text.size())));
  const float before =
      MeasureText(*font, ParsePlainText(std::string_view(text).substr(0, cut)), style);
  const float whole = MeasureText(*font, ParsePlainText(text), style);
  const UiRect box = rect->Rect();
  switch (label->alignment) {
    case TextAlign::Left:
      return box.min.x + before;
    case TextAlign::Center:
      return box.Center().x - whole * 0.5f + before;
    case TextAlign::Right:
      return box.Max().x - whole + before;
  }
  return box.min.x + before;
}

int InputField::IndexAt(Vec2 screen, const Camera* camera) const {
  const Text* label = textComponent.Get();
  const RectTransform* rect = label != nullptr ? label->GetComponent<RectTransform>() : nullptr;
  Vec2 local;
  // With no label rect to measure against, or a point that cannot be mapped to it, the caret goes
  // to the end of the text.
  if (rect == nullptr ||
      !RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, screen, camera, local))
    return static_cast<int>(text.size());
  int best = 0;
  float bestDistance = std::abs(CaretX(0) - local.x);
  for (int i = 1; i <= static_cast<int>(text.size()); ++i) {
    const float distance = std::abs(CaretX(i) - local.x);
    // Strictly nearer, so a tie keeps the left boundary: with boundaries at 0, 10 and 20, 14 gives
    // index 1 and so does 15.
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

void InputField::ListTextures(std::vector<std::shared_ptr<const UiTexture>>& out) const {
  // The texture PopulateMesh shades with, listed whether or not anything is selected.
  out.push_back(UiTexture::White());
}

void InputField::PopulateMesh(UiMeshBuilder& builder) const {
  const Text* label = textComponent.Get();
  if (!focused || anchor == caret || label == nullptr) return;
  const RectTransform* rect = label->GetComponent<RectTransform>();
  const std::shared_ptr<const Font> font = label->GetFont();
  if (rect == nullptr || font == nullptr) return;
  const UiRect box = rect->Rect();
  const float height = LineHeight(*font, label->fontSize) * label->lineSpacing;
  // The line's centre, from which the quad reaches half a height each way: top-aligned under y 50
  // with height 20, it is 40.
  const float middle = label->verticalAlignment == TextVerticalAlign::Top ? box.Max().y - height / 2
                       : label->verticalAlignment == TextVerticalAlign::Bottom
                           ? box.min.y + height / 2
                           : box.Center().y;
  // From the label's space into this object's, where the builder draws.
  const Transform& from = label->GetTransform();
  const Transform& to = GetTransform();
  auto here = [&](Vec2 p) {
    return Vec2(to.InverseTransformPoint(from.TransformPoint(Vec3(p, 0.0f))));
  };
  const Vec2 low = here(Vec2(CaretX(SelectionStart()), middle - height / 2));
  const Vec2 high = here(Vec2(CaretX(SelectionEnd()), middle + height / 2));
  // The two transforms may flip an axis, so the corners are sorted again. Two opposite corners
  // describe the quad only while the label is not rotated against this object.
  const UiRect shade{glm::min(low, high), glm::abs(high - low)};
  builder.AddQuad(shade, Vec2(0.0f), Vec2(1.0f), selectionColor, UiTexture::White());
}

void InputField::UpdateLabels() {
  if (Text* label = textComponent.Get()) {
    // The mark goes into a copy, never into `text`: "ab" with the caret at 1 shows "a|b". With a
    // selection the plain text is shown, so its characters line up with the shading CaretX places.
    if (focused && anchor == caret) {
      std::string shown = text;
      shown.insert(static_cast<size_t>(caret), 1, '|');
      label->text = std::move(shown);
    } else {
      label->text = text;
    }
  }
  if (Text* hint = placeholder.Get()) hint->SetEnabled(text.empty() && !focused);
}

}  // namespace sr
