/*
 * Builds each scene of the assets folder and reports what its GameController lacks, as errors with
 * a file label and a JSON path. CheckGameData passes the scene names in sorted order to one
 * Checker, whose scratch scene, asset database and set of checked levels serve all of them.
 * CheckScene reads a scene twice: as raw JSON, to learn where the controller stands in the file,
 * and as built objects, to read its fields. From the controller the checks move on to its lists,
 * its cast pointer and the floor of each level. Faults are appended without stopping the remaining
 * scenes.
 */
#include "app/GameDataCheck.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "app/SceneWalk.h"
#include "common/Tags.h"
#include "enchanting/CastPointer.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Json.h"
#include "engine/physics/Collider.h"
#include "game/GameController.h"
#include "game/LevelSettings.h"
#include "player/FloatingJoystick.h"
#include "player/PlayerController.h"

namespace sr {
namespace {

namespace fs = std::filesystem;
using spellrun::GameController;

// The JSON pointers of every component of `type` in a scene file, in file order.
void FindComponents(const Json& objects, const std::string& path, const std::string& type,
                    std::vector<std::string>& out) {
  // Malformed nodes are passed over without a report, since this search only looks up positions.
  if (!objects.is_array()) return;
  for (size_t i = 0; i < objects.size(); ++i) {
    const Json& node = objects[i];
    if (!node.is_object()) continue;
    // A match in the first component of the third top-level object gives
    // "/objects/2/components/0". A node's own components are searched before its children, which
    // keeps the results in file order.
    const std::string nodePath = JsonPathJoin(path, i);
    if (auto components = node.find("components");
        components != node.end() && components->is_array()) {
      for (size_t k = 0; k < components->size(); ++k) {
        const Json& component = (*components)[k];
        const auto named = component.is_object() ? component.find("type") : component.end();
        if (named != component.end() && named->is_string() && *named == type)
          out.push_back(JsonPathJoin(JsonPathJoin(nodePath, "components"), k));
      }
    }
    if (auto children = node.find("children"); children != node.end())
      FindComponents(*children, JsonPathJoin(nodePath, "children"), type, out);
  }
}

// Holds what the scenes share. scratch is declared before assets, so it is built first and
// destroyed last, and the scene handed to assets outlives it. The caller's error vector must
// outlive the checker.
class Checker {
 public:
  Checker(const fs::path& assetsRoot, std::vector<DataError>& sink)
      : root(assetsRoot), assets(assetsRoot), errors(sink) {
    assets.SetScene(scratch);
  }

  void CheckScene(const std::string& name) {
    const std::string file = Label("scenes/" + name + ".json");
    std::ifstream in(root / "scenes" / (name + ".json"), std::ios::binary);
    // Exceptions are switched off, so a missing or malformed file yields a discarded value. It is
    // no object, and paths then stays empty.
    const Json document = Json::parse(in, nullptr, false);
    std::vector<std::string> paths;
    if (document.is_object() && document.contains("objects"))
      FindComponents(document["objects"], "/objects", "GameController", paths);

    std::vector<SceneObject*> roots;
    if (!assets.BuildScene(scratch, name, roots)) return;  // its faults are reported already
    std::vector<GameController*> controllers;
    for (SceneObject* object : roots) {
      std::vector<GameController*> found;
      object->GetComponentsInChildren(found, true);
      controllers.insert(controllers.end(), found.begin(), found.end());
    }
    // A scene without a controller is no fault. With several, one fault is reported and the first
    // controller is still checked.
    if (controllers.size() > 1) {
      // paths can be shorter than controllers, because the raw search sees only components written
      // out in the scene file itself. The fault then carries an empty path.
      errors.push_back({file, paths.size() > 1 ? paths[1] : "",
                        "a second GameController; a scene runs on exactly one"});
    }
    if (!controllers.empty())
      CheckController(*controllers.front(), file, paths.empty() ? "" : paths[0] + "/fields");
    // Empties the scratch scene for the next one. The controller pointers dangle from here on.
    for (SceneObject* object : roots)
      scratch.DestroyImmediate(*object);
  }

 private:
  // Keeps only the last folder of the root: for "/data/assets" and "scenes/A.json" the label is
  // "assets/scenes/A.json", with forward slashes on every platform.
  std::string Label(const std::string& relative) const {
    return (root.filename() / relative).generic_string();
  }

  void Fault(const std::string& file, const std::string& path, std::string message) {
    errors.push_back({file, path, std::move(message)});
  }

