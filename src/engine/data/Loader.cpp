/*
 * Turns the text of a scene or template file into detached objects with components, or into a list
 * of faults. LoadDataFile runs the load: a scene's roots reach FileLoader::ReadNode through
 * RootList while the text is still being parsed, a template's single root after parsing. ReadNode
 * builds an object or copies an asset, then calls itself for the children. References that fields
 * queue in the shared ReadContext are resolved last, against the ids gathered on the way. Reading
 * goes on after most faults so that one load can report several; if faults remain at the end, what
 * was built is destroyed.
 */
#include "engine/data/Loader.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <unordered_set>

#include "engine/core/Scene.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/JsonDocument.h"
#include "engine/data/ReadContext.h"
#include "engine/data/TypeRegistry.h"

namespace sr {
namespace {

// Objects on the longest path down from `object`, itself included. Only called on trees that
// were built within kMaxObjectDepth, so the recursion is bounded.
size_t TreeHeight(const SceneObject& object) {
  size_t below = 0;
  for (const Transform* child : object.GetTransform().Children())
    below = std::max(below, TreeHeight(child->GetObject()));
  return below + 1;
}

class FileLoader {
 public:
  FileLoader(Scene& target, AssetDatabase& database, ReadContext& context, IdScope& scope)
      : scene(target), assets(database), ctx(context), ids(scope) {}

  /// `depth` counts the objects from the file's root down to this one (1 for a root).
  SceneObject* ReadNode(const Json& node, const JsonPath& path, size_t depth = 1);
  void DestroyBuilt();

 private:
  void CheckKeys(const Json& node, const JsonPath& path,
                 std::initializer_list<std::string_view> keys);
  SceneObject* ReadInstance(const Json& node, const JsonPath& path, int64_t id, const char* key);
  void ReadOverride(const Json& entry, const TemplateAsset& asset, const CloneMap& copies,
                    std::unordered_set<const Object*>& overridden, const JsonPath& path);
  void ReadProperties(SceneObject& object, const Json& node, const JsonPath& path);
  void ReadComponent(SceneObject& object, const Json& node, const JsonPath& path);
  void ReadFields(Component& component, const TypeInfo& type, const Json& fields,
                  const JsonPath& path);
  bool ReadId(const Json& node, const JsonPath& path, int64_t& id);

