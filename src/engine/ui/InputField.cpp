#include "engine/ui/InputField.h"

#include <utility>

#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEventSystem.h"

namespace sr {
namespace {

// The character a key types, or 0.
char KeyCharacter(KeyCode key, bool shift) {
  const int k = static_cast<int>(key);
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
    default:
      return 0;
  }
}

}  // namespace

void InputField::Describe(TypeBuilder<InputField>& type) {
  type.Field("interactable", &InputField::interactable)
      .Field("characterLimit", &InputField::characterLimit)
      .Field("text", &InputField::text)
      .Field("textComponent", &InputField::textComponent)
      .Field("placeholder", &InputField::placeholder)
      .Field("onValueChanged", &InputField::onValueChanged)
      .Field("onEndEdit", &InputField::onEndEdit)
      .Method("SetText", &InputField::SetText);
}

std::string InputField::Cut(std::string value) const {
  if (characterLimit > 0 && value.size() > static_cast<size_t>(characterLimit))
    value.resize(static_cast<size_t>(characterLimit));
  return value;
}

void InputField::Change(std::string value, bool notify) {
  value = Cut(std::move(value));
  const bool changed = value != text;
  text = std::move(value);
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
  focused = true;
  UpdateLabels();
}

void InputField::Unfocus() {
  if (!focused) return;
  focused = false;
  UpdateLabels();
  onEndEdit.Invoke(text);
}

void InputField::Type(std::string_view characters) {
  std::string next = text;
  for (char c : characters) {
    if (c >= 0x20 && c < 0x7F) next.push_back(c);
  }
  Change(std::move(next), true);
}

void InputField::Backspace() {
  if (text.empty()) return;
  Change(text.substr(0, text.size() - 1), true);
}

void InputField::OnCreate() {
  text = Cut(text);
  UpdateLabels();
}

void InputField::OnFrame() {
  if (!focused) return;
  // A press that went to anything else takes the focus away (the event system ran before us).
  if (Input::GetTouchDown()) {
    const UiEventSystem* ui = UiEventSystem::Current();
    if (ui == nullptr || ui->PressTarget() != &GetObject()) {
      Unfocus();
      return;
    }
  }
  const bool shift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
  std::string typed;
  for (size_t k = 1; k < kKeyCodeCount; ++k) {
    const auto key = static_cast<KeyCode>(k);
    if (!Input::GetKeyDown(key)) continue;
    if (const char c = KeyCharacter(key, shift)) typed.push_back(c);
  }
  if (!typed.empty()) Type(typed);
  if (Input::GetKeyDown(KeyCode::Backspace)) Backspace();
  if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter)) Unfocus();
}

void InputField::OnPointerClick(const PointerEvent&) {
  if (interactable) Focus();
}

void InputField::UpdateLabels() {
  if (Text* label = textComponent.Get()) label->text = focused ? text + "|" : text;
  if (Text* hint = placeholder.Get()) hint->SetEnabled(text.empty() && !focused);
}

}  // namespace sr
