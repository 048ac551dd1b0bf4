#pragma once

#include <string>
#include <vector>

namespace sr {

/// Checks that every byte stb_truetype can be led to read in `bytes` lies inside them, so a
/// damaged or hostile .ttf is refused instead of read out of bounds: the table directory, the
/// tables stb_truetype looks up, every glyph outline (with composites free of cycles), the
/// character map it picks and the kerning tables. Accepts single TrueType faces with glyph
/// outlines only. Returns an empty string, or what is wrong.
std::string CheckTrueType(const std::vector<unsigned char>& bytes);

}  // namespace sr
