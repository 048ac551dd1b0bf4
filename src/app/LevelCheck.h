#pragma once

#include <filesystem>
#include <vector>

#include "engine/data/DataError.h"

namespace sr {

/// Checks every level under `assetsDir`/templates/levels, built as the game builds it, against
/// what the levels are authored with: a start tile; a finish tile with an enabled "Endpoint"
/// trigger on it; a "WallLeft" wall along the left and a "WallRight" along the right of every
/// tile; every active object carrying one of StageEditorScripts::PARENTING_TAGS inside the
/// tiles' bounds and standing on a tile; every "Trap" collider under a TrapType of a known kind;
/// every enchantable kind tagged as its kind and carrying an EnchantHighlight of its kind with a
/// glow and a collider; and the level listed by MainScene's GameController, its replay
/// assets/replays/Level<N>.replay (N from 1) readable and stating that scene and that level. Each
/// fault names the level's file, the JSON pointer of the object in it (as far as the file spells
/// the object out) and the object.
std::vector<DataError> CheckLevels(const std::filesystem::path& assetsDir);

}  // namespace sr
