#pragma once

// Turns a number into the rich-text sprite tags of its digits, for labels whose sprite set is a
// digit theme (sprites 0 to 9 are the digits).

#include <string>

namespace spellrun {

/// Number to digit sprite tags; no state.
class NumberConverter {
 public:
  /// "<sprite=D>" for each decimal digit D of `num` in order; the sign is dropped (−45 gives the
  /// tags of 4 and 5, 0 the single tag of 0).
  static std::string ConvertNumberToString(int num);
};

}  // namespace spellrun
