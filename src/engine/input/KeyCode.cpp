/*
 * Maps key codes to names and back through one table in enum order: KeyName indexes it directly,
 * while KeyFromName scans it for a match that ignores ASCII case.
 */
#include "engine/input/KeyCode.h"

#include <array>

namespace sr {
namespace {

// Indexed by KeyCode; the static_assert below keeps it in step with the enum.
// clang-format off
constexpr std::array<std::string_view, kKeyCodeCount> kNames = {
    "none",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
    "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]",
    "escape", "space", "return", "enter", "backspace", "tab", "delete", "insert", "home", "end",
    "page up", "page down", "up", "down", "left", "right",
    "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12",
    "left shift", "right shift", "left ctrl", "right ctrl", "left alt", "right alt",
    "-", "=", "[", "]", "\\", ";", "'", "`", ",", ".", "/",
};
// clang-format on
static_assert(kNames.back() == "/", "every KeyCode has a name, in enum order");

// Only ASCII capitals change, whatever the locale: 'Q' is 16 past 'A' and becomes 'q', 16 past
// 'a'.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // Equal sizes also keep b[i] in range in the loop below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string_view KeyName(KeyCode key) {
  const auto index = static_cast<size_t>(key);
  return index < kNames.size() ? kNames[index] : std::string_view();
}

KeyCode KeyFromName(std::string_view name) {
  // Starts past None, so "none" runs off the end like an unknown name, and InputSystem::KeyDown
  // warns about it too.
  for (size_t i = 1; i < kNames.size(); ++i) {
    if (EqualsIgnoringCase(kNames[i], name)) return static_cast<KeyCode>(i);
  }
  return KeyCode::None;
}

}  // namespace sr
