/*
 * Walks the scene each frame, turns what it meets into keyed items, sorts them and folds matching
 * neighbours into instanced batches. Build resets the frame's state, then Visit recurses and feeds
 * Add, AddSprite and AddSkinned, whose items pass through Push to get their sort key. Skinned
 * parts offered to the merger wait there until the walk ends, so Build pushes them last. Items and
 * batches hold raw pointers to meshes, materials and bone lists, which must outlive their use.
 * Reserve sizes the same storage beforehand.
 */
#include "engine/render/RenderQueue.h"

#include <algorithm>
#include <functional>

#include "engine/core/Scene.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleAtlas.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/Renderer.h"

namespace sr {
namespace {

Vec4 ToVec4(Color c) {
  return Vec4(c.r, c.g, c.b, c.a);
}

}  // namespace

void RenderQueue::ClearRanks() {
  rankCount = 0;
  if (++rankStamp != 0) return;
  // The stamp wrapped: old slots could pass for new ones.
  for (RankSlot& slot : ranks)
    slot.stamp = 0;
  rankStamp = 1;
}

// Rebuilds the table at a larger size. Doubling keeps the length a power of two, which the index
// masks need: from 64, a request for 100 gives 128.
void RenderQueue::GrowRanks(size_t atLeast) {
  size_t size = std::max<size_t>(64, ranks.size());
  while (size < atLeast)
    size *= 2;
  std::vector<RankSlot> old = std::move(ranks);
  ranks.assign(size, RankSlot{});
  const size_t mask = ranks.size() - 1;
  for (const RankSlot& slot : old) {
    if (slot.stamp != rankStamp) continue;
    // A slot's home depends on the table length, so live entries are hashed again; their ranks
    // stay, keeping keys already made valid.
    size_t i = std::hash<const void*>{}(slot.thing) & mask;
    while (ranks[i].stamp == rankStamp)
      i = (i + 1) & mask;
    ranks[i] = slot;
  }
}

// Finds the slot of `thing` or claims one by linear probing. Nothing is removed within a frame, so
// the first stale slot proves the thing is new. The reference holds until the next call, which may
// move the slots.
RenderQueue::RankSlot& RenderQueue::RankOf(const void* thing, bool& added) {
  // Staying at most half full guarantees the probe below an empty slot to end on. With 64 slots
  // the 33rd thing gives 33 * 2 = 66 > 64 and doubles the table; an empty one starts at 64.
  if ((rankCount + 1) * 2 > ranks.size()) GrowRanks(ranks.size() * 2);
  const size_t mask = ranks.size() - 1;
  for (size_t i = std::hash<const void*>{}(thing)&mask;; i = (i + 1) & mask) {
    RankSlot& slot = ranks[i];
    if (slot.stamp != rankStamp) {
      slot = RankSlot{thing, rankCount++, 0, rankStamp};
      added = true;
      return slot;
    }
    if (slot.thing == thing) {
      added = false;
      return slot;
    }
  }
}

// Materials that draw alike share one index, though they are separate objects. The linear search
// through `kinds` runs once per material and frame; later calls read the answer from the
// material's slot.
uint32_t RenderQueue::KindOf(const Material& material) {
  bool added = false;
  RankSlot& slot = RankOf(&material, added);
  if (!added) return slot.kind;
  uint32_t kind = 0;
  while (kind < kinds.size() && !kinds[kind]->DrawsLike(material))
    ++kind;
  if (kind == kinds.size()) kinds.push_back(&material);
  slot.kind = kind;
  return kind;
}

void RenderQueue::Add(const Mesh& mesh, size_t subMeshIndex, const Material& material,
                      const Mat4& model, Vec4 color, const std::vector<Mat4>* bones) {
  const Color& glow = material.emission;
  Push(mesh, mesh.GetSubMesh(subMeshIndex), subMeshIndex, material,
       InstanceData{model, ToVec4(material.color) * color, Vec4(glow.r, glow.g, glow.b, 0.0f)},
       bones);
}

void RenderQueue::Push(const Mesh& mesh, SubMesh subMesh, size_t rank, const Material& material,
                       const InstanceData& instance, const std::vector<Mat4>* bones) {
  const uint32_t kind = KindOf(material);
  bool added = false;
  const uint64_t meshRank = RankOf(&mesh, added).rank & 0xFFFFF;
  Item item;
  item.mesh = &mesh;
  // The kind's representative replaces the material passed in: Build compares pointers, so
  // look-alike materials must carry the same one to join a batch.
  item.material = kinds[kind];
  item.subMesh = subMesh;
  item.bones = bones;
  item.instance = instance;
  // Sort key, most significant first: transparency, shading, material kind, mesh, sub-mesh.
  // Ranks are first-seen order rather than addresses, so the draw order repeats run to run.
  const uint64_t transparent = material.IsTransparent() ? 1 : 0;
  // Shading has three bits, 60 to 62, so its values must stay below 8 or they would spill into the
  // transparency bit. An opaque item with shading 1, kind 2, mesh rank 5 and sub-mesh 3 gets the
  // key 0x1000020000500003.
  const uint64_t shading = static_cast<uint64_t>(material.shading);
  const uint64_t kindRank = kind & 0xFFFFF;
  // Ranks above 255 tie in the key. Build still compares index ranges, so a tie cannot join
  // different sub-meshes.
  const uint64_t sub = std::min<uint64_t>(rank, 0xFF);
  item.key = transparent << 63 | shading << 60 | kindRank << 40 | meshRank << 20 | sub;
  items.push_back(item);
}

void RenderQueue::AddSprite(ParticleSprite sprite, const Material& material, const Mat4& model,
                            Vec4 color) {
  // Every sprite is drawn from the atlas's first quad, the shader moving its texture
  // coordinates to the instance's cell, so sprites that differ in picture alone share a draw.
  // Within it they blend sprite by sprite, as they would in draws of their own.
  const Mesh& sprites = *ParticleAtlas::SpriteMesh();
  const Color& glow = material.emission;
  Push(sprites, sprites.GetSubMesh(0), static_cast<size_t>(sprite), material,
       InstanceData{model, ToVec4(material.color) * color,
                    Vec4(glow.r, glow.g, glow.b, static_cast<float>(static_cast<int>(sprite)))},
       nullptr);
}

void RenderQueue::AddSkinned(SceneObject& object, SkinnedMeshRenderer& renderer) {
  if (renderer.sharedMesh == nullptr || renderer.materials.empty()) return;
  if (SkinnedMeshMerger::CanMerge(renderer)) {
    // Opaque sub-meshes merge with the others on the same bones; blended ones keep their own
    // draws, in the transparent pass.
    for (size_t i = 0; i < renderer.materials.size(); ++i) {
      const Material* material = renderer.materials[i].get();
      if (material == nullptr) continue;
      if (!material->IsTransparent()) {
        skins.Offer(renderer, i, *material);
      } else {
        Add(renderer.ShapedMesh(), i, *material, Mat4(1.0f), Vec4(1.0f), &renderer.UpdateSkin());
      }
    }
    return;
  }
  // The list has one matrix per bind pose of the mesh, whatever the length of the renderer's own
  // bone list. With 60 the mesh is baked into world space, with 48 the GPU skins it, and with 0
  // the object's matrix places it.
  const std::vector<Mat4>& bones = renderer.UpdateSkin();
  // Meshes with more bones than the shader holds are skinned here instead.
  const bool onGpu = bones.size() <= kMaxGpuBones;
  const Mesh& mesh = onGpu ? renderer.ShapedMesh() : renderer.Bake();
  const Mat4 model = bones.empty() ? object.GetTransform().LocalToWorldMatrix() : Mat4(1.0f);
  for (size_t i = 0; i < renderer.materials.size(); ++i) {
    if (renderer.materials[i] != nullptr) {
      // A baked mesh is already deformed, so passing its bones as well would skin it a second
      // time.
      Add(mesh, i, *renderer.materials[i], model, Vec4(1.0f),
          onGpu && !bones.empty() ? &bones : nullptr);
    }
  }
}

// Goes depth first, an object's components before its children, which sets the scene order for
// ties and decides which light, fog and sky is met first. An inactive object ends the walk for its
// whole subtree.
void RenderQueue::Visit(SceneObject& object, const RenderView& view) {
  if (!object.ActiveInHierarchy()) return;
  for (const auto& component : object.Components()) {
    Component* c = component.get();
    if (!c->IsBehaviour() || !static_cast<Behaviour*>(c)->IsActiveAndEnabled()) continue;
    if (auto* renderer = dynamic_cast<MeshRenderer*>(c)) {
      if (renderer->mesh == nullptr) continue;
      const Mat4& model = object.GetTransform().LocalToWorldMatrix();
      for (size_t i = 0; i < renderer->materials.size(); ++i) {
        if (renderer->materials[i] != nullptr)
          Add(*renderer->mesh, i, *renderer->materials[i], model, Vec4(1.0f));
      }
    } else if (auto* skinned = dynamic_cast<SkinnedMeshRenderer*>(c)) {
      AddSkinned(object, *skinned);
    } else if (auto* particles = dynamic_cast<ParticleSystem*>(c)) {
      // Every sprite is a cell of one atlas, so the particles of all systems whose materials
      // draw alike go out in one draw.
      for (const ParticleSystem::Particle& p : particles->Particles()) {
        AddSprite(particles->sprite, particles->DrawMaterial(), particles->ModelOf(p, view),
                  ToVec4(particles->ColorOf(p)));
      }
    } else if (auto* l = dynamic_cast<Light*>(c)) {
      if (light == nullptr) light = l;
    } else if (auto* shadow = dynamic_cast<BlobShadow*>(c)) {
      Mat4 model(1.0f);
      const float opacity = shadow->Place(model);
      if (opacity > 0.0f) {
        AddSprite(ParticleSprite::SoftDot, BlobShadow::DrawMaterial(), model,
                  Vec4(0.0f, 0.0f, 0.0f, opacity));
      }
    } else if (auto* f = dynamic_cast<Fog*>(c)) {
      if (fog == nullptr) fog = f;
    } else if (auto* s = dynamic_cast<Sky*>(c)) {
      if (sky == nullptr) sky = s;
    } else if (auto* volume = dynamic_cast<PostProcessVolume*>(c)) {
      // A volume without an active profile leaves this null, so a later one can still supply it.
      if (profile == nullptr) profile = volume->ActiveProfile();
    }
  }
  for (Transform* child : object.GetTransform().Children())
    Visit(child->GetObject(), view);
}

void RenderQueue::Build(Scene& scene, const RenderView& view) {
  items.clear();
  batches.clear();
  instances.clear();
  // The table and `kinds` must be emptied together: a slot's `kind` indexes that list, so a
  // surviving slot would point at the wrong entry.
  ClearRanks();
  kinds.clear();
  light = nullptr;
  fog = nullptr;
  sky = nullptr;
  profile = nullptr;
  skins.Begin();
  for (SceneObject* root : scene.Roots()) {
    if (root != nullptr) Visit(*root, view);
  }
  for (const SkinnedMeshMerger::Draw& skin : skins.Finish()) {
    if (skin.baked) {
      Push(*skin.mesh, skin.mesh->GetSubMesh(skin.subMesh), skin.subMesh, *skin.material,
           InstanceData{}, skin.bones);
    } else {
      Add(*skin.mesh, skin.subMesh, *skin.material, Mat4(1.0f), Vec4(1.0f), skin.bones);
    }
  }
  order.resize(items.size());
  for (uint32_t i = 0; i < order.size(); ++i)
    order[i] = {items[i].key, i};
  // Ties keep scene order, so instances of one batch keep it (particles blend in a repeatable
  // order); the pairs sort without the buffer std::stable_sort would take from the heap.
  std::sort(order.begin(), order.end());
  // Items that can share a draw tend to be neighbours now, so each is compared with the last batch
  // alone. Bones compare by address, so renderers with separate lists stay apart even when their
  // matrices are equal.
  for (const auto& [key, index] : order) {
    const Item& item = items[index];
    DrawBatch* last = batches.empty() ? nullptr : &batches.back();
    if (last == nullptr || last->mesh != item.mesh || last->material != item.material ||
        last->subMesh.firstIndex != item.subMesh.firstIndex ||
        last->subMesh.indexCount != item.subMesh.indexCount || last->bones != item.bones) {
      // The batch starts at the present end of the instance array and grows by one per item, so
      // its instances are contiguous: after a first batch of 3, the next has firstInstance 3.
      batches.push_back(DrawBatch{item.mesh, item.material, item.subMesh,
                                  static_cast<uint32_t>(instances.size()), 0, item.bones});
      last = &batches.back();
    }
    instances.push_back(item.instance);
    ++last->instanceCount;
  }
  stats.drawCalls = static_cast<int>(batches.size());
  stats.stateChanges = CountStateChanges(batches);
  stats.instances = static_cast<int>(instances.size());
}

namespace {

// What can be drawn below `object`: its instances, and the materials and meshes they draw
// with (repeats included). Meshes made while drawing (a skinned renderer's shaped, baked and
// merged copies) count as `extraMeshes`.
struct MostDrawn {
  size_t instances = 0;
  size_t extraMeshes = 0;
  std::vector<const void*> materials, meshes;
};

// Follows the same tree as Visit but without the active checks, so objects switched on later are
// already counted. Null materials count too, which keeps the result an upper bound.
void CountMost(const SceneObject& object, MostDrawn& most) {
  for (const auto& component : object.Components()) {
    const Component* c = component.get();
    if (const auto* renderer = dynamic_cast<const MeshRenderer*>(c)) {
      most.instances += renderer->materials.size();
      for (const MaterialRef& material : renderer->materials)
        most.materials.push_back(material.get());
      most.meshes.push_back(renderer->mesh.get());
    } else if (const auto* skinned = dynamic_cast<const SkinnedMeshRenderer*>(c)) {
      most.instances += skinned->materials.size();
      for (const MaterialRef& material : skinned->materials)
        most.materials.push_back(material.get());
      most.extraMeshes += 3;
    } else if (const auto* particles = dynamic_cast<const ParticleSystem*>(c)) {
      most.instances += particles->MostAlive();
      most.materials.push_back(&particles->DrawMaterial());
      most.meshes.push_back(ParticleAtlas::SpriteMesh().get());
    } else if (dynamic_cast<const BlobShadow*>(c) != nullptr) {
      most.instances += 1;
      most.materials.push_back(&BlobShadow::DrawMaterial());
      most.meshes.push_back(ParticleAtlas::SpriteMesh().get());
    }
  }
  for (const Transform* child : object.GetTransform().Children())
    CountMost(child->GetObject(), most);
}

// Sorts in place and packs the distinct pointers to the front. What lies past them is unspecified,
// so callers use the count alone; null counts as one thing.
size_t CountDistinct(std::vector<const void*>& things) {
  std::sort(things.begin(), things.end());
  return static_cast<size_t>(std::unique(things.begin(), things.end()) - things.begin());
}

}  // namespace

RenderQueue::Capacity RenderQueue::Reserve(Scene& scene) {
  MostDrawn most;
  for (const SceneObject* root : scene.Roots()) {
    if (root != nullptr) CountMost(*root, most);
  }
  const size_t materials = CountDistinct(most.materials);
  const Capacity capacity{most.instances, CountDistinct(most.meshes) + most.extraMeshes};
  items.reserve(capacity.instances);
  order.reserve(capacity.instances);
  instances.reserve(capacity.instances);
  batches.reserve(capacity.instances);
  kinds.reserve(materials);
  // Ranks stay at most half full.
  const size_t ranked = materials + capacity.meshes + 1;
  // Makes room up front so that RankOf need not grow the table during a frame. With 40 materials
  // and 30 meshes, `ranked` is 71 and the request 142, which takes a table of 64 to 256.
  if (ranked * 2 > ranks.size()) GrowRanks(ranked * 2);
  return capacity;
}

// Compares each draw with the one just before it. Two unskinned draws of one mesh with the same
// shading and transparency but different materials cost 4: three bindings for the first, one for
// the second.
int RenderQueue::CountStateChanges(const std::vector<DrawBatch>& list) {
  int changes = 0;
  const DrawBatch* previous = nullptr;
  for (const DrawBatch& batch : list) {
    const bool first = previous == nullptr;
    if (first || previous->material->shading != batch.material->shading ||
        previous->material->IsTransparent() != batch.material->IsTransparent())
      ++changes;                                                   // shader program and blend state
    if (first || previous->material != batch.material) ++changes;  // material uniforms, texture
    if (first || previous->mesh != batch.mesh) ++changes;          // vertex array
    if (batch.bones != nullptr && (first || previous->bones != batch.bones)) ++changes;  // bones
    previous = &batch;
  }
  return changes;
}

}  // namespace sr
