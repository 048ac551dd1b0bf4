#pragma once

// A level's look: the materials its tagged tiles and the distant ground take, the main light's
// colour, the fog and sky, and the colours of the win confetti. Data only; carried by each level
// template (on its root or any descendant) and applied by the GameController when it builds the
// level.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/data/FieldCodecFwd.h"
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
  sr::Color fogColor{0.75f, 0.85f, 0.95f, 1.0f};  ///< the fog's and the sky's horizon colour
  sr::Color skyColor{0.38f, 0.62f, 0.95f, 1.0f};  ///< the sky straight up
  std::vector<sr::Color> confettiColors;          ///< the win confetti's colours; none: its own

  /// The fields above, by their own names.
  static void Describe(sr::TypeBuilder<LevelSettings>& type);
};

}  // namespace spellrun
