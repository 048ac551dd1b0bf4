#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/data/DataError.h"
#include "engine/data/IdScope.h"

namespace sr {

class AssetDatabase;
class Scene;
class SceneObject;

/// Which top-level shape a data file has: a scene lists its root objects under "objects"; a
/// template has exactly one object under "root".
enum class DataFileKind { Scene, Template };

/// Deepest object nesting a file may build, template instances counted with their own depth:
/// loading and copying walk trees recursively, so a deeper file is refused instead.
inline constexpr size_t kMaxObjectDepth = 128;

/// Builds the objects of one data file, detached from the scene, in two phases: every object and
/// component first, then the references between them by the file's local ids. On any fault
/// nothing is kept: what was built is destroyed, the faults are appended to `errors` and the
/// result is false.
bool LoadDataFile(Scene& scene, AssetDatabase& assets, DataFileKind kind, const std::string& file,
                  const std::string& text, std::vector<SceneObject*>& roots, IdScope& ids,
                  std::vector<DataError>& errors);

}  // namespace sr
