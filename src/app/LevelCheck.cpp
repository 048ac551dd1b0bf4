/*
 * Checks the level templates in templates/levels and reports faults with the level's file and a
 * JSON pointer. CheckLevels runs one Checker, which lists the files, takes the playing order from
 * the GameController of a freshly built MainScene, and loads the levels one after another. For
 * each level a LevelChecker gathers tiles, walls, endpoints, placed objects, traps and
 * enchantables in a single walk and then tests those lists. Checker adds the faults about the
 * level's place in the order and about its replay. Both classes append to the one error vector
 * owned by CheckLevels.
 */
#include "app/LevelCheck.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/SceneWalk.h"
#include "common/Tags.h"
#include "enchanting/Atm.h"
#include "enchanting/Banana.h"
#include "enchanting/Car.h"
#include "enchanting/Cow.h"
#include "enchanting/Door.h"
#include "enchanting/EnchantHighlight.h"
#include "enchanting/Toilet.h"
#include "engine/core/Scene.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Json.h"
#include "engine/platform/Replay.h"
#include "engine/render/ParticleSystem.h"
#include "game/GameController.h"
#include "game/StageEditorScripts.h"
#include "hazards/TrapType.h"

namespace sr {
namespace {

namespace fs = std::filesystem;
using spellrun::EnchantHighlight;
using Kind = EnchantHighlight::EnchantType;

constexpr float kFloorSlack = 0.3f;  // m: a placed object's feet may sit this far off a tile top
constexpr float kWallReach = 1.0f;   // m: a side wall stands within this of its tile's edge
constexpr float kGapSlack = 0.05f;   // m: seams between wall pieces shorter than this are closed

// The playing order is read from this scene, and a level's replay must name it too.
const char* kLevelsScene = "MainScene";

// %g prints up to six significant digits without trailing zeros, so 90 appears as "90" and -0.5 as
// "-0.5".
std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

std::string At(Vec3 p) {
  char text[100];
  std::snprintf(text, sizeof text, "(%g, %g, %g)", static_cast<double>(p.x),
                static_cast<double>(p.y), static_cast<double>(p.z));
  return text;
}

// A new kind needs a case here. A value without one reaches the final false, and KindOf can then
// recognise such an object only by its tag.
bool HasKindBehaviour(const SceneObject& object, Kind kind) {
  switch (kind) {
    case Kind::Door:
      return object.GetComponent<spellrun::Door>() != nullptr;
    case Kind::Banana:
      return object.GetComponent<spellrun::Banana>() != nullptr;
    case Kind::Atm:
      return object.GetComponent<spellrun::Atm>() != nullptr;
    case Kind::Cow:
      return object.GetComponent<spellrun::Cow>() != nullptr;
    case Kind::Car:
      return object.GetComponent<spellrun::Car>() != nullptr;
    case Kind::Toilet:
      return object.GetComponent<spellrun::Toilet>() != nullptr;
  }
  return false;
}

// The enchantable kind an object is, from the kind's behaviour on it or else from its tag.
std::optional<Kind> KindOf(const SceneObject& object) {
  // Behaviours are tried for every kind before any tag is looked at. An object with a Door
  // behaviour and the tag "Cow" is therefore a Door, and CheckEnchantable reports the tag as the
  // wrong part.
  for (const auto& entry : EnchantHighlight::EnchantTypeNames) {
    if (HasKindBehaviour(object, entry.value)) return entry.value;
  }
  for (const auto& entry : EnchantHighlight::EnchantTypeNames) {
    if (object.Tag() == entry.name) return entry.value;
  }
  return std::nullopt;
}

// A collider of any shape counts, trigger or solid, but only on the object itself and not on its
// children.
bool HasEnabledCollider(const SceneObject& object) {
  for (const auto& component : object.Components()) {
    const auto* collider = dynamic_cast<const Collider*>(component.get());
    if (collider != nullptr && collider->IsEnabled()) return true;
  }
  return false;
}

bool IsParented(const std::string& tag) {
  const auto& tags = spellrun::StageEditorScripts::PARENTING_TAGS;
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// A tile: a floor, start or finish slab the runner and the placed objects stand on.
struct Tile {
  // Not owned: it points into the loaded level, which must outlive the gathered parts.
  const SceneObject* object;
  Box box;
};

// What one level is made of, gathered in one walk of its active objects.
struct LevelParts {
  // One entry per enabled solid box, so a tile object with two such boxes appears twice and each
  // box needs its own side walls.
  std::vector<Tile> tiles;
  std::vector<Tile> walls;  // WallLeft and WallRight boxes
  // Objects tagged "Endpoint" that carry an enabled trigger.
  std::vector<const SceneObject*> endpoints;
  std::vector<const SceneObject*> placed;  // carrying one of the parenting tags
  std::vector<const SceneObject*> traps;   // tagged "Trap"
  // Only objects for which KindOf finds a kind, which CheckEnchantable relies on.
  std::vector<const SceneObject*> enchantables;
  bool start = false;
  bool finish = false;
};

// The lists may overlap, since each test stands by itself. The pointers stay valid only as long as
// the objects under root.
LevelParts Gather(const SceneObject& root) {
  LevelParts parts;
  Walk(root, [&parts](const SceneObject& object, bool active) {
    if (!active) return;
    const std::string& tag = object.Tag();
    const bool tile = tag == spellrun::tags::Floor || tag == spellrun::tags::StartTile ||
                      tag == spellrun::tags::FinishTile;
    const bool wall = tag == spellrun::tags::WallLeft || tag == spellrun::tags::WallRight;
    // The tag alone sets these two flags, whereas an entry in tiles also needs an enabled solid
    // box. A start tile without a collider thus counts as present but carries nothing.
    parts.start |= tag == spellrun::tags::StartTile;
    parts.finish |= tag == spellrun::tags::FinishTile;
    for (const auto& component : object.Components()) {
      const auto* collider = dynamic_cast<const Collider*>(component.get());
      if (collider == nullptr || !collider->IsEnabled()) continue;
      if (collider->IsTrigger() && tag == spellrun::tags::Endpoint)
        parts.endpoints.push_back(&object);
      const auto* box = dynamic_cast<const BoxCollider*>(collider);
      if (box == nullptr || collider->IsTrigger()) continue;
      if (tile) parts.tiles.push_back({&object, WorldBox(*box)});
      if (wall) parts.walls.push_back({&object, WorldBox(*box)});
    }
    if (IsParented(tag)) parts.placed.push_back(&object);
    if (tag == spellrun::tags::Trap) parts.traps.push_back(&object);
    if (KindOf(object)) parts.enchantables.push_back(&object);
  });
  return parts;
}

// The stretches of [from, to] that no interval covers.
std::vector<std::pair<float, float>> Uncovered(std::vector<std::pair<float, float>> spans,
                                               float from, float to) {
  // Sweeps the spans in order of their start, with reached as the furthest point covered so far.
  // Spans 0 to 10 and 12 to 20 over the stretch 0 to 30 leave the gaps 10 to 12 and 20 to 30. With
  // no spans the whole stretch is one gap.
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<float, float>> gaps;
  float reached = from;
  for (const auto& [low, high] : spans) {
    // A span may begin beyond the stretch, so the gap before it is cut off at `to`.
    if (low > reached + kGapSlack) gaps.emplace_back(reached, std::min(low, to));
    // max keeps a short span that lies inside a longer one from pulling reached back.
    reached = std::max(reached, high);
    if (reached >= to) break;
  }
  if (reached < to - kGapSlack) gaps.emplace_back(reached, to);
  // The cut at `to` can leave a sliver: if cover ends at 29.98, the next span starts at 35 and
  // `to` is 30, the gap is only 0.02 long and is dropped as a seam.
  gaps.erase(std::remove_if(gaps.begin(), gaps.end(),
                            [](const auto& gap) { return gap.second - gap.first <= kGapSlack; }),
             gaps.end());
  return gaps;
}

// Checks a single level. It keeps a reference to the JSON document, which must outlive it. Check
// stores the root that Pointer and Label measure from, so it has to run before Fault is called
// from outside.
class LevelChecker {
 public:
  LevelChecker(std::string levelFile, const Json& document, std::vector<DataError>& sink)
      : file(std::move(levelFile)), json(document), errors(sink) {}

  void Check(const SceneObject& root) {
    levelRoot = &root;
    const LevelParts parts = Gather(root);
    if (!parts.start) Fault(root, "no start tile (an object tagged \"StartTile\")");
    if (!parts.finish) Fault(root, "no finish tile (an object tagged \"FinishTile\")");
    CheckEndpoint(parts);
    CheckWalls(parts);
    CheckPlaced(parts);
    for (const SceneObject* trap : parts.traps)
      CheckTrap(*trap);
    for (const SceneObject* object : parts.enchantables)
      CheckEnchantable(*object);
  }

  void Fault(const SceneObject& object, const std::string& message) {
    errors.push_back({file, Pointer(object), Label(object) + message});
  }

 private:
  // The object's JSON pointer, as deep as the file spells out the object's ancestors.
  std::string Pointer(const SceneObject& object) const {
    // Climbs from the object to the level's root, noting its place among its siblings at each
    // step, then follows those places downwards through the JSON. The third child of the root's
    // first child gives 2, then 0, and so "/root/children/0/children/2". This needs built children
    // to stand in the order of the file.
    std::vector<size_t> indices;
    for (const SceneObject* at = &object; at != levelRoot && at != nullptr;) {
      const Transform* parent = at->GetTransform().Parent();
      if (parent == nullptr) break;
      const auto& siblings = parent->Children();
      indices.push_back(static_cast<size_t>(
          std::find(siblings.begin(), siblings.end(), &at->GetTransform()) - siblings.begin()));
      at = &parent->GetObject();
    }
    std::string path = "/root";
    // A document that did not parse is no object, so node is null and the path stays "/root".
    const Json* node = json.is_object() && json.contains("root") ? &json["root"] : nullptr;
    for (auto it = indices.rbegin(); it != indices.rend() && node != nullptr; ++it) {
      const auto children = node->find("children");
      // Stops at the first step the file does not contain, which leaves the path at the deepest
      // ancestor found.
      if (children == node->end() || !children->is_array() || *it >= children->size()) break;
      node = &(*children)[*it];
      path = JsonPathJoin(JsonPathJoin(path, "children"), *it);
    }
    return path;
  }

  // "'Finish/Slab' at (0, -0.5, 90): ", or "" for the level itself.
  std::string Label(const SceneObject& object) const {
    if (&object == levelRoot) return "";
    std::string name = object.Name();
    // Puts the names of the ancestors in front, up to but not including the level's root.
    for (const Transform* up = object.GetTransform().Parent();
         up != nullptr && &up->GetObject() != levelRoot; up = up->Parent())
      name = up->GetObject().Name() + "/" + name;
    return "'" + name + "' at " + At(object.GetTransform().Position()) + ": ";
  }

  void CheckEndpoint(const LevelParts& parts) {
    if (parts.endpoints.empty()) {
      Fault(*levelRoot, "no enabled trigger tagged \"Endpoint\", so the level cannot be won");
      return;
    }
    // Every endpoint must lie on a finish tile; one good trigger does not excuse another.
    for (const SceneObject* endpoint : parts.endpoints) {
      const Vec3 at = endpoint->GetTransform().Position();
      // Compares only x and z of the object's position, edges included. A finish tile from x -3 to
      // 3 and z 85 to 95 accepts (0, 1, 90), whatever the trigger's height or size.
      const bool onFinish =
          std::any_of(parts.tiles.begin(), parts.tiles.end(), [at](const Tile& tile) {
            return tile.object->Tag() == spellrun::tags::FinishTile && tile.box.min.x <= at.x &&
                   at.x <= tile.box.max.x && tile.box.min.z <= at.z && at.z <= tile.box.max.z;
          });
      if (!onFinish) Fault(*endpoint, "the \"Endpoint\" trigger is not on a finish tile");
    }
  }

  void CheckWalls(const LevelParts& parts) {
    for (const Tile& wall : parts.walls) {
      // The path runs along x 0, so the sign of the box's middle tells its side. A middle of
      // exactly 0 counts as right.
      const float middle = (wall.box.min.x + wall.box.max.x) * 0.5f;
      const bool left = wall.object->Tag() == spellrun::tags::WallLeft;
      if (left != (middle < 0.0f))
        Fault(*wall.object, std::string("tagged \"") + wall.object->Tag() +
                                "\" but stands on the " + (left ? "right" : "left") +
                                " of the runner's path");
    }
    for (const Tile& tile : parts.tiles) {
      CheckSide(tile, parts.walls, spellrun::tags::WallLeft);
      CheckSide(tile, parts.walls, spellrun::tags::WallRight);
    }
  }

  void CheckSide(const Tile& tile, const std::vector<Tile>& walls, std::string_view tag) {
    const bool left = tag == spellrun::tags::WallLeft;
    std::vector<std::pair<float, float>> spans;
    for (const Tile& wall : walls) {
      // A wall whose top is no higher than the tile's does not count as a side wall.
      if (wall.object->Tag() != tag || wall.box.max.y <= tile.box.max.y) continue;
      // Distance from the tile's edge outwards to the wall's inner face, negative when the wall
      // reaches over the tile. For a left edge at x -3, a wall ending at -3.2 gives 0.2 and one
      // ending at -2.5 gives -0.5, and both are near enough.
      const float reach = left ? tile.box.min.x - wall.box.max.x : wall.box.min.x - tile.box.max.x;
      if (reach <= kWallReach && reach >= -kWallReach)
        spans.emplace_back(wall.box.min.z, wall.box.max.z);
    }
    // The spans are judged together, so pieces laid end to end can cover a long tile, and one long
    // wall can serve several tiles.
    for (const auto& [from, to] : Uncovered(spans, tile.box.min.z, tile.box.max.z)) {
      Fault(*tile.object, "no wall tagged \"" + std::string(tag) + "\" along its " +
                              (left ? "left" : "right") + " side from z " + Number(from) +
                              " to z " + Number(to));
    }
  }

  void CheckPlaced(const LevelParts& parts) {
    // Grown to take in every tile, including the holes between them. It therefore tells an object
    // beyond the level from one over a hole, which the standing test below catches.
    Box bounds;
    for (const Tile& tile : parts.tiles) {
      bounds.min = glm::min(bounds.min, tile.box.min);
      bounds.max = glm::max(bounds.max, tile.box.max);
    }
    for (const SceneObject* object : parts.placed) {
      const Vec3 at = object->GetTransform().Position();
      if (at.x < bounds.min.x || at.x > bounds.max.x || at.z < bounds.min.z ||
          at.z > bounds.max.z) {
        Fault(*object, "outside the level's bounds (x " + Number(bounds.min.x) + " to " +
                           Number(bounds.max.x) + ", z " + Number(bounds.min.z) + " to " +
                           Number(bounds.max.z) + ")");
        // An object outside the bounds has no tile under it either, so the second test would only
        // repeat the fault.
        continue;
      }
      // One tile must have the object's x and z within its edges and its top near the object's
      // height, above or below. Over a top at 0, a height of 0.2 passes and 0.5 fails.
      const bool standing =
          std::any_of(parts.tiles.begin(), parts.tiles.end(), [at](const Tile& tile) {
            return tile.box.min.x <= at.x && at.x <= tile.box.max.x && tile.box.min.z <= at.z &&
                   at.z <= tile.box.max.z && std::abs(at.y - tile.box.max.y) <= kFloorSlack;
          });
      if (!standing)
        Fault(*object,
              "not on the floor (no tile top within " + Number(kFloorSlack) + " m of its feet)");
    }
  }

  void CheckTrap(const SceneObject& trap) {
    const spellrun::TrapType* type = spellrun::TrapType::RecursiveFindTrap(trap.GetTransform());
    if (type == nullptr) {
      Fault(trap, "tagged \"Trap\" but neither it nor a parent has a TrapType");
      return;
    }
    // A value without a name is none of the known types, so the message gives its number instead.
    if (NameOf(type->type).empty()) {
      Fault(trap, "its TrapType is " + std::to_string(static_cast<int>(type->type)) +
                      ", none of Grinder, RotatingSpikes, BigSpikeyWalls");
    }
  }

  void CheckEnchantable(const SceneObject& object) {
    // Gather lists only objects for which KindOf returns a value, so the optional is read without
    // a test.
    const Kind kind = *KindOf(object);
    const std::string name(NameOf(kind));
    if (object.Tag() != name)
      Fault(object, "a " + name + " tagged \"" + object.Tag() + "\" instead of \"" + name + "\"");
    // Can only happen to an object that KindOf recognised by its tag, since otherwise the
    // behaviour itself gave the kind.
    if (!HasKindBehaviour(object, kind))
      Fault(object, "tagged \"" + name + "\" but has no " + name + " behaviour");
    const auto* marker = object.GetComponent<EnchantHighlight>();
    if (marker == nullptr) {
      Fault(object, "a " + name + " without its highlight marker (an EnchantHighlight)");
      // The next tests read the marker, so without one the check of this object ends here.
      return;
    }
    if (marker->enchantType != kind)
      Fault(object, "a " + name + " whose EnchantHighlight enchants a " +
                        std::string(NameOf(marker->enchantType)));
    if (marker->highlightPS == nullptr)
      Fault(object, "a " + name + " whose EnchantHighlight has no glow (highlightPS)");
    if (!HasEnabledCollider(object))
      Fault(object, "a " + name + " without an enabled collider, so the pointer cannot light it");
  }

  std::string file;
  const Json& json;
  std::vector<DataError>& errors;
  const SceneObject* levelRoot = nullptr;
};

// The level templates MainScene's GameController lists, in its order; nullopt when the scene
// has no controller or does not build.
std::optional<std::vector<std::string>> ListedLevels(AssetDatabase& assets, Scene& scratch) {
  // nullopt and an empty list differ: a controller that lists no levels gives an empty list, which
  // Run does not report as a fault of the scene.
  std::vector<SceneObject*> roots;
  if (!assets.BuildScene(scratch, kLevelsScene, roots)) return std::nullopt;
  std::optional<std::vector<std::string>> names;
  // The loop goes on after the names are found, because every root must be removed from the
  // scratch scene. Names are copied out as strings since the controller goes with its root.
  for (SceneObject* root : roots) {
    const auto* controller = root->GetComponentInChildren<spellrun::GameController>(true);
    if (!names && controller != nullptr) {
      names.emplace();
      for (const TemplateRef& level : controller->Levels)
        names->push_back(level.name);
    }
    scratch.DestroyImmediate(*root);
  }
  return names;
}

// Owns the scratch scene and the asset database that all levels share. scratch is declared before
// assets, so the scene given to assets is destroyed after it.
class Checker {
 public:
  Checker(const fs::path& assetsRoot, std::vector<DataError>& sink)
      : root(assetsRoot), assets(assetsRoot), errors(sink) {
    assets.SetScene(scratch);
  }

  void Run() {
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(root / "templates" / "levels", ec), end; !ec && it != end;
         it.increment(ec)) {
      // Names are built as "levels/" plus the file's stem, the form in which they are compared
      // with the names in the controller's list.
      if (it->path().extension() == ".json")
        files.push_back("levels/" + it->path().stem().string());
    }
    const auto listed = ListedLevels(assets, scratch);
    // Reported once, and the check goes on with the files alone. Each level then has no index and
    // is reported as not listed.
    if (!listed) {
      errors.push_back({Label("scenes/" + std::string(kLevelsScene) + ".json"), "",
                        "does not build or has no GameController, so no level is played"});
    }
    // The game's order first, then the files it does not list.
    std::vector<std::string> order = listed.value_or(std::vector<std::string>{});
    // Directory order is unspecified, so sorting fixes the order in which unlisted levels are
    // checked.
    std::sort(files.begin(), files.end());
    for (const std::string& name : files) {
      if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
    }
    for (const std::string& name : order) {
      // This loop checks files, so a listed name with no file in the folder is passed over.
      if (std::find(files.begin(), files.end(), name) == files.end()) continue;
      // For an unlisted name find returns the end, so the index equals the list's size and becomes
      // nullopt below. With A and B listed, B gets 1, while C comes out as 2 and so has no index.
      const auto index =
          listed ? std::find(listed->begin(), listed->end(), name) - listed->begin() : 0;
      CheckLevel(name, listed && index < static_cast<std::ptrdiff_t>(listed->size())
                           ? std::optional<int>(static_cast<int>(index))
                           : std::nullopt);
    }
  }

 private:
  std::string Label(const std::string& relative) const {
    return (root.filename() / relative).generic_string();
  }

  void CheckLevel(const std::string& name, std::optional<int> index) {
    const std::string file = Label("templates/" + name + ".json");
    std::ifstream in(root / "templates" / (name + ".json"), std::ios::binary);
    // The raw document serves only to build JSON pointers; the checks themselves read the loaded
    // template.
    const Json document = Json::parse(in, nullptr, false);
    const TemplateAsset* level = assets.GetTemplate(name);
    if (level == nullptr || level->root == nullptr) {
      errors.push_back({file, "", "does not load (its faults are logged above)"});
      return;
    }
    LevelChecker checker(file, document, errors);
    checker.Check(*level->root);
    // An unlisted level has had its contents checked by now, but the name of its replay file
    // depends on the index, so the replay test is left out.
    if (!index) {
      checker.Fault(*level->root, std::string("not listed in the Levels of ") + kLevelsScene +
                                      "'s GameController, so the game never builds it");
      return;
    }
    // Replay files count from 1 and level indexes from 0, so index 0 looks for Level1.replay.
    const fs::path replay = root / "replays" / ("Level" + std::to_string(*index + 1) + ".replay");
    Replay loaded;
    std::string error;
    // The replay is loaded and its scene and level are compared with this one; it is not played
    // here.
    if (!Replay::Load(replay, loaded, error)) {
      checker.Fault(*level->root, "no replay that wins it: " + error);
    } else if (loaded.scene != kLevelsScene || loaded.level != *index) {
      checker.Fault(*level->root,
                    "its replay " + Label("replays/" + replay.filename().string()) + " plays " +
                        (loaded.level == kNoLevel ? std::string("no level")
                                                  : "level " + std::to_string(loaded.level)) +
                        " of scene '" + loaded.scene + "', not level " + std::to_string(*index) +
                        " of " + kLevelsScene);
    }
  }

  fs::path root;
  Scene scratch;
  AssetDatabase assets;
  std::vector<DataError>& errors;
};

}  // namespace

std::vector<DataError> CheckLevels(const fs::path& assetsDir) {
  std::vector<DataError> errors;
  Checker(assetsDir, errors).Run();
  return errors;
}

}  // namespace sr
