#pragma once

#include "engine/render/gl/GlApi.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/FrameSystem.h"
#include "engine/math/Math.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/gl/GlProgram.h"
#include "engine/render/gl/GlUiRenderer.h"

namespace sr {

class Scene;
class Camera;
class Sky;

/// Draws the scene with OpenGL 3.3 core or GLES 3: the 3D scene through Camera::Main() into an
/// offscreen colour buffer (one instanced draw per batch of the RenderQueue), then the
/// post-processing pass onto the output framebuffer. Whoever owns the context creates it, makes
/// it current, calls Initialise and adds the renderer to the scene's systems; every call after
/// that needs the same context current.
class GlRenderer final : public FrameSystem {
 public:
  /// What the last frame cost, as issued to GL.
  struct FrameStats {
    int drawCalls = 0;     ///< scene draws, the post-processing pass and the UI batches
    int stateChanges = 0;  ///< bindings between draws (see RenderQueue::CountStateChanges)
    int instances = 0;
  };

  explicit GlRenderer(Scene& scene);
  /// Frees the GL objects; the context must still be current.
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  /// Builds shaders and buffers on the current context. False, having logged why, when the
  /// context cannot run them; the renderer then draws nothing.
  bool Initialise();
  bool IsInitialised() const { return ready; }

  /// FrameStage::Render: draws the scene through the main camera into `outputFramebuffer` at
  /// Screen::width × Screen::height. With no main camera only the sky is drawn.
  void Render() override;
  /// Has the next frame make ready for the scene as loaded: room for what it can draw (see
  /// RenderQueue::Reserve) and its UI textures uploaded over the frames after, so what a scene
  /// first shows in play (a panel, a row of effects) finds its storage and textures ready. The
  /// first frame a renderer draws does the same, for a scene loaded before it was added.
  void SceneLoaded() override;
  /// Draws the scene from `view` at `width` × `height` pixels.
  void RenderFrom(const RenderView& view, int width, int height);

  /// The output's pixels after a frame: RGBA, rows top first.
  std::vector<uint8_t> ReadPixels(int width, int height) const;

  /// The framebuffer the graded image goes to; 0 (the default) is the window.
  GLuint outputFramebuffer = 0;
  /// Fills the view where nothing is drawn, unless the scene has fog (then the fog colour) or
  /// a sky (then the sky).
  Color skyColor{0.55f, 0.75f, 0.95f, 1.0f};

  const FrameStats& LastStats() const { return stats; }
  const RenderQueue& Queue() const { return queue; }

 private:
  struct GpuMesh {
    uint64_t meshId = 0;  // Mesh::id of what it holds; 0: a free slot
    GLuint vao = 0, vertices = 0, indices = 0;
    GLuint skin = 0;      // bone indices and weights, for skinned meshes
    GLuint emission = 0;  // per-vertex emission, for meshes that have it
    uint64_t version = 0;
    size_t vertexCount = 0;
    uint64_t lastUsed = 0;
  };
  void PrepareForScene();
  GpuMesh& Upload(const Mesh& mesh);
  GpuMesh& MeshSlot(uint64_t meshId);
  void ReserveMeshes(size_t count);
  void EraseMeshSlot(size_t slot);
  void ForgetUnused();
  GLuint Texture(const std::string& name);
  void EnsureTarget(int width, int height);
  void DrawScene(const RenderView& view);
  void DrawSky(const Sky& sky, const RenderView& view);
  void SetFrameUniforms(const RenderView& view);
  void SetMaterial(const Material& material);
  void BindBones(const std::vector<Mat4>* bones);
  void Release(GpuMesh& gpu);
  void BindSprites(const Material& material, bool sprites);
  void UploadParticleAtlas();
  void PostProcess(int width, int height);
  void ReleaseTarget();

  Scene& scene;
  RenderQueue queue;
  gl::GlProgram sceneProgram, postProgram, skyProgram;
  GlUiRenderer ui;  // the canvases, drawn over the graded image
  GLuint instanceBuffer = 0;
  GLuint particleAtlas = 0;  // the painted particle sprites
  bool spritesBound = false;
  const std::vector<Mat4>* bonesBound = nullptr;  // the palette in uBones, nullptr: not skinning
  size_t instanceCapacity = 0;                    // bytes of storage the instance buffer has
  GLuint emptyVao = 0;
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
  int targetWidth = 0, targetHeight = 0;
  // GPU copies by Mesh::id, open addressing with linear probing over a power-of-two table kept
  // from frame to frame and at most half full: a mesh drawn the first time takes a slot, not
  // a node from the heap.
  std::vector<GpuMesh> meshes;
  size_t meshCount = 0;
  std::unordered_map<std::string, GLuint> textures;  // 0: failed to load, asked once
  FrameStats stats;
  uint64_t frame = 0;
  bool ready = false;
  bool warnedNoCamera = false;
  bool sceneToPrepare = true;  // a scene was loaded (or none seen yet) since the last frame
};

}  // namespace sr
