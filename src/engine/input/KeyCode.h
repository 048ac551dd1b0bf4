#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sr {

/// A physical key, named after what it shows on a US keyboard. Platforms translate their own
/// codes (SDL scancodes, DOM `KeyboardEvent.code`, Android's Back) into these; the phone's Back
/// key arrives as Escape.
enum class KeyCode : uint8_t {
  // clang-format off
  None,
  // Letters. Names: "a" … "z".
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  // The digit row. Names: "0" … "9".
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  // Keypad digits. Names: "[0]" … "[9]".
  Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  // Editing and control keys. Names as noted.
  Escape,       ///< "escape" (also the phone's Back key)
  Space,        ///< "space"
  Return,       ///< "return"
  KeypadEnter,  ///< "enter"
  Backspace,    ///< "backspace"
  Tab,          ///< "tab"
  Delete,       ///< "delete"
  Insert,       ///< "insert"
  Home,         ///< "home"
  End,          ///< "end"
  PageUp,       ///< "page up"
  PageDown,     ///< "page down"
  UpArrow,      ///< "up"
  DownArrow,    ///< "down"
  LeftArrow,    ///< "left"
  RightArrow,   ///< "right"
  // Function keys. Names: "f1" … "f12".
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  // Modifiers.
  LeftShift,     ///< "left shift"
  RightShift,    ///< "right shift"
  LeftControl,   ///< "left ctrl"
  RightControl,  ///< "right ctrl"
  LeftAlt,       ///< "left alt"
  RightAlt,      ///< "right alt"
  // Punctuation.
  Minus,         ///< "-"
  Equals,        ///< "="
  LeftBracket,   ///< "["
  RightBracket,  ///< "]"
  Backslash,     ///< "\"
  Semicolon,     ///< ";"
  Quote,         ///< "'"
  BackQuote,     ///< "`"
  Comma,         ///< ","
  Period,        ///< "."
  Slash,         ///< "/"
  Count          ///< number of codes; not a key
  // clang-format on
};

/// Number of KeyCode values, None included.
inline constexpr size_t kKeyCodeCount = static_cast<size_t>(KeyCode::Count);

/// The key's name: lower case, words separated by one space ("a", "7", "[7]", "escape",
/// "page up", "left shift", "f5"). "none" for KeyCode::None; "" for values outside the enum.
std::string_view KeyName(KeyCode key);

/// The key with this name, compared without regard to ASCII case ("Escape", "ESCAPE" and
/// "escape" are one key). KeyCode::None for "none" and for names no key has.
KeyCode KeyFromName(std::string_view name);

}  // namespace sr
