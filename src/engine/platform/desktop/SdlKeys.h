#pragma once

#include "engine/input/KeyCode.h"

namespace sr {

/// The engine's key for an SDL scancode (a physical key position, as KeyCode names keys);
/// KeyCode::None for keys the engine does not know.
KeyCode KeyFromScancode(int scancode);

}  // namespace sr
