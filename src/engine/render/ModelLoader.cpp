/*
 * Turns a glTF file into scene objects with meshes, materials and renderers. LoadModel reads the
 * bytes, lets tinygltf parse them with callbacks that keep buffer reads beside the model, and
 * hands the parsed model to a ModelBuilder. The builder makes the materials, then the node tree,
 * and only then the renderers, because a skin may name any node of the tree as a joint. Accessor
 * data is reached through Open, which checks its bounds before a View reads it. The first failure
 * adds one error, destroys the objects made so far and yields null.
 */
#include "engine/render/ModelLoader.h"

#include <fstream>  // tinygltf's writers use it even without its own file access

// tinygltf is header-only; this is its one implementation. Models carry no images, and every
// file it opens goes through the callbacks below.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_FS
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <unordered_map>

#include <glm/gtx/matrix_decompose.hpp>

#include "engine/core/Scene.h"
#include "engine/data/Loader.h"
#include "engine/render/Renderer.h"

namespace sr {
namespace fs = std::filesystem;
namespace {

// glTF is right-handed with the model facing +z; the engine is left-handed with +x to the right.
// Mirroring x maps one onto the other and turns every triangle's winding round.
Vec3 Mirror(Vec3 v) {
  return Vec3(-v.x, v.y, v.z);
}

// The flip is its own inverse, so applying it on both sides mirrors the space m maps from as well
// as the one it maps to. A move by (3, 0, 0) becomes a move by (−3, 0, 0), while a plain scale
// stays as it was.
Mat4 Mirror(const Mat4& m) {
  const Mat4 flip = glm::scale(Mat4(1.0f), Vec3(-1.0f, 1.0f, 1.0f));
  return flip * m * flip;
}

// Buffers are read only from beside the model, so a model cannot reach other files.
bool ReadBeside(std::vector<unsigned char>* out, std::string* err, const std::string& path,
                void* folder) {
  // The folder is the absolute, normalised path that LoadModel passes as user data; the comparison
  // below is purely textual and relies on both sides having that form.
  const fs::path base = *static_cast<const fs::path*>(folder);
  // Normalising comes before comparing. Under /m, "a/../b.bin" becomes "b.bin" and passes, while
  // "../b.bin" yields a relative path that begins with ".." and is refused. An empty result means
  // that no relative path exists, as between different roots.
  const fs::path wanted = fs::path(path).lexically_normal();
  const fs::path relative = wanted.lexically_relative(base);
  if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") {
    if (err != nullptr) *err += "buffer '" + path + "' lies outside the model's folder\n";
    return false;
  }
  std::ifstream in(wanted, std::ios::binary);
  if (!in) {
    if (err != nullptr) *err += "buffer file '" + relative.generic_string() + "' cannot be read\n";
    return false;
  }
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The error_code overload keeps a filesystem error from being thrown through tinygltf; such a path
// simply counts as missing.
bool Exists(const std::string& path, void*) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Fills tinygltf's path expansion slot and expands nothing, so ReadBeside judges the path just as
// tinygltf joined it.
std::string SamePath(const std::string& path, void*) {
  return path;
}

// Fills the write slot of the callbacks, so that a write attempted through them ends in an error
// message.
bool RefuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err != nullptr) *err += "models are never written\n";
  return false;
}

// Where one accessor's elements lie, checked to stay inside its buffer.
struct View {
  // Points into the tinygltf model's own bytes and owns nothing, so a View is good only while that
  // model lives and its buffers stay unchanged.
  const unsigned char* data = nullptr;
  // Bytes from one element's start to the next; larger than the element itself when attributes are
  // interleaved.
  size_t stride = 0;
  size_t count = 0;
  int componentType = 0;
  int components = 0;
  bool normalized = false;

  // Where one component of one element starts; Open checked that it lies inside the buffer.
  const unsigned char* At(size_t element, int component) const {
    return data + element * stride +
           static_cast<size_t>(component) *
               static_cast<size_t>(tinygltf::GetComponentSizeInBytes(componentType));
  }

  // Copies with memcpy because offset and stride may leave a value unaligned. A normalised integer
  // maps to 0..1, so byte 51 reads as 0.2; without the flag it reads as 51. The component types
  // that callers allow in Open keep the default case from being reached.
  float Float(size_t element, int component) const {
    const unsigned char* at = At(element, component);
    switch (componentType) {
      case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float v;
        std::memcpy(&v, at, sizeof v);
        return v;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return normalized ? static_cast<float>(*at) / 255.0f : static_cast<float>(*at);
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, at, sizeof v);
        return normalized ? static_cast<float>(v) / 65535.0f : static_cast<float>(v);
      }
      default:
        return 0.0f;
    }
  }

  // For joint numbers and vertex indices, which are whole numbers, so the normalized flag plays no
  // part here. Narrower types are widened without changing their value.
  uint32_t Uint(size_t element, int component) const {
    const unsigned char* at = At(element, component);
    switch (componentType) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return *at;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, at, sizeof v);
        return v;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t v;
        std::memcpy(&v, at, sizeof v);
        return v;
      }
      default:
        return 0;
    }
  }
};

