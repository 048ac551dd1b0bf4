/*
 * Registers the render components under the names that data uses for them, and gives the asset
 * database LoadModel as its model reader. Call it before loading data that names these types or
 * needs a model; renaming a string breaks data using the old name.
 */
#include "engine/render/RenderTypes.h"

#include "engine/data/AssetDatabase.h"
#include "engine/data/TypeRegistry.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Light.h"
#include "engine/render/ModelLoader.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/Renderer.h"

namespace sr {

void RegisterRenderTypes() {
  TypeRegistry& registry = TypeRegistry::Global();
  registry.Register<MeshRenderer>("MeshRenderer");
  registry.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
  registry.Register<Light>("Light");
  registry.Register<Fog>("Fog");
  registry.Register<Sky>("Sky");
  registry.Register<BlobShadow>("BlobShadow");
  registry.Register<ParticleSystem>("ParticleSystem");
  registry.Register<PostProcessVolume>("PostProcessVolume");
  AssetDatabase::SetModelReader(&LoadModel);
}

}  // namespace sr
