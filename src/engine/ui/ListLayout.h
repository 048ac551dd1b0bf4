#pragma once

#include "engine/core/Behaviour.h"
#include "engine/data/FieldCodecFwd.h"

namespace sr {

/// Stacks the active child rects of its object one after another, top to bottom (or left to
/// right), `spacing` apart inside `padding`, each keeping its own size across the stacking axis
/// as its anchors give it; with fitContent its own rect grows or shrinks along that axis to hold
/// them (the content of a scroll view). Children added by code line up from the next frame on.
/// Needs a RectTransform on its object and on each child.
class ListLayout final : public Behaviour {
 public:
  bool horizontal = false;  ///< false: a column from the top; true: a row from the left
  float spacing = 0.0f;     ///< between neighbours, canvas units
  float padding = 0.0f;     ///< before the first and after the last, canvas units
  bool fitContent = true;   ///< size this rect along the axis to its children

  static void Describe(TypeBuilder<ListLayout>& type);

  /// Places the children now.
  void Arrange();

  void OnStart() override;
  /// Arranges again, so children added or resized during the frame are placed before drawing.
  void OnLateFrame() override;
};

}  // namespace sr