// Holds the state of one conversion and is meant for a single Build call: Build appends to the
// material list without clearing it first. It keeps references to the scene, the parsed model and
// the error list, so all three must outlive it.
class ModelBuilder {
 public:
  ModelBuilder(Scene& target, const tinygltf::Model& source, std::string fileLabel,
               std::vector<DataError>& sink)
      : scene(target), model(source), label(std::move(fileLabel)), errors(sink) {}

  SceneObject* Build(const std::string& rootName, IdScope& ids);

 private:
  // Returns false so that a check can report and leave in one statement. Callers pass that false
  // straight up, which is why a failed build reports just its first problem.
  bool Fail(const std::string& path, std::string message) {
    errors.push_back(DataError{label, path, std::move(message)});
    return false;
  }
  bool Open(int accessor, const std::string& path, std::initializer_list<int> types,
            std::initializer_list<int> componentTypes, View& view);
  bool ReadVec(int accessor, const std::string& path, int components, bool floatOnly,
               std::vector<Vec4>& out);
  bool ReadMesh(int index, std::shared_ptr<Mesh>& out);
  bool ReadPrimitive(const tinygltf::Primitive& primitive, const std::string& path, Mesh& mesh,
                     size_t targetCount);
  bool ReadTargets(const tinygltf::Primitive& primitive, const std::string& path, size_t first,
                   size_t count, Mesh& mesh);
  MaterialRef MaterialOf(int index);
  bool CreateNode(int index, Transform& parent, size_t depth);
  bool AddRenderer(int node);
  bool Bind(const tinygltf::Node& node, const std::string& path, const Mesh& mesh,
            SkinnedMeshRenderer& renderer);

  Scene& scene;
  const tinygltf::Model& model;
  std::string label;
  std::vector<DataError>& errors;
  std::vector<SceneObject*> objects;  // by node; nullptr for nodes outside the scene
  // By glTF mesh index; null until ReadMesh has read that mesh completely. Nodes that name the
  // same mesh share the entry.
  std::vector<std::shared_ptr<Mesh>> meshes;
  // By glTF material index, filled by Build before a renderer asks for one.
  std::vector<MaterialRef> materials;
  // Made by MaterialOf on first need and then shared by the primitives that lack a material.
  MaterialRef plain;
};

// Path("accessors", 3) gives "/accessors/3", the place in the glTF JSON that an error points at.
std::string Path(const char* kind, size_t index) {
  std::string path = "/";
  path.append(kind).append("/").append(std::to_string(index));
  return path;
}

// Follows accessor, buffer view and buffer, checking each index before it is used, and sets the
// view only when everything fits. `path` names the user of the accessor, while most errors are
// placed at the accessor or buffer view that is wrong.
bool ModelBuilder::Open(int accessor, const std::string& path, std::initializer_list<int> types,
                        std::initializer_list<int> componentTypes, View& view) {
  if (accessor < 0 || static_cast<size_t>(accessor) >= model.accessors.size())
    return Fail(path, "accessor " + std::to_string(accessor) + " does not exist");
  const tinygltf::Accessor& a = model.accessors[static_cast<size_t>(accessor)];
  const std::string at = Path("accessors", static_cast<size_t>(accessor));
  if (a.sparse.isSparse) return Fail(at, "sparse accessors are not supported");
  if (std::find(types.begin(), types.end(), a.type) == types.end())
    return Fail(at, "has the wrong element type for " + path);
  if (std::find(componentTypes.begin(), componentTypes.end(), a.componentType) ==
      componentTypes.end())
    return Fail(at, "has the wrong component type for " + path);
  if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= model.bufferViews.size())
    return Fail(at, "names no existing buffer view");
  const tinygltf::BufferView& bv = model.bufferViews[static_cast<size_t>(a.bufferView)];
  if (bv.buffer < 0 || static_cast<size_t>(bv.buffer) >= model.buffers.size())
    return Fail(Path("bufferViews", static_cast<size_t>(a.bufferView)), "names no existing buffer");
  const std::vector<unsigned char>& bytes = model.buffers[static_cast<size_t>(bv.buffer)].data;
  // The offset is tested first, so the subtraction on the right cannot wrap below zero.
  if (bv.byteOffset > bytes.size() || bv.byteLength > bytes.size() - bv.byteOffset) {
    return Fail(Path("bufferViews", static_cast<size_t>(a.bufferView)),
                "reaches past the end of its buffer (" + std::to_string(bytes.size()) + " bytes)");
  }
  const size_t element =
      static_cast<size_t>(
          tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType))) *
      static_cast<size_t>(tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type)));
  // A stride of 0 means tightly packed: a float VEC3 then advances by 3 × 4 = 12 bytes.
  // Interleaved with a normal, it would state 24.
  const size_t stride = bv.byteStride != 0 ? bv.byteStride : element;
  if (stride < element) return Fail(at, "its buffer view's stride is shorter than one element");
  // The last element needs its own size but not a full stride. Three elements of 12 bytes at
  // stride 24 take 24 × 2 + 12 = 60 bytes. An empty accessor has no last element, and count − 1
  // would wrap round.
  if (a.count > 0) {
    const size_t limit = std::numeric_limits<size_t>::max();
    // Dividing the room that is left, rather than multiplying first, finds a count whose byte
    // length would not fit in size_t.
    const bool overflows = a.count - 1 > (limit - element - a.byteOffset) / stride;
    if (overflows || a.byteOffset + stride * (a.count - 1) + element > bv.byteLength)
      return Fail(at, "reads past the end of its buffer view");
  }
  view = View{bytes.data() + bv.byteOffset + a.byteOffset,
              stride,
              a.count,
              a.componentType,
              tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type)),
              a.normalized};
  return true;
}

