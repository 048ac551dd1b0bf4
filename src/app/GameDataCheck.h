#pragma once

#include <filesystem>
#include <vector>

#include "engine/data/DataError.h"

namespace sr {

/// What the game needs of its data beyond types, checked on every scene under `assetsDir`:
/// exactly one GameController per scene that has one; its required references set (every
/// level and character, both joysticks, the enchant pointer); each list naming templates of the
/// kind it expects (levels carry LevelSettings, characters a PlayerController); a reward per
/// level; a sane enchant pointer; and every level winnable: a start tile, a finish tile, an
/// "Endpoint" trigger ahead of the start and floor under the runner's path up to it.
/// Returns every fault, naming the file and the JSON path.
std::vector<DataError> CheckGameData(const std::filesystem::path& assetsDir);

}  // namespace sr
