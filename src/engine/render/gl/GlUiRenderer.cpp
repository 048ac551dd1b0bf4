/*
 * Turns a scene's UI draw list into GL draws and keeps the GPU copies of its textures. Initialise
 * has to succeed before anything is drawn; until then Draw returns early. Render builds the list,
 * has Draw upload its geometry once and issue the batches in order, then may use the rest of the
 * frame to upload one texture queued by Prepare. Both paths go through Texture, whose map by
 * texture id makes each upload happen once; the entries live until the destructor.
 */
#include "engine/render/gl/GlUiRenderer.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/gl/GlTexture.h"
#include "engine/ui/UiTexture.h"

namespace sr {
namespace {

// Shared by GL 3.3 core and GLES 3.0 behind GlProgram's prefix.
constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aShape;  // half size, radius, feather
layout(location = 5) in float aTexture;  // which of the batch's textures
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec4 vShape;
flat out int vTexture;
void main() {
  vUv = aUv;
  vTexture = int(aTexture + 0.5);
  vColor = aColor;
  vLocal = aLocal;
  vShape = aShape;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// A one-channel texel becomes white with its red as alpha, so the vertex colour tints it. The
// shape test computes d, the signed distance to a rounded rectangle centred on vLocal's origin,
// negative inside. With half size (50, 20) and radius 8, the point (50, 0) gives q = (8, -12) and
// d = 0, so half the alpha remains; the corner (50, 20) gives d of about 3.3 and is cut away. The
// ramp is about a pixel wide, or as wide as the feather if that is more. Quads with neither radius
// nor feather skip the test.
constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec4 vShape;
flat in int vTexture;
uniform sampler2D uTextures[8];
uniform int uCoverage[8];  // 1: that texture holds coverage in red (font atlas)
layout(location = 0) out vec4 fragColor;
// Samplers may only be indexed by constants here (GLES 3), hence the chain; the gradients are
// taken outside it, where every fragment of a quad agrees.
vec4 Sample(int slot, vec2 uv, vec2 dx, vec2 dy) {
  if (slot == 0) return textureGrad(uTextures[0], uv, dx, dy);
  if (slot == 1) return textureGrad(uTextures[1], uv, dx, dy);
  if (slot == 2) return textureGrad(uTextures[2], uv, dx, dy);
  if (slot == 3) return textureGrad(uTextures[3], uv, dx, dy);
  if (slot == 4) return textureGrad(uTextures[4], uv, dx, dy);
  if (slot == 5) return textureGrad(uTextures[5], uv, dx, dy);
  if (slot == 6) return textureGrad(uTextures[6], uv, dx, dy);
  return textureGrad(uTextures[7], uv, dx, dy);
}
void main() {
  vec4 texel = Sample(vTexture, vUv, dFdx(vUv), dFdy(vUv));
  int coverage = 0;
  for (int i = 0; i < 8; ++i) {
    if (i == vTexture) coverage = uCoverage[i];
  }
  if (coverage != 0) texel = vec4(1.0, 1.0, 1.0, texel.r);
  vec4 color = vColor * texel;
  float radius = vShape.z;
  if (radius > 0.0 || vShape.w > 0.0) {
    vec2 q = abs(vLocal) - (vShape.xy - vec2(radius));
    float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - radius;
    float edge = max(fwidth(d), vShape.w);
    color.a *= clamp(0.5 - d / max(edge, 0.0001), 0.0, 1.0);
  }
  if (color.a <= 0.0) discard;
  fragColor = color;
}
)";

}  // namespace

// The handles stay 0 when the shader did not build, and no texture is uploaded before the renderer
// is ready, so a failed one has nothing to delete.
GlUiRenderer::~GlUiRenderer() {
  for (const auto& [id, texture] : textures)
    glDeleteTextures(1, &texture);
  if (vertexBuffer != 0) glDeleteBuffers(1, &vertexBuffer);
  if (indexBuffer != 0) glDeleteBuffers(1, &indexBuffer);
  if (vao != 0) glDeleteVertexArrays(1, &vao);
}

bool GlUiRenderer::Initialise() {
  std::string error;
  if (!program.Build(kUiVertex, kUiFragment, error)) {
    Log::Error("UI renderer: the shader does not build: ", error);
    return false;
  }
  screenUniform = program.Uniform("uScreen");
  texturesUniform = program.Uniform("uTextures");
  coverageUniform = program.Uniform("uCoverage");
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vertexBuffer);
  glGenBuffers(1, &indexBuffer);
  // The vertex array records the index buffer and the attribute layout, so Draw gets both by
  // binding it. It does not record the GL_ARRAY_BUFFER binding, which Draw therefore sets again
  // before filling the vertices.
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
  const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
  // Each attribute is read as unnormalised floats, so the UiVertex members named below must hold
  // floats, the texture slot included; the vertex shader rounds that one back to an integer.
  auto attribute = [&](GLuint index, GLint size, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
  };
  attribute(0, 2, offsetof(UiVertex, position));
  attribute(1, 2, offsetof(UiVertex, uv));
  attribute(2, 4, offsetof(UiVertex, color));
  attribute(3, 2, offsetof(UiVertex, local));
  // halfSize, radius and feather lie side by side: one vec4.
  static_assert(offsetof(UiVertex, radius) == offsetof(UiVertex, halfSize) + 2 * sizeof(float));
  static_assert(offsetof(UiVertex, feather) == offsetof(UiVertex, radius) + sizeof(float));
  attribute(4, 4, offsetof(UiVertex, halfSize));
  attribute(5, 1, offsetof(UiVertex, texture));
  glBindVertexArray(0);
  ready = glGetError() == GL_NO_ERROR;
  if (!ready) Log::Error("UI renderer: GL refused the vertex layout");
  return ready;
}

