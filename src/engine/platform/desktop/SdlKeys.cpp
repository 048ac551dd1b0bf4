/*
 * Translates SDL scancodes into the engine's key codes, keeping no state between calls.
 * KeyFromScancode tries four range checks first, where the key follows from the distance into the
 * range, then searches a table for the keys outside those ranges. A scancode that matches neither
 * gives KeyCode::None.
 */
#include "engine/platform/desktop/SdlKeys.h"

#include <SDL.h>

namespace sr {
namespace {

// Relies on KeyCode values being consecutive from `first`; nothing is checked here, so the caller
// must keep `steps` inside the run.
KeyCode Offset(KeyCode first, int steps) {
  return static_cast<KeyCode>(static_cast<int>(first) + steps);
}

struct Single {
  SDL_Scancode scancode;
  KeyCode key;
};

// Each scancode appears once, but two may share a key, as Escape and the Back key do.
constexpr Single kSingles[] = {
    {SDL_SCANCODE_0, KeyCode::Alpha0},
    {SDL_SCANCODE_KP_0, KeyCode::Keypad0},
    {SDL_SCANCODE_ESCAPE, KeyCode::Escape},
    {SDL_SCANCODE_AC_BACK, KeyCode::Escape},  // the phone's Back key
    {SDL_SCANCODE_SPACE, KeyCode::Space},
    {SDL_SCANCODE_RETURN, KeyCode::Return},
    {SDL_SCANCODE_KP_ENTER, KeyCode::KeypadEnter},
    {SDL_SCANCODE_BACKSPACE, KeyCode::Backspace},
    {SDL_SCANCODE_TAB, KeyCode::Tab},
    {SDL_SCANCODE_DELETE, KeyCode::Delete},
    {SDL_SCANCODE_INSERT, KeyCode::Insert},
    {SDL_SCANCODE_HOME, KeyCode::Home},
    {SDL_SCANCODE_END, KeyCode::End},
    {SDL_SCANCODE_PAGEUP, KeyCode::PageUp},
    {SDL_SCANCODE_PAGEDOWN, KeyCode::PageDown},
    {SDL_SCANCODE_UP, KeyCode::UpArrow},
    {SDL_SCANCODE_DOWN, KeyCode::DownArrow},
    {SDL_SCANCODE_LEFT, KeyCode::LeftArrow},
    {SDL_SCANCODE_RIGHT, KeyCode::RightArrow},
    {SDL_SCANCODE_LSHIFT, KeyCode::LeftShift},
    {SDL_SCANCODE_RSHIFT, KeyCode::RightShift},
    {SDL_SCANCODE_LCTRL, KeyCode::LeftControl},
    {SDL_SCANCODE_RCTRL, KeyCode::RightControl},
    {SDL_SCANCODE_LALT, KeyCode::LeftAlt},
    {SDL_SCANCODE_RALT, KeyCode::RightAlt},
    {SDL_SCANCODE_MINUS, KeyCode::Minus},
    {SDL_SCANCODE_EQUALS, KeyCode::Equals},
    {SDL_SCANCODE_LEFTBRACKET, KeyCode::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, KeyCode::RightBracket},
    {SDL_SCANCODE_BACKSLASH, KeyCode::Backslash},
    {SDL_SCANCODE_SEMICOLON, KeyCode::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, KeyCode::Quote},
    {SDL_SCANCODE_GRAVE, KeyCode::BackQuote},
    {SDL_SCANCODE_COMMA, KeyCode::Comma},
    {SDL_SCANCODE_PERIOD, KeyCode::Period},
    {SDL_SCANCODE_SLASH, KeyCode::Slash},
};

}  // namespace

// SDL numbers the letters, the digits 1 to 9, the keypad digits 1 to 9 and F1 to F12 in runs;
// the engine's codes run the same way, with 0 first where SDL puts it last.
KeyCode KeyFromScancode(int scancode) {
  // SDL_SCANCODE_C lies 2 past SDL_SCANCODE_A, so it becomes KeyCode::A + 2.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return Offset(KeyCode::A, scancode - SDL_SCANCODE_A);
  // Must stop at 9: SDL's 0 comes right after it and would turn into the code following Alpha9,
  // not Alpha0.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return Offset(KeyCode::Alpha1, scancode - SDL_SCANCODE_1);
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
    return Offset(KeyCode::Keypad1, scancode - SDL_SCANCODE_KP_1);
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
    return Offset(KeyCode::F1, scancode - SDL_SCANCODE_F1);
  for (const Single& single : kSingles) {
    if (single.scancode == scancode) return single.key;
  }
  // F13, for example, is past the last range and not in the table, so it ends here.
  return KeyCode::None;
}

}  // namespace sr