  // Kind is the component that each listed template must carry, and `more` runs only on templates
  // that carry it. Entries are judged one by one, so a bad one does not hide those after it.
  template <class Kind>
  void CheckTemplateList(const std::vector<TemplateRef>& list, const char* field, const char* kind,
                         const std::string& file, const std::string& fields,
                         const std::function<void(const TemplateAsset&)>& more = {}) {
    const std::string path = JsonPathJoin(fields, field);
    if (list.empty()) Fault(file, path, std::string("lists no ") + kind);
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string at = JsonPathJoin(path, i);
      if (list[i].IsEmpty()) {
        Fault(file, at, std::string("a ") + kind + " template is required here, found none");
        continue;
      }
      const TemplateAsset* asset = assets.GetTemplate(list[i].name);
      if (asset == nullptr || asset->root == nullptr) continue;  // reported by the loader
      if (asset->root->GetComponentInChildren<Kind>(true) == nullptr) {
        Fault(file, at,
              "'" + list[i].name + "' is not a " + kind + " (it has no " + TypeName<Kind>() + ")");
      } else if (more) {
        more(*asset);
      }
    }
  }

  // Any Kind other than LevelSettings is named "PlayerController", so a list of a third kind needs
  // a branch of its own here.
  template <class Kind>
  static std::string TypeName() {
    if constexpr (std::is_same_v<Kind, spellrun::LevelSettings>) return "LevelSettings";
    return "PlayerController";
  }

  void CheckController(const GameController& controller, const std::string& file,
                       const std::string& fields) {
    CheckTemplateList<spellrun::LevelSettings>(
        controller.Levels, "Levels", "level", file, fields,
        [this](const TemplateAsset& level) { CheckLevel(level); });
    CheckTemplateList<spellrun::PlayerController>(controller.Characters, "Characters", "character",
                                                  file, fields);
    // Rewards are compared with levels by count: 2 rewards for 3 levels is a fault, 4 for 3 is
    // not.
    if (controller.LevelWinGold.size() < controller.Levels.size()) {
      Fault(file, JsonPathJoin(fields, "LevelWinGold"),
            "has " + std::to_string(controller.LevelWinGold.size()) + " reward(s) for " +
                std::to_string(controller.Levels.size()) + " level(s)");
    }
    for (size_t i = 0; i < controller.LevelWinGold.size(); ++i) {
      if (controller.LevelWinGold[i] < 0)
        Fault(file, JsonPathJoin(JsonPathJoin(fields, "LevelWinGold"), i), "a reward below 0");
    }
    // Pairs each reference with its field name, so that one run reports every missing one. A new
    // required reference needs a row here.
    const std::pair<bool, const char*> required[] = {
        {controller.JoystickMovement == nullptr, "JoystickMovement"},
        {controller.JoystickCast == nullptr, "JoystickCast"},
        {controller.CastPointer == nullptr, "CastPointer"}};
    for (const auto& [missing, field] : required) {
      if (missing) Fault(file, JsonPathJoin(fields, field), "required, found none");
    }
    // A missing pointer was reported by the loop above, so it is simply skipped here.
    if (const spellrun::CastPointer* pointer = controller.CastPointer.Get())
      CheckPointer(*pointer, file, JsonPathJoin(fields, "CastPointer"));
  }

  // The pointer lights objects up only through a trigger on an object tagged "EnchantPointer".
  void CheckPointer(const spellrun::CastPointer& pointer, const std::string& file,
                    const std::string& path) {
    const SceneObject& object = pointer.GetObject();
    if (object.Tag() != spellrun::tags::EnchantPointer)
      Fault(file, path, "the enchant pointer's object is not tagged \"EnchantPointer\"");
    // Written as a negated comparison so that NaN, which compares false with everything, is a
    // fault too.
    if (!(pointer.speed > 0.0f)) Fault(file, path, "the enchant pointer's speed is not above 0");
    bool touches = false;
    // Looks at the object's own components, not those of its children. One usable trigger is
    // enough.
    for (const auto& component : object.Components()) {
      const auto* collider = dynamic_cast<const Collider*>(component.get());
      if (collider == nullptr || !collider->IsEnabled() || !collider->IsTrigger()) continue;
      const auto* sphere = dynamic_cast<const SphereCollider*>(collider);
      const auto* box = dynamic_cast<const BoxCollider*>(collider);
      // A sphere needs a radius above 0 and a box needs all three sides above 0, so a box of size
      // (1, 0, 1) does not count. Other shapes pass without a size test.
      touches |= sphere != nullptr ? sphere->Radius() > 0.0f
                 : box != nullptr  ? glm::all(glm::greaterThan(box->Size(), Vec3(0.0f)))
                                   : true;
    }
    if (!touches)
      Fault(file, path,
            "the enchant pointer has no enabled trigger collider, so it lights nothing");
  }