// Reads an accessor into Vec4s whatever its width, so that one routine serves every float
// attribute. `components` is 2, 3 or 4, or 0 for a colour, which may have three or four. With
// floatOnly set, the integer types are refused.
bool ModelBuilder::ReadVec(int accessor, const std::string& path, int components, bool floatOnly,
                           std::vector<Vec4>& out) {
  View view;
  const std::initializer_list<int> floats = {TINYGLTF_COMPONENT_TYPE_FLOAT};
  const std::initializer_list<int> any = {TINYGLTF_COMPONENT_TYPE_FLOAT,
                                          TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                          TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT};
  const int type = components == 2   ? TINYGLTF_TYPE_VEC2
                   : components == 3 ? TINYGLTF_TYPE_VEC3
                                     : TINYGLTF_TYPE_VEC4;
  // Colours may come with or without alpha.
  const std::initializer_list<int> types = {type};
  const std::initializer_list<int> colours = {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4};
  if (!Open(accessor, path, components == 0 ? colours : types, floatOnly ? floats : any, view))
    return false;
  // Components the accessor lacks keep these values; the 1 in w makes a colour without alpha
  // opaque.
  out.assign(view.count, Vec4(0.0f, 0.0f, 0.0f, 1.0f));
  for (size_t i = 0; i < view.count; ++i) {
    for (int c = 0; c < view.components; ++c)
      out[i][c] = view.Float(i, c);
  }
  return true;
}

// An index outside the list, including the −1 of a primitive without a material, gets the default
// material instead of an error.
MaterialRef ModelBuilder::MaterialOf(int index) {
  if (index < 0 || static_cast<size_t>(index) >= materials.size()) {
    if (plain == nullptr) {
      plain = Material::Make(Color{});
      plain->name = label + "#default";
    }
    return plain;
  }
  return materials[static_cast<size_t>(index)];
}

// Needs the primitive's vertices to be in the mesh already, from `first` on, and one blend shape
// for each target; ReadPrimitive and ReadMesh see to both. Targets other than positions and
// normals are skipped.
bool ModelBuilder::ReadTargets(const tinygltf::Primitive& primitive, const std::string& path,
                               size_t first, size_t count, Mesh& mesh) {
  for (size_t t = 0; t < primitive.targets.size(); ++t) {
    const std::string targetPath = path + "/targets/" + std::to_string(t);
    BlendShape& shape = mesh.blendShapes[t];
    for (const auto& [name, accessor] : primitive.targets[t]) {
      if (name != "POSITION" && name != "NORMAL") continue;
      std::vector<Vec4> deltas;
      if (!ReadVec(accessor, targetPath + "/" + name, 3, true, deltas)) return false;
      if (deltas.size() != count)
        return Fail(targetPath + "/" + name, "has a different vertex count from its primitive");
      std::vector<Vec3>& into = name == "POSITION" ? shape.positionDeltas : shape.normalDeltas;
      // Zeros fill the places of earlier primitives that had no such deltas. If the first
      // primitive has 4 vertices and the second 3, the list grows to 7 and the second one writes 4
      // to 6.
      into.resize(mesh.vertices.size(), Vec3(0.0f));
      // Deltas are directions in the model's space, so they are mirrored just like the positions
      // they are added to.
      for (size_t i = 0; i < count; ++i)
        into[first + i] = Mirror(Vec3(deltas[i]));
    }
  }
  return true;
}

