#pragma once

// A level's look: the materials its tagged tiles and the distant ground take, and the main
// light's colour. Data only; carried by each level template (on its root or any descendant) and
// applied by the GameController when it builds the level.

#include "engine/core/Behaviour.h"
#include "engine/data/TypeRegistry.h"
#include "engine/math/Math.h"
#include "engine/render/Material.h"

namespace spellrun {

/// The materials and light colour of one level's theme.
class LevelSettings final : public sr::Behaviour {
 public:
  sr::MaterialRef floor;          ///< every level object tagged "Floor"
  sr::MaterialRef wall;           ///< every level object tagged "WallLeft" or "WallRight"
  sr::MaterialRef start;          ///< every level object tagged "StartTile"
  sr::MaterialRef finish;         ///< every level object tagged "FinishTile"
  sr::MaterialRef distantGround;  ///< the distant ground around the level
  sr::Color mainLightColor;       ///< the main light's colour

  /// The six fields above, by their own names.
  static void Describe(sr::TypeBuilder<LevelSettings>& type);
};

}  // namespace spellrun