  Scene& scene;
  AssetDatabase& assets;
  ReadContext& ctx;
  IdScope& ids;
  // Gains an entry for each object that ReadNode creates and for the root of each copied tree.
  // Refs rather than raw pointers, since a child has its own entry beside its parent's and may be
  // gone before DestroyBuilt gets to it.
  std::vector<Ref<SceneObject>> built;
};

// Records a fault for each unknown key and lets the caller go on, so a misspelt key fails the load
// without hiding other faults in the same node.
void FileLoader::CheckKeys(const Json& node, const JsonPath& path,
                           std::initializer_list<std::string_view> keys) {
  for (auto it = node.begin(); it != node.end(); ++it) {
    bool known = false;
    for (std::string_view key : keys)
      known = known || it.key() == key;
    if (!known) ctx.Error(JsonPath(path, it.key()), "unknown key '" + it.key() + "'");
  }
}

// Returns true with `id` at 0 when the key is absent, which callers take as "no id"; false means
// that a fault was recorded.
bool FileLoader::ReadId(const Json& node, const JsonPath& path, int64_t& id) {
  id = 0;
  auto it = node.find("id");
  if (it == node.end()) return true;
  if (!it->is_number_integer() && !it->is_number_unsigned()) {
    ctx.Error(JsonPath(path, "id"),
              "expected a positive integer id, found " + DescribeJsonType(*it));
    return false;
  }
  id = it->get<int64_t>();
  // Besides 0 and negative numbers this catches unsigned values too large for int64_t:
  // 18446744073709551615 converts to -1.
  if (id <= 0) {
    ctx.Error(JsonPath(path, "id"), "ids are positive integers");
    return false;
  }
  return true;
}

// Null means that no object came of the node, and its components and children are then skipped. A
// returned object is no proof of success: faults recorded on the way still fail the load.
SceneObject* FileLoader::ReadNode(const Json& node, const JsonPath& path, size_t depth) {
  if (!node.is_object()) {
    ctx.Error(path, "expected an object, found " + DescribeJsonType(node));
    return nullptr;
  }
  if (depth > kMaxObjectDepth) {
    ctx.Error(path, "objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
    return nullptr;
  }
  CheckKeys(node, path,
            {"id", "name", "tag", "active", "position", "rotation", "scale", "components",
             "children", "template", "model", "overrides"});
  int64_t id = 0;
  ReadId(node, path, id);
  SceneObject* object = nullptr;
  if (node.contains("template") && node.contains("model")) {
    ctx.Error(JsonPath(path, "model"), "an object copies a template or a model, not both");
  } else if (node.contains("template") || node.contains("model")) {
    const char* key = node.contains("template") ? "template" : "model";
    object = ReadInstance(node, path, id, key);
    // `depth` already counts this object and so does TreeHeight, hence the - 1. With the limit of
    // 128, a copy of height 3 at depth 127 gives 126 + 3 = 129 and is refused; one of height 2
    // just fits.
    if (object != nullptr && depth - 1 + TreeHeight(*object) > kMaxObjectDepth) {
      ctx.Error(JsonPath(path, key), std::string("with this ") + key +
                                         " objects nest deeper than " +
                                         std::to_string(kMaxObjectDepth) + " levels");
    }
  } else {
    if (node.contains("overrides"))
      ctx.Error(JsonPath(path, "overrides"), "overrides need a template or a model");
    object = &scene.CreateDetached("Object");
    built.emplace_back(*object);
  }
  if (object == nullptr) return nullptr;
  if (id != 0 && !ids.Add(id, *object))
    ctx.Error(JsonPath(path, "id"), "id " + std::to_string(id) + " is used twice");
  // Runs after ReadInstance has applied the overrides, so for the root of a copy the node's own
  // keys win: an override naming it "A" and a node naming it "B" leave "B".
  ReadProperties(*object, node, path);
  if (auto it = node.find("components"); it != node.end()) {
    if (!it->is_array()) {
      ctx.Error(JsonPath(path, "components"), "expected an array, found " + DescribeJsonType(*it));
    } else {
      for (size_t i = 0; i < it->size(); ++i) {
        // A JsonPath borrows its parent. The inner temporary lives until this whole statement
        // ends, which covers the call; keeping the outer path in a variable would leave it
        // pointing at a dead one.
        ReadComponent(*object, (*it)[i], JsonPath(JsonPath(path, "components"), i));
      }
    }
  }
  if (auto it = node.find("children"); it != node.end()) {
    if (!it->is_array()) {
      ctx.Error(JsonPath(path, "children"), "expected an array, found " + DescribeJsonType(*it));
    } else {
      for (size_t i = 0; i < it->size(); ++i) {
        SceneObject* child = ReadNode((*it)[i], JsonPath(JsonPath(path, "children"), i), depth + 1);
        if (child != nullptr) child->GetTransform().SetParent(&object->GetTransform(), false);
      }
    }
  }
  return object;
}

// ReadNode passes as `key` whichever of "template" and "model" it found in `node`, so the lookup
// needs no check for absence.
SceneObject* FileLoader::ReadInstance(const Json& node, const JsonPath& path, int64_t id,
                                      const char* key) {
  const Json& nameValue = node[key];
  const JsonPath namePath(path, key);
  if (!nameValue.is_string()) {
    ctx.Error(namePath,
              std::string("expected a ") + key + " name, found " + DescribeJsonType(nameValue));
    return nullptr;
  }
  const std::string& name = nameValue.get_ref<const std::string&>();
  const bool model = std::string_view(key) == "model";
  const TemplateAsset* asset = model ? assets.GetModel(name) : assets.GetTemplate(name);
  if (asset == nullptr) {
    ctx.Error(namePath, std::string(key) + " '" + name + "' could not be loaded");
    return nullptr;
  }
  CloneMap copies;
  SceneObject& object = CloneTree(scene, *asset->root, copies);
  built.emplace_back(object);
  if (auto it = node.find("overrides"); it != node.end()) {
    const JsonPath overridesPath(path, "overrides");
    if (!it->is_array()) {
      ctx.Error(overridesPath, "expected an array, found " + DescribeJsonType(*it));
    } else {
      std::unordered_set<const Object*> overridden;
      for (size_t i = 0; i < it->size(); ++i)
        ReadOverride((*it)[i], *asset, copies, overridden, JsonPath(overridesPath, i));
    }
  }
  // Has to follow the overrides, since they look up their targets in `copies` and this moves the
  // map away. Only an instance with an id of its own is registered.
  if (id != 0) ids.AddInstance(id, asset->ids, std::move(copies));
  return &object;
}

void FileLoader::ReadOverride(const Json& entry, const TemplateAsset& asset, const CloneMap& copies,
                              std::unordered_set<const Object*>& overridden, const JsonPath& path) {
  if (!entry.is_object())
    return ctx.Error(path, "expected an object, found " + DescribeJsonType(entry));
  std::vector<int64_t> target;
  auto targetIt = entry.find("target");
  if (targetIt == entry.end() || !ParseIdPath(*targetIt, target) || target.empty()) {
    return ctx.Error(JsonPath(path, "target"),
                     "expected the id of an object or component inside the template");
  }
  // Ids name things in the asset's own tree, which other copies are made from, so the original is
  // only looked up and `copies` leads from it to its counterpart in this instance. An unknown id
  // and an original without a copy both end as copies.end() and share one fault.
  const Object* original = asset.ids.Resolve(target);
  auto copy = original != nullptr ? copies.find(original) : copies.end();
  if (copy == copies.end()) {
    return ctx.Error(JsonPath(path, "target"),
                     "template '" + asset.name + "' has no id " + targetIt->dump());
  }
  Object* targetObject = copy->second;
  if (auto it = entry.find("component"); it != entry.end()) {
    // An object's component by type, for targets that give ids to objects only (models).
    const TypeInfo* wanted =
        it->is_string() ? TypeRegistry::Global().Find(it->get<std::string>()) : nullptr;
    // Null if the target is itself a component. That, an unknown type name or a value that is no
    // string keeps the loop from running and ends in the fault below.
    auto* object = dynamic_cast<SceneObject*>(targetObject);
    Component* found = nullptr;
    for (size_t i = 0; object != nullptr && wanted != nullptr && i < object->Components().size();
         ++i) {
      const Component& held = *object->Components()[i];
      // typeid gives the dynamic type of the held component, so one of a class derived from the
      // wanted type does not match. If the object holds several of the type, the first is taken.
      if (found == nullptr && TypeRegistry::Global().Find(std::type_index(typeid(held))) == wanted)
        found = object->Components()[i].get();
    }
    if (found == nullptr) {
      return ctx.Error(JsonPath(path, "component"),
                       "expected the type of a component on the target object");
    }
    // From here on the entry counts as one for the component, so two entries may share a target id
    // if they name different component types.
    targetObject = found;
  }
  // A field read twice would leave the first read's pending references pointing at storage the
  // second read replaced, so each target takes one entry.
  if (!overridden.insert(targetObject).second) {
    return ctx.Error(JsonPath(path, "target"),
                     "id " + targetIt->dump() + " is overridden twice; give each target one entry");
  }
  if (auto* object = dynamic_cast<SceneObject*>(targetObject)) {
    CheckKeys(entry, path,
              {"target", "name", "tag", "active", "position", "rotation", "scale", "components"});
    ReadProperties(*object, entry, path);
    // Components added to a copied object, as on an object of the file's own.
    if (auto it = entry.find("components"); it != entry.end()) {
      if (!it->is_array()) {
        return ctx.Error(JsonPath(path, "components"),
                         "expected an array, found " + DescribeJsonType(*it));
      }
      for (size_t i = 0; i < it->size(); ++i)
        ReadComponent(*object, (*it)[i], JsonPath(JsonPath(path, "components"), i));
    }
    return;
  }
  auto& component = static_cast<Component&>(*targetObject);
  CheckKeys(entry, path, {"target", "component", "enabled", "fields"});
  const TypeInfo* type = TypeRegistry::Global().Find(std::type_index(typeid(component)));
  if (auto it = entry.find("enabled"); it != entry.end()) {
    bool enabled = true;
    FieldCodec<bool>::Read(*it, enabled, ctx, JsonPath(path, "enabled"));
    if (auto* behaviour = dynamic_cast<Behaviour*>(&component)) {
      behaviour->SetEnabled(enabled);
    } else {
      ctx.Error(JsonPath(path, "enabled"),
                "'" + (type != nullptr ? type->Name() : std::string("component")) +
                    "' cannot be disabled");
    }
  }
  if (auto it = entry.find("fields"); it != entry.end() && type != nullptr) {
    ReadFields(component, *type, *it, JsonPath(path, "fields"));
  }
}

// Shared by plain objects, copies and override entries. An absent key leaves the current value
// alone, so a copy keeps what its template set.
void FileLoader::ReadProperties(SceneObject& object, const Json& node, const JsonPath& path) {
  if (auto it = node.find("name"); it != node.end()) {
    std::string name;
    FieldCodec<std::string>::Read(*it, name, ctx, JsonPath(path, "name"));
    if (it->is_string()) object.SetName(std::move(name));
  }
  if (auto it = node.find("tag"); it != node.end()) {
    std::string tag;
    FieldCodec<std::string>::Read(*it, tag, ctx, JsonPath(path, "tag"));
    if (it->is_string()) object.SetTag(std::move(tag));
  }
  if (auto it = node.find("active"); it != node.end()) {
    bool active = true;
    FieldCodec<bool>::Read(*it, active, ctx, JsonPath(path, "active"));
    object.SetActive(active);
  }
  Transform& transform = object.GetTransform();
  if (auto it = node.find("position"); it != node.end()) {
    Vec3 position = transform.LocalPosition();
    FieldCodec<Vec3>::Read(*it, position, ctx, JsonPath(path, "position"));
    transform.SetLocalPosition(position);
  }
  if (auto it = node.find("rotation"); it != node.end()) {
    Quat rotation = transform.LocalRotation();
    FieldCodec<Quat>::Read(*it, rotation, ctx, JsonPath(path, "rotation"));
    transform.SetLocalRotation(rotation);
  }
  if (auto it = node.find("scale"); it != node.end()) {
    Vec3 scale = transform.LocalScale();
    // The count tells whether the codec already refused the value, so that it gets no second fault
    // about its range. A scale of (1, 0, 1) is three proper numbers and is refused only by the
    // test below.
    const size_t before = ctx.ErrorCount();
    FieldCodec<Vec3>::Read(*it, scale, ctx, JsonPath(path, "scale"));
    // A flat or mirrored object breaks its colliders and turns its faces inside out.
    if (ctx.ErrorCount() == before && !glm::all(glm::greaterThan(scale, Vec3(0.0f)))) {
      ctx.Error(JsonPath(path, "scale"), "every scale must be above 0");
    } else {
      transform.SetLocalScale(scale);
    }
  }
}

void FileLoader::ReadComponent(SceneObject& object, const Json& node, const JsonPath& path) {
  if (!node.is_object())
    return ctx.Error(path, "expected an object, found " + DescribeJsonType(node));
  CheckKeys(node, path, {"type", "id", "enabled", "fields"});
  auto typeIt = node.find("type");
  if (typeIt == node.end() || !typeIt->is_string()) {
    return ctx.Error(JsonPath(path, "type"), "expected the name of a component type");
  }
  const TypeInfo* type = TypeRegistry::Global().Find(typeIt->get_ref<const std::string&>());
  if (type == nullptr) {
    return ctx.Error(JsonPath(path, "type"),
                     "unknown component type '" + typeIt->get<std::string>() + "'");
  }
  // The component has to exist before its fields are read: each FieldAccess stores into its
  // members, and references queued by those reads are assigned after the whole file is built.
  Component& component = type->AddTo(object);
  int64_t id = 0;
  if (ReadId(node, path, id) && id != 0 && !ids.Add(id, component)) {
    ctx.Error(JsonPath(path, "id"), "id " + std::to_string(id) + " is used twice");
  }
  if (auto it = node.find("enabled"); it != node.end()) {
    auto* behaviour = dynamic_cast<Behaviour*>(&component);
    bool enabled = true;
    FieldCodec<bool>::Read(*it, enabled, ctx, JsonPath(path, "enabled"));
    if (behaviour == nullptr) {
      ctx.Error(JsonPath(path, "enabled"), "'" + type->Name() + "' cannot be disabled");
    } else {
      behaviour->SetEnabled(enabled);
    }
  }
  if (auto it = node.find("fields"); it != node.end())
    ReadFields(component, *type, *it, JsonPath(path, "fields"));
}

// Fields that the file leaves out keep the value they had: the default in a new component, the
// template's in a copied one.
void FileLoader::ReadFields(Component& component, const TypeInfo& type, const Json& fields,
                            const JsonPath& path) {
  if (!fields.is_object())
    return ctx.Error(path, "expected an object, found " + DescribeJsonType(fields));
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const FieldAccess* field = type.FindField(it.key());
    if (field == nullptr) {
      ctx.Error(JsonPath(path, it.key()), "'" + type.Name() + "' has no field '" + it.key() + "'");
      continue;
    }
    field->Read(component, it.value(), ctx, JsonPath(path, it.key()));
  }
}

// The root objects of a scene file, read as the parser finishes each.
class RootList final : public JsonDocument::ListReader {
 public:
  // `sinkStart` is the size of `sink` before this load. Restart cuts the list back to it and so
  // keeps faults that the caller had collected earlier.
  RootList(FileLoader& fileLoader, ReadContext& context, IdScope& scope,
           std::vector<SceneObject*>& built, std::vector<DataError>& sink, size_t sinkStart)
      : loader(fileLoader),
        ctx(context),
        ids(scope),
        roots(built),
        errors(sink),
        errorsBefore(sinkStart) {}