// Appends one primitive to the mesh as one sub-mesh. Its accessors are read and checked before the
// first vertex is added, but a bad index or target can still fail later and leave the mesh half
// filled; ReadMesh then drops the whole mesh.
bool ModelBuilder::ReadPrimitive(const tinygltf::Primitive& primitive, const std::string& path,
                                 Mesh& mesh, size_t targetCount) {
  if (primitive.mode != TINYGLTF_MODE_TRIANGLES)
    return Fail(path + "/mode", "only triangle lists are supported");
  // ReadTargets indexes blendShapes by target number, and that list was sized from the first
  // primitive.
  if (primitive.targets.size() != targetCount)
    return Fail(path + "/targets", "every primitive of a mesh needs the same morph targets");
  // Gives −1 for an attribute the primitive does not have.
  const auto attribute = [&](const char* name) {
    auto it = primitive.attributes.find(name);
    return it == primitive.attributes.end() ? -1 : it->second;
  };
  const std::string attributes = path + "/attributes/";
  if (attribute("POSITION") < 0) return Fail(attributes + "POSITION", "is missing");
  std::vector<Vec4> positions, normals, uvs, colours, weights;
  if (!ReadVec(attribute("POSITION"), attributes + "POSITION", 3, true, positions)) return false;
  const size_t count = positions.size();
  // A missing attribute succeeds and leaves its list empty, which the code below takes as "not
  // given". One that is present must match POSITION in length, because all lists are read with the
  // same vertex number.
  const auto optional = [&](const char* name, int components, bool floatOnly,
                            std::vector<Vec4>& out) {
    if (attribute(name) < 0) return true;
    if (!ReadVec(attribute(name), attributes + name, components, floatOnly, out)) return false;
    return out.size() == count || Fail(attributes + name, "has a different count from POSITION");
  };
  if (!optional("NORMAL", 3, true, normals) || !optional("TEXCOORD_0", 2, false, uvs) ||
      !optional("COLOR_0", 0, false, colours) || !optional("WEIGHTS_0", 4, false, weights))
    return false;
  std::vector<std::array<uint32_t, 4>> joints;
  if (attribute("JOINTS_0") >= 0) {
    View view;
    if (!Open(attribute("JOINTS_0"), attributes + "JOINTS_0", {TINYGLTF_TYPE_VEC4},
              {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
              view))
      return false;
    if (view.count != count) return Fail(attributes + "JOINTS_0", "has a different count");
    joints.resize(count);
    for (size_t i = 0; i < count; ++i) {
      for (int c = 0; c < 4; ++c)
        joints[i][static_cast<size_t>(c)] = view.Uint(i, c);
    }
  }
  if (joints.empty() != weights.empty())
    return Fail(attributes, "JOINTS_0 and WEIGHTS_0 come together");
  if (!joints.empty() && mesh.boneWeights.size() != mesh.vertices.size())
    return Fail(path, "some primitives of this mesh are skinned and others not");
  // Taken before the vertices are added: the primitive counts its vertices from 0, and this offset
  // turns its numbers into the mesh's.
  const size_t first = mesh.vertices.size();
  for (size_t i = 0; i < count; ++i) {
    Vertex v;
    v.position = Mirror(Vec3(positions[i]));
    // A zero normal is the starting value for the sums made below when the primitive brings none.
    v.normal = normals.empty() ? Vec3(0.0f) : Mirror(Vec3(normals[i]));
    if (!uvs.empty()) v.uv = Vec2(uvs[i]);
    if (!colours.empty()) v.color = colours[i];
    mesh.vertices.push_back(v);
    if (joints.empty()) continue;
    BoneWeights w;
    float total = 0.0f;
    for (size_t k = 0; k < 4; ++k) {
      // Open admits only 8 and 16-bit joints here, so the cap changes no value before the
      // narrowing cast.
      w.bones[k] = static_cast<uint16_t>(std::min<uint32_t>(joints[i][k], 0xFFFF));
      w.weights[k] = std::max(weights[i][static_cast<glm::length_t>(k)], 0.0f);
      total += w.weights[k];
    }
    // Scales the weights to sum to 1: 2, 1, 1, 0 become 0.5, 0.25, 0.25, 0. Where the total is 0
    // all four stay 0, which also avoids a division by zero.
    for (float& weight : w.weights)
      weight = total > 0.0f ? weight / total : 0.0f;
    mesh.boneWeights.push_back(w);
  }
  std::vector<uint32_t> indices;
  if (primitive.indices >= 0) {
    View view;
    if (!Open(primitive.indices, path + "/indices", {TINYGLTF_TYPE_SCALAR},
              {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
               TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},
              view))
      return false;
    indices.resize(view.count);
    for (size_t i = 0; i < view.count; ++i)
      indices[i] = view.Uint(i, 0);
  } else {
    // Without an index list the vertices are taken in order, three to a triangle.
    indices.resize(count);
    for (size_t i = 0; i < count; ++i)
      indices[i] = static_cast<uint32_t>(i);
  }
  if (indices.size() % 3 != 0) return Fail(path + "/indices", "is not a list of whole triangles");
  // Made before the indices are appended, so the current size is where this range starts.
  SubMesh sub{static_cast<uint32_t>(mesh.indices.size()), static_cast<uint32_t>(indices.size())};
  for (size_t i = 0; i < indices.size(); i += 3) {
    for (size_t k : {size_t{0}, size_t{2}, size_t{1}}) {  // mirrored: the winding turns round
      // Tested against the primitive's own count before the offset is added; otherwise a large
      // index could land on another primitive's vertex. With first = 4, the triangle 0, 1, 2 is
      // stored as 4, 6, 5.
      if (indices[i + k] >= count) {
        return Fail(path + "/indices", "index " + std::to_string(indices[i + k]) +
                                           " is beyond the primitive's " + std::to_string(count) +
                                           " vertices");
      }
      mesh.indices.push_back(static_cast<uint32_t>(first) + indices[i + k]);
    }
  }
  mesh.subMeshes.push_back(sub);
  if (normals.empty()) {
    // Without normals the surface is shaded smooth from its triangles.
    for (size_t i = sub.firstIndex; i + 2 < mesh.indices.size(); i += 3) {
      Vertex& a = mesh.vertices[mesh.indices[i]];
      Vertex& b = mesh.vertices[mesh.indices[i + 1]];
      Vertex& c = mesh.vertices[mesh.indices[i + 2]];
      // Positions are mirrored and the winding is turned by now, so the cross product points
      // outwards. It is left unnormalised: its length is twice the triangle's area, so larger
      // triangles count for more in a shared vertex.
      const Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
      for (Vertex* v : {&a, &b, &c})
        v->normal += n;
    }
    for (size_t i = first; i < mesh.vertices.size(); ++i) {
      const float length = glm::length(mesh.vertices[i].normal);
      // A vertex with no triangle, or only with triangles of no area, has a zero sum and cannot be
      // normalised, so it gets kUp.
      mesh.vertices[i].normal = length > 0.0f ? mesh.vertices[i].normal / length : kUp;
    }
  }
  return ReadTargets(primitive, path, first, count, mesh);
}

// Reads a mesh on its first use and returns the cached one afterwards, so AddRenderer may later
// find bind poses that another node has set.
bool ModelBuilder::ReadMesh(int index, std::shared_ptr<Mesh>& out) {
  if (index < 0 || static_cast<size_t>(index) >= model.meshes.size())
    return Fail("/meshes", "mesh " + std::to_string(index) + " does not exist");
  std::shared_ptr<Mesh>& cached = meshes[static_cast<size_t>(index)];
  if (cached != nullptr) {
    out = cached;
    return true;
  }
  const tinygltf::Mesh& source = model.meshes[static_cast<size_t>(index)];
  const std::string path = Path("meshes", static_cast<size_t>(index));
  auto mesh = std::make_shared<Mesh>();
  mesh->name = label + "#" + (source.name.empty() ? std::to_string(index) : source.name);
  // The first primitive sets the number of targets for the whole mesh. The empty case is guarded
  // here because it is not reported until further down.
  const size_t targetCount = source.primitives.empty() ? 0 : source.primitives[0].targets.size();
  mesh->blendShapes.resize(targetCount);
  // Target names are not part of glTF itself; exporters agree on extras.targetNames.
  const tinygltf::Value none;
  // Both branches are existing values, so `names` refers to one of them without a copy; that is
  // why `none` is a named local.
  const tinygltf::Value& names = source.extras.IsObject() && source.extras.Has("targetNames")
                                     ? source.extras.Get("targetNames")
                                     : none;
  for (size_t t = 0; t < targetCount; ++t) {
    // The fallback name, such as "target0", stays when the name list is absent, too short or holds
    // something other than a string at this place.
    mesh->blendShapes[t].name = "target" + std::to_string(t);
    if (names.IsArray() && t < names.ArrayLen() && names.Get(static_cast<int>(t)).IsString())
      mesh->blendShapes[t].name = names.Get(static_cast<int>(t)).Get<std::string>();
  }
  if (source.primitives.empty()) return Fail(path, "has no primitives");
  for (size_t p = 0; p < source.primitives.size(); ++p) {
    if (!ReadPrimitive(source.primitives[p], path + "/primitives/" + std::to_string(p), *mesh,
                       targetCount))
      return false;
  }
  // Later primitives may have had no deltas for a shape, which leaves its lists short. Padding
  // with zeros restores one delta per vertex; normal deltas may stay empty altogether.
  for (BlendShape& shape : mesh->blendShapes) {
    shape.positionDeltas.resize(mesh->vertices.size(), Vec3(0.0f));
    if (!shape.normalDeltas.empty()) shape.normalDeltas.resize(mesh->vertices.size(), Vec3(0.0f));
  }
  // Cached only after complete success, so a mesh that failed halfway is not handed out.
  out = cached = std::move(mesh);
  return true;
}

// Creates the object for one node, places it and then does the same for its children. Renderers
// are left to AddRenderer, once the whole tree stands.
bool ModelBuilder::CreateNode(int index, Transform& parent, size_t depth) {
  const std::string path = "/nodes/" + std::to_string(index);
  if (index < 0 || static_cast<size_t>(index) >= model.nodes.size())
    return Fail("/nodes", "node " + std::to_string(index) + " does not exist");
  // The node is entered in `objects` before its children are visited, so a cycle comes back to a
  // filled entry and ends here instead of recursing on.
  if (objects[static_cast<size_t>(index)] != nullptr)
    return Fail(path, "is reached twice (a node has one parent, and no node holds itself)");
  // This also bounds the recursion, whose depth the file decides.
  if (depth > kMaxObjectDepth)
    return Fail(path, "nodes nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
  const tinygltf::Node& node = model.nodes[static_cast<size_t>(index)];
  SceneObject& object =
      scene.CreateDetached(node.name.empty() ? "Node" + std::to_string(index) : node.name);
  object.GetTransform().SetParent(&parent, false);
  objects[static_cast<size_t>(index)] = &object;
  Transform& transform = object.GetTransform();
  // A node with a full matrix takes its placement from that alone; translation, rotation and scale
  // are read only without one.
  if (node.matrix.size() == 16) {
    Mat4 m(1.0f);
    for (int c = 0; c < 4; ++c) {
      // glTF stores matrices column by column, as glm does: value 13 is column 3, row 1, the y
      // translation.
      for (int r = 0; r < 4; ++r)
        m[c][r] = static_cast<float>(node.matrix[static_cast<size_t>(c * 4 + r)]);
    }
    // Mirrored before it is taken apart, so the three parts come out in the engine's space and
    // need no treatment of their own.
    m = Mirror(m);
    Vec3 scale, translation, skew;
    Vec4 perspective;
    Quat rotation;
    if (!glm::decompose(m, scale, rotation, translation, skew, perspective))
      return Fail(path + "/matrix", "is not a placement (translation, rotation and scale)");
    transform.SetLocalPosition(translation);
    transform.SetLocalRotation(rotation);
    transform.SetLocalScale(scale);
  } else {
    if (node.translation.size() == 3) {
      transform.SetLocalPosition(Mirror(Vec3(static_cast<float>(node.translation[0]),
                                             static_cast<float>(node.translation[1]),
                                             static_cast<float>(node.translation[2]))));
    }
    if (node.rotation.size() == 4) {
      // A rotation mirrored along x keeps its x part and turns the others round.
      Quat q(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
             -static_cast<float>(node.rotation[1]), -static_cast<float>(node.rotation[2]));
      // Normalised because file values may be rounded. Written with a negation so that a NaN
      // length fails along with a zero one.
      const float length = glm::length(q);
      if (!(length > 0.0f)) return Fail(path + "/rotation", "is not a rotation");
      transform.SetLocalRotation(q / length);
    }
    // Mirroring x leaves a scale along the axes unchanged, so it is copied as it stands.
    if (node.scale.size() == 3) {
      transform.SetLocalScale(Vec3(static_cast<float>(node.scale[0]),
                                   static_cast<float>(node.scale[1]),
                                   static_cast<float>(node.scale[2])));
    }
  }
  for (int child : node.children) {
    if (!CreateNode(child, transform, depth + 1)) return false;
  }
  return true;
}

// Checks the joints the mesh uses against the node's skin and fills the renderer's bones.
// AddRenderer relies on the checks made here when it indexes the skin afterwards.
bool ModelBuilder::Bind(const tinygltf::Node& node, const std::string& path, const Mesh& mesh,
                        SkinnedMeshRenderer& renderer) {
  // A mesh with blend shapes but no skin comes here too and needs no bones.
  if (node.skin < 0) return true;
  if (static_cast<size_t>(node.skin) >= model.skins.size())
    return Fail(path + "/skin", "skin " + std::to_string(node.skin) + " does not exist");
  const tinygltf::Skin& skin = model.skins[static_cast<size_t>(node.skin)];
  const std::string skinPath = Path("skins", static_cast<size_t>(node.skin));
  if (skin.joints.empty()) return Fail(skinPath + "/joints", "a skin needs joints");
  // Only joints with weight count; the number in an unused slot is not looked at. This is checked
  // per node, because the same mesh may be used with different skins.
  for (size_t v = 0; v < mesh.boneWeights.size(); ++v) {
    for (size_t k = 0; k < 4; ++k) {
      if (mesh.boneWeights[v].weights[k] > 0.0f &&
          mesh.boneWeights[v].bones[k] >= skin.joints.size())
        return Fail(path, "vertex " + std::to_string(v) + " of its mesh uses joint " +
                              std::to_string(mesh.boneWeights[v].bones[k]) + ", but its skin has " +
                              std::to_string(skin.joints.size()));
    }
  }
  // Bones are added in the order of the skin's joints, since a vertex's bone number is a position
  // in that list and not a node index.
  for (size_t j = 0; j < skin.joints.size(); ++j) {
    const int joint = skin.joints[j];
    if (joint < 0 || static_cast<size_t>(joint) >= objects.size() ||
        objects[static_cast<size_t>(joint)] == nullptr) {
      return Fail(skinPath + "/joints/" + std::to_string(j),
                  "names node " + std::to_string(joint) + ", which is not in the model's scene");
    }
    renderer.bones.emplace_back(objects[static_cast<size_t>(joint)]->GetTransform());
  }
  return true;
}

// Gives the object of one node its renderer. It must run after the whole tree is created, because
// Bind looks joints up in `objects`, and they may come later than this node.
bool ModelBuilder::AddRenderer(int index) {
  const tinygltf::Node& node = model.nodes[static_cast<size_t>(index)];
  if (node.mesh < 0) return true;
  const std::string path = "/nodes/" + std::to_string(index);
  std::shared_ptr<Mesh> mesh;
  if (!ReadMesh(node.mesh, mesh)) return false;
  const tinygltf::Mesh& source = model.meshes[static_cast<size_t>(node.mesh)];
  // One material per primitive, in order, matching the sub-meshes ReadPrimitive added.
  std::vector<MaterialRef> list;
  for (const tinygltf::Primitive& primitive : source.primitives)
    list.push_back(MaterialOf(primitive.material));
  SceneObject& object = *objects[static_cast<size_t>(index)];
  // Blend shapes alone call for the skinned renderer too, since that is the one that takes their
  // weights.
  if (node.skin < 0 && mesh->blendShapes.empty()) {
    auto* renderer = object.AddComponent<MeshRenderer>();
    renderer->mesh = mesh;
    renderer->SetSharedMaterials(std::move(list));
    return true;
  }
  auto* renderer = object.AddComponent<SkinnedMeshRenderer>();
  renderer->sharedMesh = mesh;
  renderer->SetSharedMaterials(std::move(list));
  // The node's weights replace the mesh's as a whole. glTF weighs from 0 to 1 and the renderer
  // from 0 to 100, so 0.25 becomes 25; weights beyond the last shape are ignored.
  const std::vector<double>& weights = node.weights.empty() ? source.weights : node.weights;
  for (size_t t = 0; t < weights.size() && t < mesh->blendShapes.size(); ++t)
    renderer->SetBlendShapeWeight(static_cast<int>(t), static_cast<float>(weights[t]) * 100.0f);
  if (!Bind(node, path, *mesh, *renderer)) return false;
  if (node.skin < 0) return true;
  // Bind poses are the mesh's: the first skin that binds it sets them, and any other must agree.
  const tinygltf::Skin& skin = model.skins[static_cast<size_t>(node.skin)];
  // Identity matrices are the result when the skin names no inverse bind matrices.
  std::vector<Mat4> poses(skin.joints.size(), Mat4(1.0f));
  if (skin.inverseBindMatrices >= 0) {
    View view;
    const std::string posePath =
        Path("skins", static_cast<size_t>(node.skin)) + "/inverseBindMatrices";
    if (!Open(skin.inverseBindMatrices, posePath, {TINYGLTF_TYPE_MAT4},
              {TINYGLTF_COMPONENT_TYPE_FLOAT}, view))
      return false;
    if (view.count < poses.size()) return Fail(posePath, "has fewer matrices than joints");
    for (size_t j = 0; j < poses.size(); ++j) {
      for (int c = 0; c < 16; ++c)
        poses[j][c / 4][c % 4] = view.Float(j, c);
      // Both the mesh's space and the bone's are mirrored, so the matrix between them is mirrored
      // on both sides.
      poses[j] = Mirror(poses[j]);
    }
  }
  // Bind has refused skins without joints, so an empty list can only mean that no skin has bound
  // this mesh yet. The matrices are compared exactly.
  if (!mesh->bindPoses.empty() && mesh->bindPoses != poses)
    return Fail(path + "/skin", "its mesh is bound by another skin with other bind matrices");
  mesh->bindPoses = std::move(poses);
  return true;
}

// Runs the steps in the order they depend on: materials, nodes, renderers, ids. Returns the root
// object, or null after removing what it created.
SceneObject* ModelBuilder::Build(const std::string& rootName, IdScope& ids) {
  for (size_t m = 0; m < model.materials.size(); ++m) {
    const tinygltf::Material& source = model.materials[m];
    const std::vector<double>& base = source.pbrMetallicRoughness.baseColorFactor;
    Color color{};
    if (base.size() == 4) {
      color = Color{static_cast<float>(base[0]), static_cast<float>(base[1]),
                    static_cast<float>(base[2]), static_cast<float>(base[3])};
    }
    // Alpha counts only in BLEND mode; in any other mode the material is made fully opaque.
    if (source.alphaMode != "BLEND") color.a = 1.0f;
    Color emission{0.0f, 0.0f, 0.0f, 1.0f};
    if (source.emissiveFactor.size() == 3) {
      emission = Color{static_cast<float>(source.emissiveFactor[0]),
                       static_cast<float>(source.emissiveFactor[1]),
                       static_cast<float>(source.emissiveFactor[2]), 1.0f};
    }
    const bool unlit = source.extensions.count("KHR_materials_unlit") != 0;
    MaterialRef material = Material::Make(color, unlit ? Shading::Unlit : Shading::Lit, emission);
    material->name = label + "#" + (source.name.empty() ? std::to_string(m) : source.name);
    materials.push_back(std::move(material));
  }
  // Both lists get their full size up front, so that a glTF index can be used directly and null
  // means "not made".
  meshes.resize(model.meshes.size());
  objects.assign(model.nodes.size(), nullptr);
  std::vector<int> roots;
  if (!model.scenes.empty()) {
    // Without a default scene the first one is used.
    const size_t chosen = model.defaultScene >= 0 ? static_cast<size_t>(model.defaultScene) : 0;
    if (chosen >= model.scenes.size()) {
      Fail("/scene", "scene " + std::to_string(chosen) + " does not exist");
      return nullptr;
    }
    roots = model.scenes[chosen].nodes;
  } else {
    // No scene: every node that is nobody's child is a root.
    std::vector<bool> child(model.nodes.size(), false);
    for (const tinygltf::Node& node : model.nodes) {
      for (int c : node.children) {
        // Child numbers are not validated yet at this point; a bad one is passed over here and
        // reported by CreateNode if its parent is reached.
        if (c >= 0 && static_cast<size_t>(c) < child.size()) child[static_cast<size_t>(c)] = true;
      }
    }
    for (size_t n = 0; n < model.nodes.size(); ++n) {
      if (!child[n]) roots.push_back(static_cast<int>(n));
    }
  }
  // One root node is the model's root; several hang under an object named after the file.
  SceneObject& holder = scene.CreateDetached(rootName);
  bool ok = true;
  // The holder is level 1, so root nodes start at 2, even if a lone root takes the holder's place
  // afterwards. After a failure the remaining nodes are skipped.
  for (int node : roots)
    ok = ok && CreateNode(node, holder.GetTransform(), 2);
  SceneObject* root = &holder;
  // With no root nodes at all the holder stays and is returned as an empty object.
  if (ok && roots.size() == 1) {
    root = objects[static_cast<size_t>(roots[0])];
    // Detached first, so that the holder has no part of the model beneath it when it is destroyed.
    root->GetTransform().SetParent(nullptr, false);
    scene.DestroyImmediate(holder);
  }
  for (size_t n = 0; ok && n < objects.size(); ++n) {
    if (objects[n] != nullptr) ok = AddRenderer(static_cast<int>(n));
  }
  if (!ok) {
    // `root` is the holder or the lone root node, whichever the created objects hang under at this
    // moment.
    scene.DestroyImmediate(*root);
    return nullptr;
  }
  // Ids are handed out only after everything has succeeded. A node's id is its index plus 1, so
  // node 0 gets 1; a holder that was kept is no node and gets none.
  for (size_t n = 0; n < objects.size(); ++n) {
    if (objects[n] != nullptr) ids.Add(static_cast<int64_t>(n) + 1, *objects[n]);
  }
  return root;
}

// tinygltf's messages end in newlines and may hold several lines; one line reads better.
std::string OneLine(std::string text) {
  // Trailing line ends go first, so that "a\nb\n" becomes "a;b" and not "a;b;".
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  std::replace(text.begin(), text.end(), '\n', ';');
  return text.empty() ? "not a valid glTF model" : text;
}

}  // namespace

// Loads the file into memory and parses it from there; buffers kept in separate files come in
// through the callbacks during the parse. Objects are created in the scene only after parsing has
// succeeded.
SceneObject* LoadModel(Scene& scene, const fs::path& file, const std::string& label, IdScope& ids,
                       std::vector<DataError>& errors) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    errors.push_back(DataError{label, "", "no such file"});
    return nullptr;
  }
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    errors.push_back(DataError{label, "", "cannot be read"});
    return nullptr;
  }
  // The callbacks receive a pointer to this local, so it has to live until the parse is over. Made
  // absolute because ReadBeside compares against it.
  fs::path folder = fs::absolute(file, ec).parent_path().lexically_normal();
  tinygltf::TinyGLTF gltf;
  gltf.SetFsCallbacks(
      tinygltf::FsCallbacks{&Exists, &SamePath, &ReadBeside, &RefuseWrite, &folder});
  tinygltf::Model model;
  std::string error, warning;
  // The extension alone picks the parser: ".glb" is read as binary, anything else as JSON text.
  const bool binary = file.extension() == ".glb";
  const std::string base = folder.string();
  const bool parsed =
      binary ? gltf.LoadBinaryFromMemory(&model, &error, &warning,
                                         reinterpret_cast<const unsigned char*>(bytes.data()),
                                         static_cast<unsigned int>(bytes.size()), base)
             : gltf.LoadASCIIFromString(&model, &error, &warning, bytes.data(),
                                        static_cast<unsigned int>(bytes.size()), base);
  if (!parsed) {
    errors.push_back(DataError{label, "", OneLine(error)});
    return nullptr;
  }
  // The builder borrows `model`, a local, which is enough because vertex data is copied into the
  // meshes before Build returns.
  ModelBuilder builder(scene, model, label, errors);
  return builder.Build(file.stem().string(), ids);
}

}  // namespace sr
