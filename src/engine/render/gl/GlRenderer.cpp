/*
 * Draws a scene with OpenGL: the sky and the queued batches go into an offscreen image, a post
 * pass copies that image to the output framebuffer, and the UI is drawn on top. Initialise must
 * succeed first, since Render and RenderFrom return at once until `ready` is set. GPU copies of
 * meshes live in an open-addressing hash table keyed by mesh id; Upload fills it on demand and
 * ForgetUnused empties it by age. Much of the code relies on GL state left by the step before, so
 * the order of calls matters.
 */
#include "engine/render/gl/GlRenderer.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cstddef>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/data/AssetDatabase.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleAtlas.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/Renderer.h"
#include "engine/render/gl/GlShaders.h"
#include "engine/render/gl/GlTexture.h"

namespace sr {
namespace {

constexpr uint64_t kForgetAfterFrames = 120;  // GPU copies of meshes no longer drawn
// The vertex shader inputs are numbered without gaps: 0 to 2 are position, normal and texture
// coordinates, 3 to 8 the six instance attributes, 9 the vertex colour, 10 and 11 joints and
// weights, 12 the vertex emission. A change to one number has to be matched in the shaders and in
// Upload.
constexpr GLuint kInstanceAttribute = 3;      // four model columns, the colour, the emission
constexpr GLuint kInstanceAttributes = 6;
constexpr GLuint kVertexColorAttribute = 9;
constexpr GLuint kJointsAttribute = 10;  // then the weights
constexpr GLuint kVertexEmissionAttribute = 12;

// With a buffer bound, GL reads the pointer argument of its attribute and draw calls as a byte
// offset into that buffer.
const void* Offset(size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

void Uniform3(GLint location, Color c) {
  glUniform3f(location, c.r, c.g, c.b);
}

}  // namespace

GlRenderer::GlRenderer(Scene& owner) : scene(owner) {}

// Deletes GL objects, so the context must still be current. Before `ready` is set there are no
// meshes, textures or target to delete, and the early return avoids the GL calls.
GlRenderer::~GlRenderer() {
  if (!ready) return;
  for (GpuMesh& gpu : meshes) {
    if (gpu.meshId != 0) Release(gpu);
  }
  for (auto& [name, id] : textures) {
    // A name whose file could not be read is stored with id 0 and owns no GL texture.
    if (id != 0) glDeleteTextures(1, &id);
  }
  ReleaseTarget();
  glDeleteTextures(1, &particleAtlas);
  glDeleteBuffers(1, &instanceBuffer);
  glDeleteVertexArrays(1, &emptyVao);
}

bool GlRenderer::Initialise() {
  std::string error;
  // The bone array's size is the engine's limit, so the shader and the queue agree on it.
  const std::string sceneVertex =
      "#define BONES " + std::to_string(kMaxGpuBones) + "\n#define SPRITE_COLUMNS " +
      std::to_string(ParticleAtlas::kColumns) + "\n#define SPRITE_ROWS " +
      std::to_string(ParticleAtlas::kRows) + "\n" + gl::kSceneVertex;
  // The chain stops at the first program that fails, so `error` holds the log of that one.
  if (!sceneProgram.Build(sceneVertex.c_str(), gl::kSceneFragment, error) ||
      !postProgram.Build(gl::kPostVertex, gl::kPostFragment, error) ||
      !skyProgram.Build(gl::kPostVertex, gl::kSkyFragment, error)) {
    Log::Error("renderer: cannot build shaders: ", error);
    return false;
  }
  glGenBuffers(1, &instanceBuffer);
  glGenVertexArrays(1, &emptyVao);
  // Rigid meshes leave the bone attributes off; WebGL wants their constant values to be of the
  // attributes' integer type all the same.
  glVertexAttribI4ui(kJointsAttribute, 0, 0, 0, 0);
  UploadParticleAtlas();
  ui.Initialise();
  ready = true;
  return true;
}

// Draws from the main camera at the size of the screen. Without a camera it clears the output
// directly and draws the UI; that path leaves `frame` alone, so mesh copies do not age meanwhile.
void GlRenderer::Render() {
  if (!ready) return;
  PrepareForScene();
  const Camera* camera = Camera::Main();
  if (camera == nullptr) {
    // The flag keeps a scene without a camera from logging the same warning every frame.
    if (!warnedNoCamera) {
      Log::Warning("renderer: no active camera tagged \"MainCamera\"; drawing the sky only");
      warnedNoCamera = true;
    }
    const Fog* fog = Fog::Find(scene);
    const Color sky = fog != nullptr ? fog->color : skyColor;
    glBindFramebuffer(GL_FRAMEBUFFER, outputFramebuffer);
    glViewport(0, 0, Screen::width, Screen::height);
    glClearColor(sky.r, sky.g, sky.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ui.Render(scene, Screen::width, Screen::height);
    stats = FrameStats{ui.LastDrawCalls(), 0, 0};
    return;
  }
  RenderView view;
  view.view = camera->ViewMatrix();
  view.projection = camera->ProjectionMatrix();
  view.position = camera->GetTransform().Position();
  view.rotation = camera->GetTransform().Rotation();
  RenderFrom(view, Screen::width, Screen::height);
}

// Also usable on its own with another view and size. Render has already prepared the scene when it
// calls this, and the second PrepareForScene then returns at once because its flag is cleared.
void GlRenderer::RenderFrom(const RenderView& view, int width, int height) {
  if (!ready || width <= 0 || height <= 0) return;
  PrepareForScene();
  // The counter moves before anything is drawn, because Upload stamps mesh copies with it and
  // ForgetUnused measures their age against it.
  ++frame;
  EnsureTarget(width, height);
  queue.Build(scene, view);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
  glViewport(0, 0, width, height);
  const Color sky = queue.SceneFog() != nullptr ? queue.SceneFog()->color : skyColor;
  glClearColor(sky.r, sky.g, sky.b, 1.0f);
  // glClear obeys the depth mask, so depth writes must be on here or the old depth values would
  // stay.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const bool drawsSky = queue.SceneSky() != nullptr;
  if (drawsSky) DrawSky(*queue.SceneSky(), view);
  DrawScene(view);
  PostProcess(width, height);
  ui.Render(scene, width, height);
  const RenderStats counted = queue.Stats();
  // The post pass is one more draw, binding its program and the offscreen image; the UI adds its
  // own batches.
  const int skyDraws = drawsSky ? 1 : 0;
  // With 10 scene draws, a sky and 3 UI draws, the total is 10 + 1 + 1 + 3 = 15. The sky and the
  // post pass count as two draws but as three state changes.
  stats = FrameStats{counted.drawCalls + 1 + skyDraws + ui.LastDrawCalls(),
                     counted.stateChanges + 2 + skyDraws, counted.instances};
  ForgetUnused();
}

// Makes the offscreen colour and depth images, and does nothing while the size stays the same. Any
// change of size rebuilds all three objects, so alternating between two view sizes does so on
// every call.
void GlRenderer::EnsureTarget(int width, int height) {
  if (sceneFbo != 0 && width == targetWidth && height == targetHeight) return;
  ReleaseTarget();
  targetWidth = width;
  targetHeight = height;
  glGenTextures(1, &sceneColor);
  glBindTexture(GL_TEXTURE_2D, sceneColor);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The image has a single level, and GL's default minifying filter expects mipmaps, so a filter
  // without them must be set. Nearest suits a pass that draws at the image's own size.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenRenderbuffers(1, &sceneDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glGenFramebuffers(1, &sceneFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    Log::Error("renderer: the offscreen framebuffer is incomplete at ", width, "x", height);
}

void GlRenderer::ReleaseTarget() {
  if (sceneFbo != 0) glDeleteFramebuffers(1, &sceneFbo);
  if (sceneColor != 0) glDeleteTextures(1, &sceneColor);
  if (sceneDepth != 0) glDeleteRenderbuffers(1, &sceneDepth);
  // Zeroing the ids makes EnsureTarget build anew and makes a second release harmless.
  sceneFbo = sceneColor = sceneDepth = 0;
}

// Fills the whole view before the scene is drawn. Depth is neither tested nor written, so geometry
// drawn afterwards covers the sky whatever its distance.
void GlRenderer::DrawSky(const Sky& sky, const RenderView& view) {
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(skyProgram.Id());
  const GLuint p = skyProgram.Id();
  // The inverse leads from clip space back to the world, which gives the shader what it needs to
  // find a view direction for each pixel.
  const Mat4 inverse = glm::inverse(view.projection * view.view);
  glUniformMatrix4fv(glGetUniformLocation(p, "uInverseViewProj"), 1, GL_FALSE, &inverse[0][0]);
  glUniform3f(glGetUniformLocation(p, "uCameraPos"), view.position.x, view.position.y,
              view.position.z);
  Uniform3(glGetUniformLocation(p, "uZenith"), sky.zenith);
  Uniform3(glGetUniformLocation(p, "uHorizon"), sky.horizon);
  // The lower bound keeps a zero or negative falloff from reaching the shader.
  glUniform1f(glGetUniformLocation(p, "uFalloff"), std::max(sky.falloff, 0.01f));
  // The three vertices take no attributes from buffers, but a core profile still needs a vertex
  // array bound in order to draw.
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
}

// Sets what stays the same for all batches of a view. The scene program must be in use, because
// glUniform calls write to the current program.
void GlRenderer::SetFrameUniforms(const RenderView& view) {
  const GLuint p = sceneProgram.Id();
  const Mat4 viewProj = view.projection * view.view;
  glUniformMatrix4fv(glGetUniformLocation(p, "uViewProj"), 1, GL_FALSE, &viewProj[0][0]);
  const Light* light = queue.MainLight();
  // These values stand when the scene has no main light: the direction is valid but the light is
  // black, so only the ambient of a default Light remains.
  Vec3 direction = glm::normalize(Vec3(0.3f, -1.0f, 0.5f));
  Color lightColor{0.0f, 0.0f, 0.0f, 1.0f};
  Color ambient = Light().ambient;
  if (light != nullptr) {
    direction = light->GetTransform().Forward();
    lightColor = Color{light->color.r * light->intensity, light->color.g * light->intensity,
                       light->color.b * light->intensity, 1.0f};
    ambient = light->ambient;
  }
  glUniform3f(glGetUniformLocation(p, "uLightDir"), direction.x, direction.y, direction.z);
  Uniform3(glGetUniformLocation(p, "uLightColor"), lightColor);
  Uniform3(glGetUniformLocation(p, "uAmbient"), ambient);
  glUniform3f(glGetUniformLocation(p, "uCameraPos"), view.position.x, view.position.y,
              view.position.z);
  const Fog* fog = queue.SceneFog();
  Uniform3(glGetUniformLocation(p, "uFogColor"), fog != nullptr ? fog->color : Color{});
  // The third component switches fog on or off. Without fog the range is 0 to 1, so start and end
  // still differ.
  glUniform3f(glGetUniformLocation(p, "uFog"), fog != nullptr ? fog->start : 0.0f,
              fog != nullptr ? fog->end : 1.0f, fog != nullptr ? 1.0f : 0.0f);
  glUniform1i(glGetUniformLocation(p, "uTexture"), 0);
}

// Sets every piece of state that depends on the material, whatever the previous one left behind.
// DrawScene can therefore skip the call when the material is unchanged.
void GlRenderer::SetMaterial(const Material& material) {
  const GLuint p = sceneProgram.Id();
  glUniform1i(glGetUniformLocation(p, "uShading"), static_cast<GLint>(material.shading));
  // Texture may load and bind an image on first use, so the binding below comes after it. A file
  // that could not be read gives 0 and the material draws untextured.
  const GLuint texture = material.texture.empty() ? 0 : Texture(material.texture);
  glUniform1i(glGetUniformLocation(p, "uHasTexture"), texture != 0 ? 1 : 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  const bool transparent = material.IsTransparent();
  const bool additive = material.blend == Blend::Additive;
  glUniform1i(glGetUniformLocation(p, "uAdditive"), additive ? 1 : 0);
  if (transparent) {
    glEnable(GL_BLEND);
    // With a source alpha of 0.25, normal blending gives 0.25 of the source plus 0.75 of what is
    // there; additive blending keeps all of what is there and adds the 0.25.
    glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  // Transparent surfaces are tested against depth but do not write it, so they do not hide what is
  // drawn behind them later.
  glDepthMask(transparent ? GL_FALSE : GL_TRUE);
  // Billboards face the camera by construction; only closed meshes gain from culling.
  if (material.shading == Shading::Particle) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
  }
}

// Uploads all instances once, then draws the batches in queue order and changes bones, material
// and sprite state only where they differ from the batch before. Depth writes are switched on
// again and blending off at the end, since the last batch may have been transparent.
void GlRenderer::DrawScene(const RenderView& view) {
  glUseProgram(sceneProgram.Id());
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // meshes wind outwards by cross(b − a, c − a) in a left-handed world
  SetFrameUniforms(view);
  const std::vector<InstanceData>& instances = queue.Instances();
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  // The buffer's storage is made anew only when it must grow: the driver allocates for every
  // resize, and particle counts change the size from frame to frame.
  const size_t bytes = instances.size() * sizeof(InstanceData);
  if (bytes > instanceCapacity) {
    // Growth at least doubles the buffer: from 1000 bytes, a need of 1100 gives 2000, while a need
    // of 5000 gives 5000.
    instanceCapacity = std::max(bytes, instanceCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr,
                 GL_STREAM_DRAW);
  }
  if (bytes > 0)
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
  const Material* boundMaterial = nullptr;
  const Mesh* sprites = ParticleAtlas::SpriteMesh().get();
  // The cached pointer and the shader's bone count are reset together, so a rigid first batch
  // needs no call to BindBones.
  bonesBound = nullptr;
  glUniform1i(sceneProgram.Uniform("uBoneCount"), 0);
  // Meshes without emission of their own leave the attribute off: it then reads this.
  glVertexAttrib3f(kVertexEmissionAttribute, 0.0f, 0.0f, 0.0f);
  for (const DrawBatch& batch : queue.Batches()) {
    if (batch.bones != bonesBound) BindBones(batch.bones);
    if (batch.material != boundMaterial) {
      SetMaterial(*batch.material);
      boundMaterial = batch.material;
      // Must follow SetMaterial, which sets uHasTexture from the material alone; this call then
      // puts the atlas in place for untextured sprites. As `boundMaterial` starts out null, the
      // first batch comes through here and `spritesBound` gets its value before it is compared.
      BindSprites(*batch.material, batch.mesh == sprites);
    } else if ((batch.mesh == sprites) != spritesBound) {
      BindSprites(*batch.material, batch.mesh == sprites);
    }
    GpuMesh& gpu = Upload(*batch.mesh);
    glBindVertexArray(gpu.vao);
    // Upload may leave another array buffer bound, and glVertexAttribPointer records whichever one
    // is bound at the time of the call.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // GLES 3 has no base instance, so the instance attributes start at this batch's run.
    const size_t base = batch.firstInstance * sizeof(InstanceData);
    // A matrix attribute takes four locations, one for each column: column 2 goes to location 5
    // and starts 2 * sizeof(Vec4) bytes into the model matrix.
    for (GLuint column = 0; column < 4; ++column) {
      glVertexAttribPointer(kInstanceAttribute + column, 4, GL_FLOAT, GL_FALSE,
                            sizeof(InstanceData),
                            Offset(base + offsetof(InstanceData, model) + column * sizeof(Vec4)));
    }
    glVertexAttribPointer(kInstanceAttribute + 4, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                          Offset(base + offsetof(InstanceData, color)));
    glVertexAttribPointer(kInstanceAttribute + 5, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                          Offset(base + offsetof(InstanceData, emission)));
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(batch.subMesh.indexCount),
                            GL_UNSIGNED_INT, Offset(batch.subMesh.firstIndex * sizeof(uint32_t)),
                            static_cast<GLsizei>(batch.instanceCount));
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// The pointer is remembered so that DrawScene can skip batches with the same palette. The
// comparison is by address, which works within one DrawScene call because the cache is reset at
// its start.
void GlRenderer::BindBones(const std::vector<Mat4>* bones) {
  bonesBound = bones;
  // A count of 0 draws rigidly; the queue hands the GPU no more bones than the shader holds.
  const size_t count = bones != nullptr ? std::min(bones->size(), kMaxGpuBones) : 0;
  glUniform1i(sceneProgram.Uniform("uBoneCount"), static_cast<GLint>(count));
  if (count > 0)
    glUniformMatrix4fv(sceneProgram.Uniform("uBones"), static_cast<GLsizei>(count), GL_FALSE,
                       &(*bones)[0][0][0]);
}

void GlRenderer::BindSprites(const Material& material, bool sprites) {
  spritesBound = sprites;
  const GLuint p = sceneProgram.Id();
  glUniform1i(glGetUniformLocation(p, "uSprites"), sprites ? 1 : 0);
  // Particle sprites take their pictures from the atlas unless the material brings its own.
  if (sprites && material.texture.empty()) {
    glUniform1i(glGetUniformLocation(p, "uHasTexture"), 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, particleAtlas);
  } else if (!sprites && material.texture.empty()) {
    glUniform1i(glGetUniformLocation(p, "uHasTexture"), 0);
  }
}

void GlRenderer::UploadParticleAtlas() {
  const std::vector<uint8_t>& pixels = ParticleAtlas::Pixels();
  glGenTextures(1, &particleAtlas);
  glBindTexture(GL_TEXTURE_2D, particleAtlas);
  gl::UploadMipmapped(ParticleAtlas::kWidth, ParticleAtlas::kHeight, 4, pixels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamping keeps filtering at the outer border from mixing in pixels of the opposite edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void GlRenderer::SceneLoaded() {
  // The next frame drawn makes ready: a window's first scene loads before its renderer is in
  // the scene, on a thread of its own, and hears nothing here.
  sceneToPrepare = true;
}

// Does its work once for each time the flag is set: it sizes the queue, the mesh table and the UI
// before drawing, so that these need not grow in the middle of a frame.
void GlRenderer::PrepareForScene() {
  if (!sceneToPrepare) return;
  sceneToPrepare = false;
  const RenderQueue::Capacity most = queue.Reserve(scene);
  ReserveMeshes(most.meshes);
  ui.Prepare(scene);
}

namespace {

// Multiplying wraps at 64 bits and spreads neighbouring ids over the table; the upper half of the
// product is then cut down by the mask. With 64 slots (mask 63), id 1 lands in slot 57 and id 2 in
// slot 50.
size_t SlotOf(uint64_t meshId, size_t mask) {
  return static_cast<size_t>(meshId * 0x9E3779B97F4A7C15ull >> 32) & mask;
}

}  // namespace

// Grows the table for `count` meshes and never shrinks it. Sizes start at 64 and double, so they
// stay powers of two and `size - 1` works as a mask. A count of 31 fits in 64 slots, while 32
// needs 2 * 33 = 66 and so gets 128.
void GlRenderer::ReserveMeshes(size_t count) {
  size_t size = std::max<size_t>(64, meshes.size());
  while (size < 2 * (count + 1))
    size *= 2;
  if (size == meshes.size()) return;
  std::vector<GpuMesh> old = std::move(meshes);
  meshes.assign(size, GpuMesh{});
  const size_t mask = size - 1;
  // Slots depend on the mask, so every entry is placed again by the new one. This moves the
  // entries, and references to the old ones no longer hold.
  for (const GpuMesh& gpu : old) {
    if (gpu.meshId == 0) continue;
    size_t i = SlotOf(gpu.meshId, mask);
    while (meshes[i].meshId != 0)
      i = (i + 1) & mask;
    meshes[i] = gpu;
  }
}

// Finds the slot of a mesh or claims a free one, where id 0 marks a free slot. The table stays at
// most half full, so probing always reaches a free slot and ends. With 64 slots the 32nd mesh
// still fits, and the 33rd causes growth because 33 * 2 > 64. The returned reference holds only
// until the table next grows or an entry is erased.
GlRenderer::GpuMesh& GlRenderer::MeshSlot(uint64_t meshId) {
  if (meshes.empty() || (meshCount + 1) * 2 > meshes.size()) ReserveMeshes(meshCount + 1);
  const size_t mask = meshes.size() - 1;
  size_t i = SlotOf(meshId, mask);
  while (meshes[i].meshId != 0 && meshes[i].meshId != meshId)
    i = (i + 1) & mask;
  if (meshes[i].meshId == 0) {
    meshes[i].meshId = meshId;
    ++meshCount;
  }
  return meshes[i];
}

// Empties the slot without touching GL, so Release must have deleted the copy's objects first.
void GlRenderer::EraseMeshSlot(size_t slot) {
  // Later members of the run move up into the hole, so every lookup still finds its slot
  // before the first free one.
  const size_t mask = meshes.size() - 1;
  meshes[slot] = GpuMesh{};
  --meshCount;
  for (size_t next = (slot + 1) & mask; meshes[next].meshId != 0; next = (next + 1) & mask) {
    const size_t home = SlotOf(meshes[next].meshId, mask);
    // Whether `home` lies cyclically in (slot, next]: then the entry stays where it is.
    const bool stays = slot <= next ? slot < home && home <= next : slot < home || home <= next;
    if (stays) continue;
    meshes[slot] = meshes[next];
    meshes[next] = GpuMesh{};
    // The moved entry leaves a new hole, and the rest of the run is checked against that one.
    slot = next;
  }
}

// Returns the GPU copy of a mesh, sending data only if it is new, its version changed or its
// number of vertices differs. Whoever edits a mesh without changing that number must raise the
// version, or the old data goes on being drawn.
GlRenderer::GpuMesh& GlRenderer::Upload(const Mesh& mesh) {
  GpuMesh& gpu = MeshSlot(mesh.id.Value());
  // Stamped before the early return, so an unchanged mesh that is still drawn does not age.
  gpu.lastUsed = frame;
  if (gpu.vao != 0 && gpu.version == mesh.version && gpu.vertexCount == mesh.vertices.size())
    return gpu;
  if (gpu.vao == 0) {
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vertices);
    glGenBuffers(1, &gpu.indices);
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          Offset(offsetof(Vertex, position)));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          Offset(offsetof(Vertex, normal)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), Offset(offsetof(Vertex, uv)));
    glVertexAttribPointer(kVertexColorAttribute, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          Offset(offsetof(Vertex, color)));
    // Enables locations 0 to 9. Those from 3 to 8 advance once per instance rather than once per
    // vertex; DrawScene sets their pointers for each batch.
    for (GLuint a = 0; a <= kVertexColorAttribute; ++a) {
      glEnableVertexAttribArray(a);
      if (a >= kInstanceAttribute && a < kInstanceAttribute + kInstanceAttributes)
        glVertexAttribDivisor(a, 1);
    }
    // The vertex array remembers its index buffer, so binding the array again is enough for both
    // the upload below and the draw.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices);
  }
  glBindVertexArray(gpu.vao);
  if (!mesh.boneWeights.empty()) {
    // The skin buffer is made when weights first appear, which may be after the vertex array was
    // created. Its attributes stay off until then and read constant values.
    if (gpu.skin == 0) {
      glGenBuffers(1, &gpu.skin);
      glBindBuffer(GL_ARRAY_BUFFER, gpu.skin);
      // The integer form of the call passes the joints on as whole numbers; glVertexAttribPointer
      // would convert them to floats.
      glVertexAttribIPointer(kJointsAttribute, 4, GL_UNSIGNED_SHORT, sizeof(BoneWeights),
                             Offset(offsetof(BoneWeights, bones)));
      glVertexAttribPointer(kJointsAttribute + 1, 4, GL_FLOAT, GL_FALSE, sizeof(BoneWeights),
                            Offset(offsetof(BoneWeights, weights)));
      glEnableVertexAttribArray(kJointsAttribute);
      glEnableVertexAttribArray(kJointsAttribute + 1);
    }
    glBindBuffer(GL_ARRAY_BUFFER, gpu.skin);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.boneWeights.size() * sizeof(BoneWeights)),
                 mesh.boneWeights.data(), GL_DYNAMIC_DRAW);
  }
  if (!mesh.emissions.empty()) {
    if (gpu.emission == 0) {
      glGenBuffers(1, &gpu.emission);
      glBindBuffer(GL_ARRAY_BUFFER, gpu.emission);
      glVertexAttribPointer(kVertexEmissionAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3),
                            Offset(0));
      glEnableVertexAttribArray(kVertexEmissionAttribute);
    }
    glBindBuffer(GL_ARRAY_BUFFER, gpu.emission);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.emissions.size() * sizeof(Vec3)),
                 mesh.emissions.data(), GL_DYNAMIC_DRAW);
  }
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)),
               mesh.vertices.data(), GL_DYNAMIC_DRAW);
  // This writes to the index buffer of the vertex array bound above, so no other array may be
  // bound in between.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
               GL_DYNAMIC_DRAW);
  gpu.version = mesh.version;
  gpu.vertexCount = mesh.vertices.size();
  return gpu;
}

