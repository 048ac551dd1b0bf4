#pragma once

namespace sr {

/// Registers the UI component types with the data layer: Canvas, RectTransform, RaycastTarget,
/// and Camera (which canvases refer to). Safe to call more than once.
void RegisterUiTypes();

}  // namespace sr