  // A level is winnable when the runner, starting at the origin and running along +z, has floor
  // under it all the way to an "Endpoint" trigger.
  void CheckLevel(const TemplateAsset& level) {
    // insert reports false for a name already in the set, so a level listed twice or by two scenes
    // is checked once.
    if (!checkedLevels.insert(level.name).second) return;
    const std::string file = Label("templates/" + level.name + ".json");
    const std::string path = "/root";
    bool start = false, finish = false;
    std::optional<float> endpointZ;
    std::vector<Box> floors;
    Walk(*level.root, [&](const SceneObject& object, bool active) {
      if (!active) return;
      start |= object.Tag() == spellrun::tags::StartTile;
      finish |= object.Tag() == spellrun::tags::FinishTile;
      for (const auto& component : object.Components()) {
        const auto* collider = dynamic_cast<const Collider*>(component.get());
        if (collider == nullptr || !collider->IsEnabled()) continue;
        if (collider->IsTrigger() && object.Tag() == spellrun::tags::Endpoint) {
          const float z = object.GetTransform().Position().z;
          // Keeps the trigger nearest along z: with triggers at 90 and 60 it keeps 60, and floor
          // is required only that far.
          endpointZ = endpointZ ? std::min(*endpointZ, z) : z;
        }
        const auto* box = dynamic_cast<const BoxCollider*>(collider);
        // Any solid box is a candidate, whatever its tag. CheckFloor picks those that lie under
        // the path by their extent and height.
        if (box != nullptr && !collider->IsTrigger()) floors.push_back(WorldBox(*box));
      }
    });
    if (!start) Fault(file, path, "no object tagged \"StartTile\"");
    if (!finish) Fault(file, path, "no object tagged \"FinishTile\"");
    // Without an end point there is no stretch to test for floor, so the check stops here.
    if (!endpointZ) {
      Fault(file, path, "no enabled trigger tagged \"Endpoint\", so the level cannot be won");
      return;
    }
    if (*endpointZ <= 0.0f) {
      Fault(file, path,
            "the \"Endpoint\" trigger is not ahead of the start (z " + std::to_string(*endpointZ) +
                ")");
      return;
    }
    CheckFloor(floors, *endpointZ, file, path);
  }

  static void ReportGap(float from, float to, const std::string& file, const std::string& path,
                        std::vector<DataError>& out) {
    out.push_back({file, path,
                   "no floor under the runner's path (x 0, top at height 0) from z " +
                       std::to_string(from) + " to z " + std::to_string(to)});
  }

  // Samples the path and joins neighbouring bare samples, so a long hole gives one fault. With
  // floor up to z 10 and again from 12, the samples 10.25 to 11.75 are bare, and the gap is
  // reported from 10.25 to 12.
  void CheckFloor(const std::vector<Box>& floors, float endZ, const std::string& file,
                  const std::string& path) {
    constexpr float kStep = 0.25f;      // finer than any gap the runner could fall through
    constexpr float kTopSlack = 0.25f;  // floor tops within this of the runner's height 0
    bool inGap = false;
    float gapStart = 0.0f;
    // The extra half step admits a last sample just past endZ, which min pulls back: for endZ 10.2
    // the samples end with 10 and 10.2. The step is exact in binary, so adding it up does not
    // drift.
    for (float z = 0.0f; z <= endZ + kStep * 0.5f; z += kStep) {
      const float at = std::min(z, endZ);
      const bool covered = std::any_of(floors.begin(), floors.end(), [at](const Box& box) {
        // A single box must span both x 0 and the sample, edges included. Its top must lie near
        // height 0, which rules out a wall that rises to 2.
        return box.min.x <= 0.0f && box.max.x >= 0.0f && box.min.z <= at && box.max.z >= at &&
               std::abs(box.max.y) <= kTopSlack;
      });
      if (!covered && !inGap) gapStart = at;
      if (covered && inGap) ReportGap(gapStart, at, file, path, errors);
      inGap = !covered;
    }
    // A gap still open at the end has no covered sample to close it, so it is reported up to endZ.
    if (inGap) ReportGap(gapStart, endZ, file, path, errors);
  }

  fs::path root;
  Scene scratch;
  AssetDatabase assets;
  std::vector<DataError>& errors;
  std::set<std::string> checkedLevels;
};

}  // namespace

std::vector<DataError> CheckGameData(const fs::path& assetsDir) {
  std::vector<DataError> errors;
  std::vector<std::string> scenes;
  std::error_code ec;
  // The error_code forms end the loop instead of throwing when the folder cannot be listed.
  for (fs::directory_iterator it(assetsDir / "scenes", ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().extension() == ".json") scenes.push_back(it->path().stem().string());
  }
  // Directory order is unspecified, so sorting keeps the order of the faults the same between
  // machines.
  std::sort(scenes.begin(), scenes.end());
  Checker checker(assetsDir, errors);
  for (const std::string& scene : scenes)
    checker.CheckScene(scene);
  return errors;
}

}  // namespace sr
