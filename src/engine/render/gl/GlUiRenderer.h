#pragma once

#include "engine/render/gl/GlApi.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/gl/GlProgram.h"
#include "engine/ui/UiMesh.h"

namespace sr {

class Scene;
class UiTexture;

/// Draws every canvas of a scene over what the bound framebuffer holds: the UI draw list
/// (BuildUiDrawList) as alpha-blended quads, one draw per batch, rounded corners cut by a
/// signed distance in the fragment shader. Needs the same current context for its whole life.
class GlUiRenderer {
 public:
  GlUiRenderer() = default;
  /// Frees the GL objects; the context must still be current.
  ~GlUiRenderer();
  GlUiRenderer(const GlUiRenderer&) = delete;
  GlUiRenderer& operator=(const GlUiRenderer&) = delete;

  /// Builds the shader and buffers; false, having logged why, when the context cannot run them.
  bool Initialise();
  bool IsInitialised() const { return ready; }

  /// Draws the scene's canvases into the bound framebuffer of `width` × `height` pixels. Depth
  /// testing and face culling are off while it draws and restored after.
  void Render(Scene& scene, int width, int height);
  /// Draws a ready draw list the same way.
  void Draw(const UiDrawList& list, int width, int height);
  /// Takes note of every texture the scene's UI may draw, shown or not; each Render after it
  /// uploads one of those not on the GPU yet, so a panel first shown in play (the results, the
  /// joystick) finds its textures there and makes no mipmaps in that frame.
  void Prepare(const Scene& scene);
  /// Whether `texture` has its copy on the GPU.
  bool HasUploaded(const UiTexture& texture) const;

  /// Draw calls issued by the last Render.
  int LastDrawCalls() const { return drawCalls; }

 private:
  GLuint Texture(const UiTexture& texture);

  gl::GlProgram program;
  GLuint vao = 0, vertexBuffer = 0, indexBuffer = 0;
  GLint screenUniform = -1, texturesUniform = -1, coverageUniform = -1;
  std::unordered_map<uint64_t, GLuint> textures;           // by UiTexture::Id()
  std::vector<std::shared_ptr<const UiTexture>> toUpload;  // noted by Prepare, last first
  UiDrawList list;
  int drawCalls = 0;
  bool ready = false;
};

}  // namespace sr
