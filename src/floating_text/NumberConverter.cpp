/*
 * Writes the number out in decimal, then wraps each character except a sign in its own sprite tag.
 */
#include "floating_text/NumberConverter.h"

namespace spellrun {

std::string NumberConverter::ConvertNumberToString(int num) {
  const std::string digits = std::to_string(num);
  std::string tags;
  // A tag for one digit is exactly ten characters long, so this single reservation covers the
  // whole result.
  tags.reserve(digits.size() * 10);
  for (char c : digits) {
    if (c == '-' || c == '+') continue;
    tags += "<sprite=";
    tags += c;
    tags += '>';
  }
  return tags;
}

}  // namespace spellrun
