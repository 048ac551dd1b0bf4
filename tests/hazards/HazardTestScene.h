#pragma once

// The stage the hazard tests share: a run whose assets hold eight short effect templates and a
// few one-note sounds, a scene with the effect pool and the sound service, and helpers that put
// kinematic bodies and static trigger boxes into it so that real physics contacts drive the
// behaviours under test.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"
#include "hazards/ImpulsePushableItem.h"
#include "hazards/MoneyCollectible.h"
#include "hazards/OnEndpointTriggerDestroyer.h"
#include "hazards/OnStaticTrapTriggerDestroy.h"
#include "hazards/TrapAnimationController.h"
#include "hazards/TrapType.h"
#include "presentation/AudioPlayer.h"
#include "presentation/GameObjectPool.h"
#include "support/EngineTest.h"

namespace spellrun::test {

class HazardTest : public sr::test::EngineTest {
 protected:
  static constexpr int kKinds = static_cast<int>(GameObjectPool::PS_INDECES.size());

  HazardTest() {
    // Long enough that an effect is still playing a few frames after its request.
    for (int i = 0; i < kKinds; ++i) {
      WriteAsset("templates/fx_kind" + std::to_string(i) + ".json",
                 R"({"root": {"id": 1, "name": "fx_kind)" + std::to_string(i) +
                     R"(", "components": [{"type": "ParticleSystem", "fields":
                     {"burstCount": 3, "lifetime": 1.0, "lifetimeVariation": 0}}]}})");
    }
    for (const char* clip : {"poof", "boom", "coins", "push", "smash", "pop", "slash"})
      WriteAsset(std::string("sounds/") + clip + ".json",
                 R"({"layers": [{"wave": "square", "duration": 0.1}]})");
  }

  /// Loads the services plus `objects` (scene-file objects, ids from 10 up) and runs the frame in
  /// which everything starts; the sounds recorded so far are forgotten.
  void LoadScene(const std::string& objects = "") {
    std::string templates;
    for (int i = 0; i < kKinds; ++i)
      templates += (i > 0 ? ", \"fx_kind" : "\"fx_kind") + std::to_string(i) + "\"";
    const std::string json = R"({"objects": [
      {"id": 1, "name": "GameObjectPool", "components": [{"type": "GameObjectPool", "fields":
        {"templates": [)" + templates +
                             R"(], "poolSize": 2}}]},
      {"id": 2, "name": "AudioPlayer", "components": [{"type": "AudioSource"},
        {"type": "AudioPlayer", "fields": {"poofTrigger": "poof", "boomTrigger": "boom",
          "moneyCollected": "coins", "pushTrigger": ["push"], "smashTrigger": "smash",
          "popTrigger": "pop", "slashTrigger": "slash"}}]})" +
                             (objects.empty() ? "" : ",\n" + objects) + "]}";
    ASSERT_TRUE(LoadSceneJson(json)) << (Log().Lines().empty() ? "" : Log().Lines().back().text);
    Step();
    Audio().ClearPlayed();
  }

  /// Names of the clips played since the scene was loaded.
  std::vector<std::string> Sounds() {
    std::vector<std::string> names;
    for (const auto& play : Audio().Played())
      names.push_back(play.clip);
    return names;
  }

  /// How often `clip` was played since the scene was loaded.
  size_t TimesPlayed(const std::string& clip) {
    const std::vector<std::string> sounds = Sounds();
    return static_cast<size_t>(std::count(sounds.begin(), sounds.end(), clip));
  }
  bool Played(const std::string& clip) { return TimesPlayed(clip) > 0; }

  /// How many instances of effect `kind` are switched on and playing.
  int PlayingEffects(int kind) {
    std::vector<sr::ParticleSystem*> all;
    for (sr::SceneObject* top : GetScene().Roots()) {
      if (top != nullptr && top->Name() == "fx_kind" + std::to_string(kind))
        top->GetComponentsInChildren<sr::ParticleSystem>(all);
    }
    int playing = 0;
    for (const sr::ParticleSystem* effect : all)
      playing += effect->IsPlaying() ? 1 : 0;
    return playing;
  }

  /// A playing instance of effect `kind`, or nullptr.
  sr::SceneObject* PlayingEffect(int kind) {
    for (sr::SceneObject* top : GetScene().Roots()) {
      if (top == nullptr || top->Name() != "fx_kind" + std::to_string(kind)) continue;
      const auto* effect = top->GetComponent<sr::ParticleSystem>();
      if (effect != nullptr && effect->IsPlaying()) return top;
    }
    return nullptr;
  }

  /// A kinematic body without gravity carrying a trigger sphere: what traps and end points see.
  sr::SceneObject& CreateBody(const std::string& name, sr::Vec3 position, float radius = 0.4f,
                              const std::string& tag = "") {
    sr::SceneObject& object = Create(name);
    object.SetTag(tag);
    object.GetTransform().SetPosition(position);
    sr::RigidBody& body = Add<sr::RigidBody>(object);
    body.SetKinematic(true);
    body.SetUseGravity(false);
    auto& sphere = Add<sr::SphereCollider>(object);
    sphere.SetRadius(radius);
    sphere.SetTrigger(true);
    return object;
  }

  /// A static trigger box (no rigid body), optionally under `parent`.
  sr::SceneObject& CreateTrigger(const std::string& name, const std::string& tag, sr::Vec3 position,
                                 sr::Vec3 size = sr::Vec3(1.0f), sr::Transform* parent = nullptr) {
    sr::SceneObject& object = Create(name, parent);
    object.SetTag(tag);
    object.GetTransform().SetPosition(position);
    auto& box = Add<sr::BoxCollider>(object);
    box.SetSize(size);
    box.SetTrigger(true);
    return object;
  }

  /// Puts `object` at `position` and runs frames enough for one physics step to see it there.
  void MoveTo(sr::SceneObject& object, sr::Vec3 position) {
    object.GetTransform().SetPosition(position);
    Step(2);
  }
};

}  // namespace spellrun::test
