#pragma once

namespace sr {

/// Registers the renderer's components with the type registry, so data can name them:
/// MeshRenderer, SkinnedMeshRenderer, Light, Fog, Sky, BlobShadow, ParticleSystem,
/// PostProcessVolume.
void RegisterRenderTypes();

}  // namespace sr
