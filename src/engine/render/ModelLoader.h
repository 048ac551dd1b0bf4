#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/DataError.h"
#include "engine/data/IdScope.h"

namespace sr {

class Scene;
class SceneObject;

/// Reads a glTF 2.0 model (`.gltf` with its buffers beside it, or `.glb`) and builds it as a
/// detached tree of scene objects, one per node with the node's name, placement and children: the
/// model's one root node is the tree's root, or several hang under an object named after the file.
/// A node with a skin or morph targets gets a SkinnedMeshRenderer (bones: the joints' transforms),
/// any other node with a mesh a MeshRenderer; each primitive is a sub-mesh with its own material.
/// Node k is recorded in `ids` under id k + 1. glTF's right-handed space is mirrored along x into
/// the engine's left-handed one. Buffers may only be embedded or files beside the model. On any
/// fault nothing is built, the faults (naming `label`) go to `errors` and the result is nullptr.
SceneObject* LoadModel(Scene& scene, const std::filesystem::path& file, const std::string& label,
                       IdScope& ids, std::vector<DataError>& errors);

}  // namespace sr
