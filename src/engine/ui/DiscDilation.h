#pragma once

#include <vector>

namespace sr {

/// Widens a coverage image (values 0..1, `width` × `height`, row by row) by a disc: each pixel
/// of the result is the largest coverage within `radius` pixels of it (dx² + dy² ≤ radius²),
/// and pixels beyond the image count as none. A painted outline around a glyph is this.
std::vector<float> DilateByDisc(const std::vector<float>& coverage, int width, int height,
                                int radius);

}  // namespace sr