// Deletes the GL objects but leaves their ids in `gpu`, so the caller has to erase the slot or
// drop the table afterwards.
void GlRenderer::Release(GpuMesh& gpu) {
  glDeleteVertexArrays(1, &gpu.vao);
  glDeleteBuffers(1, &gpu.vertices);
  glDeleteBuffers(1, &gpu.indices);
  if (gpu.skin != 0) glDeleteBuffers(1, &gpu.skin);
  if (gpu.emission != 0) glDeleteBuffers(1, &gpu.emission);
}

void GlRenderer::ForgetUnused() {
  for (size_t i = 0; i < meshes.size();) {
    GpuMesh& gpu = meshes[i];
    // A mesh last drawn in frame 100 is kept through frame 220 and released at the end of frame
    // 221, when the difference first exceeds 120.
    if (gpu.meshId != 0 && frame - gpu.lastUsed > kForgetAfterFrames) {
      Release(gpu);
      // Another copy may move into this slot: look at it again.
      EraseMeshSlot(i);
    } else {
      ++i;
    }
  }
}

// Loads a texture on first use and answers from the map afterwards. The name becomes a PNG path
// under the asset root's "textures" directory, or a relative path when no database is current.
GLuint GlRenderer::Texture(const std::string& name) {
  if (auto known = textures.find(name); known != textures.end()) return known->second;
  GLuint& id = textures[name];
  const std::filesystem::path file =
      (AssetDatabase::HasCurrent() ? AssetDatabase::Current().Root() : std::filesystem::path()) /
      "textures" / (name + ".png");
  int width = 0, height = 0, channels = 0;
  // The last argument asks for four channels whatever the file holds, which matches the 4 passed
  // to the upload.
  stbi_uc* pixels = stbi_load(file.string().c_str(), &width, &height, &channels, 4);
  if (pixels == nullptr) {
    Log::Warning("renderer: texture '", name, "' (", file.string(),
                 ") cannot be read; drawing without it");
    // Storing 0 remembers the failure, so the file is not tried again and the warning is logged
    // once for each name.
    return id = 0;
  }
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  gl::UploadMipmapped(width, height, 4, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  stbi_image_free(pixels);
  return id;
}

// Draws the offscreen colour image to the output framebuffer through the post program. It needs
// the target from EnsureTarget and the profile the queue found while building; with no profile,
// the values of a default one are used.
void GlRenderer::PostProcess(int width, int height) {
  glBindFramebuffer(GL_FRAMEBUFFER, outputFramebuffer);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(postProgram.Id());
  const GLuint p = postProgram.Id();
  const PostProcessProfile none;
  const PostProcessProfile& profile = queue.Profile() != nullptr ? *queue.Profile() : none;
  glUniform1i(glGetUniformLocation(p, "uScene"), 0);
  glUniform1f(glGetUniformLocation(p, "uExposure"), profile.exposure);
  glUniform1f(glGetUniformLocation(p, "uContrast"), profile.contrast);
  glUniform1f(glGetUniformLocation(p, "uSaturation"), profile.saturation);
  Uniform3(glGetUniformLocation(p, "uTint"), profile.tint);
  glUniform1f(glGetUniformLocation(p, "uVignette"), profile.vignette);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, sceneColor);
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
}

// Reads the output framebuffer as tightly packed RGBA and returns an empty vector when either size
// is not positive. The framebuffer and the pack alignment stay set afterwards.
std::vector<uint8_t> GlRenderer::ReadPixels(int width, int height) const {
  std::vector<uint8_t> pixels;
  if (width <= 0 || height <= 0) return pixels;
  const size_t row = static_cast<size_t>(width) * 4;
  pixels.resize(row * static_cast<size_t>(height));
  glBindFramebuffer(GL_FRAMEBUFFER, outputFramebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL reads bottom row first; images are stored top row first.
  std::vector<uint8_t> flipped(pixels.size());
  // Row y goes to row height - 1 - y: with a height of 3, row 0 lands in row 2 and row 1 stays.
  for (int y = 0; y < height; ++y) {
    const auto from = pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y));
    std::copy(
        from, from + static_cast<std::ptrdiff_t>(row),
        flipped.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(height - 1 - y)));
  }
  return flipped;
}

}  // namespace sr