// On a miss the new texture is left bound to the active unit; on a hit nothing is bound, so a
// caller that wants to draw with it must bind the result itself.
GLuint GlUiRenderer::Texture(const UiTexture& texture) {
  auto it = textures.find(texture.Id());
  if (it != textures.end()) return it->second;
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  // Levels a painter made ahead are used; others are made for this upload and not kept, so a
  // texture on the GPU keeps no second copy of itself in memory.
  if (texture.HasMipLevels()) {
    gl::UploadMipmapped(texture.Width(), texture.Height(), texture.Channels(),
                        texture.Pixels().data(), texture.MipLevels());
  } else {
    gl::UploadMipmapped(texture.Width(), texture.Height(), texture.Channels(),
                        texture.Pixels().data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamping keeps linear filtering at a picture's border from mixing in texels of the opposite
  // side.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  textures.emplace(texture.Id(), id);
  return id;
}

void GlUiRenderer::Prepare(const Scene& scene) {
  toUpload.clear();
  ListUiTextures(scene, toUpload);
  // Sorting puts duplicates side by side for std::unique and the lowest id at the back, where
  // Render takes from. Ids 3, 7, 3 become 7, 3, and 3 is uploaded first.
  std::sort(toUpload.begin(), toUpload.end(),
            [](const auto& a, const auto& b) { return a->Id() > b->Id(); });
  toUpload.erase(std::unique(toUpload.begin(), toUpload.end()), toUpload.end());
}

bool GlUiRenderer::HasUploaded(const UiTexture& texture) const {
  return textures.find(texture.Id()) != textures.end();
}

void GlUiRenderer::Render(Scene& scene, int width, int height) {
  BuildUiDrawList(scene, list);
  // Draw adds to the map when it meets a new texture, so a changed size tells that this frame has
  // already paid for an upload.
  const size_t uploaded = textures.size();
  Draw(list, width, height);
  if (!ready) return;
  // One a frame, after what the frame needed itself, and none in a frame that had to upload for
  // itself (the first, say): a texture's mipmaps are made on the CPU, and such a frame is shown
  // late already.
  if (textures.size() != uploaded) return;
  // Entries that Draw has uploaded since Prepare are dropped without using up the frame's turn;
  // the loop ends after one real upload. Popping also releases the queue's share in the texture.
  while (!toUpload.empty()) {
    const std::shared_ptr<const UiTexture> next = std::move(toUpload.back());
    toUpload.pop_back();
    if (HasUploaded(*next)) continue;
    Texture(*next);
    break;
  }
}

void GlUiRenderer::Draw(const UiDrawList& drawList, int width, int height) {
  drawCalls = 0;
  if (!ready || drawList.indices.empty() || width <= 0 || height <= 0) return;
  // Draw may be called amid other rendering, so the switches it changes are read first. The blend
  // function, viewport and program are not put back.
  const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
  const GLboolean cull = glIsEnabled(GL_CULL_FACE);
  const GLboolean blend = glIsEnabled(GL_BLEND);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own source factor so that the target's alpha stays right: 0.5 over an opaque
  // pixel gives 0.5 + 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(0, 0, width, height);
  glUseProgram(program.Id());
  glUniform2f(screenUniform, static_cast<float>(width), static_cast<float>(height));
  // Slot i reads texture unit i. This list and the shader's two arrays are written for eight
  // slots, so a change to kUiBatchTextures must reach them too.
  const GLint units[kUiBatchTextures] = {0, 1, 2, 3, 4, 5, 6, 7};
  glUniform1iv(texturesUniform, static_cast<GLsizei>(kUiBatchTextures), units);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(drawList.vertices.size() * sizeof(UiVertex)),
               drawList.vertices.data(), GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(drawList.indices.size() * sizeof(uint32_t)),
               drawList.indices.data(), GL_STREAM_DRAW);
  // Blending depends on what is already there, so batches must keep the list's order.
  for (const UiBatch& batch : drawList.batches) {
    if (batch.indexCount == 0 || batch.textureCount == 0) continue;
    GLint coverage[kUiBatchTextures] = {};
    for (size_t i = 0; i < batch.textureCount; ++i) {
      // The unit is chosen before Texture runs, because a first upload binds to the active unit
      // and would otherwise replace the previous slot's texture.
      glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
      glBindTexture(GL_TEXTURE_2D, Texture(*batch.textures[i]));
      coverage[i] = batch.textures[i]->Channels() == 1 ? 1 : 0;
    }
    glUniform1iv(coverageUniform, static_cast<GLsizei>(kUiBatchTextures), coverage);
    if (batch.clipped) {
      // Whole pixels whose centres lie inside the clip, as the pointer's hits count them.
      const glm::ivec2 low = glm::ivec2(glm::ceil(batch.clip.min - 0.5f));
      // A clip from 10.3 to 20.7 gives low 10 and high 21: pixels 10 to 20, with centres 10.5 to
      // 20.5.
      const glm::ivec2 high = glm::ivec2(glm::ceil(batch.clip.max - 0.5f));
      glEnable(GL_SCISSOR_TEST);
      // glScissor rejects negative sizes and would keep the old box, so an inverted clip becomes
      // an empty one. UI positions and the scissor box both count from the bottom left, so y needs
      // no flip.
      glScissor(low.x, low.y, std::max(0, high.x - low.x), std::max(0, high.y - low.y));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    // The offset is in bytes: firstIndex 6 starts at byte 24.
    glDrawElements(
        GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
        reinterpret_cast<const void*>(static_cast<size_t>(batch.firstIndex) * sizeof(uint32_t)));
    ++drawCalls;
  }
  glBindVertexArray(0);
  glActiveTexture(GL_TEXTURE0);
  // Depth testing and culling were turned off above and blending on, so each needs undoing in one
  // direction; the last batch may have left the scissor test either way, so it is set in both
  // cases.
  if (depth) glEnable(GL_DEPTH_TEST);
  if (cull) glEnable(GL_CULL_FACE);
  if (!blend) glDisable(GL_BLEND);
  if (scissor) {
    glEnable(GL_SCISSOR_TEST);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

}  // namespace sr