  void ReadElement(const Json& element, size_t index) override {
    if (SceneObject* root = loader.ReadNode(element, JsonPath("/objects", index)))
      roots.push_back(root);
  }
  // Takes back the effects of the elements read so far. The queued references have to go along
  // with the objects, as resolving them would assign into destroyed components, and the ids too,
  // or reading the same elements again would find each id used twice.
  void Restart() override {
    loader.DestroyBuilt();
    roots.clear();
    errors.resize(errorsBefore);
    ctx.DropReferences();
    ids.Clear();
  }

 private:
  FileLoader& loader;
  ReadContext& ctx;
  IdScope& ids;
  std::vector<SceneObject*>& roots;
  std::vector<DataError>& errors;
  size_t errorsBefore;
};

void FileLoader::DestroyBuilt() {
  for (const Ref<SceneObject>& object : built) {
    if (SceneObject* alive = object.Get()) scene.DestroyImmediate(*alive);
  }
  built.clear();
}

}  // namespace

bool LoadDataFile(Scene& scene, AssetDatabase& assets, DataFileKind kind, const std::string& file,
                  const std::string& text, std::vector<SceneObject*>& roots, IdScope& ids,
                  std::vector<DataError>& errors) {
  // Success is judged against this count, not against an empty list, so faults already in `errors`
  // do not fail this file.
  const size_t errorsBefore = errors.size();
  ReadContext ctx(file, errors, &assets);
  FileLoader loader(scene, assets, ctx, ids);
  const char* listKey = kind == DataFileKind::Scene ? "objects" : "root";
  // A scene's root objects are read one by one as they are parsed.
  RootList list(loader, ctx, ids, roots, errors, errorsBefore);
  JsonDocument document;
  std::string parseMessage;
  const bool parsed = kind == DataFileKind::Scene
                          ? document.Parse(text, parseMessage, listKey, &list)
                          : document.Parse(text, parseMessage);
  if (!parsed) {
    // Roots read before the parser met the error are taken back together with their faults, which
    // leaves the parse message as the only fault from this file.
    list.Restart();
    ctx.Error("", parseMessage);
    return false;
  }
  const Json& doc = document.Root();
  if (!doc.is_object()) {
    ctx.Error("", "expected an object at the top, found " + DescribeJsonType(doc));
    return false;
  }
  // Faults of the file's top level come before those of the objects read while parsing.
  const size_t listErrorsEnd = errors.size();
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (it.key() != listKey) ctx.Error(JsonPath("", it.key()), "unknown key '" + it.key() + "'");
  }
  // A scene whose list is an array needs no branch here: RootList has read the elements during
  // parsing, so only a missing or mistyped list is left to report.
  auto found = doc.find(listKey);
  if (found == doc.end()) {
    ctx.Error("", std::string("missing \"") + listKey + "\"");
  } else if (kind == DataFileKind::Template) {
    if (SceneObject* root = loader.ReadNode(*found, "/root")) roots.push_back(root);
  } else if (!found->is_array()) {
    ctx.Error("/objects", "expected an array, found " + DescribeJsonType(*found));
  }
  const auto offset = [&errors](size_t index) {
    return errors.begin() + static_cast<std::ptrdiff_t>(index);
  };
  // With 2 faults from before the call, 3 from the list and 1 from the top level, index 5 moves to
  // 2, and 2 to 4 move to 3 to 5. For a template the first two marks are equal and nothing moves.
  std::rotate(offset(errorsBefore), offset(listErrorsEnd), errors.end());
  // Runs even when there are faults already, so that bad references are reported in the same load,
  // and before DestroyBuilt, while the targets are still alive.
  ctx.ResolveReferences(ids);
  if (errors.size() == errorsBefore) return true;
  loader.DestroyBuilt();
  roots.clear();
  return false;
}

}  // namespace sr
