#pragma once

// A small game for the character's tests: a real GameController that builds a test level (floor
// and two walls) and a test runner from templates, wires them to two real floating joysticks on
// an overlay canvas, an enchant pointer and a camera with its follow behaviour, plus the sound
// service and an effect pool. Touches go through the input and the UI event system like a
// finger's, so the joysticks measure them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enchanting/Car.h"
#include "enchanting/CastPointer.h"
#include "enchanting/EnchantHighlight.h"
#include "engine/anim/Animator.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/services/Analytics.h"
#include "engine/ui/Text.h"
#include "game/GameController.h"
#include "hazards/ImpulsePushableItem.h"
#include "player/FloatingJoystick.h"
#include "player/Joystick.h"
#include "player/PlayerController.h"
#include "presentation/AudioPlayer.h"
#include "presentation/CameraController.h"
#include "presentation/GameObjectPool.h"
#include "support/EngineTest.h"

namespace spellrun::test {

/// What the test runner and its scene are made with.
struct RunnerOptions {
  float jumpSeconds = 1.0f;  ///< length of the runner's "jump" clip
  std::string fields = "";   ///< extra PlayerController fields, each `"key": value,`
  float pointerSpeed = 8.0f;
  std::string jumpClip = "jump";  ///< the state whose clip times the jump
};

class PlayerScene : public sr::test::EngineTest {
 protected:
  static constexpr float kRadius = 100.0f;  ///< joystick full deflection, pixels (300 / 3)
  static constexpr float kPointerOffsetZ = 3.0f;
  static inline const sr::Vec2 kPress{540.0f, 600.0f};  ///< where every press goes down

  /// Writes the assets and loads the scene; after it the runner has started (Moving, inactive).
  void Build(const RunnerOptions& o = {}) {
    WriteAssets(o);
    Audio().ClearPlayed();      // the recording device outlives the runs
    AnalyticsEvents().Clear();  // and so does the recording sink
    sr::Analytics::Initialize();
    ASSERT_TRUE(LoadSceneJson(SceneJson(o)))
        << (Log().Lines().empty() ? "" : Log().Lines().front().text);
    Step(2);  // the controller builds level and runner; the runner starts
    ASSERT_NE(Runner(), nullptr);
  }
  /// Builds and starts play.
  void BuildAndStart(const RunnerOptions& o = {}) {
    Build(o);
    Controller().SetGameActive();
  }

  GameController& Controller() {
    return *GetScene().Find("GameController")->GetComponent<GameController>();
  }
  PlayerController* Runner() { return GameController::playerController->Get(); }
  PlayerController& Player() { return *Runner(); }
  sr::RigidBody& Body() { return *Player().GetComponent<sr::RigidBody>(); }
  sr::Animator& Anim() { return *Player().GetComponent<sr::Animator>(); }
  sr::Vec3 Position() { return Player().GetTransform().Position(); }
  CameraController& Follow() {
    return *GetScene().Find("Main Camera")->GetComponent<CameraController>();
  }
  CastPointer& Pointer() { return *Controller().CastPointer; }
  FloatingJoystick& Movement() { return *Controller().JoystickMovement; }
  FloatingJoystick& Cast() { return *Controller().JoystickCast; }
  sr::AudioSource& SlomoSource() {
    return *GetScene().Find("Slomo")->GetComponent<sr::AudioSource>();
  }

  /// Finger down at kPress; the next frame sees it.
  void Press() {
    PushTouchDown(kPress);
    Step();
  }
  /// The held finger moves to kPress + offset × kRadius (offset in joystick radii).
  void DragTo(sr::Vec2 offset) {
    PushTouchMove(kPress + offset * kRadius);
    Step();
  }
  /// Down and a drag in one go.
  void Swipe(sr::Vec2 offset) {
    Press();
    DragTo(offset);
  }
  void Release() {
    PushTouchUp(kPress);
    Step();
  }

  /// How often a clip has been played.
  int Plays(const std::string& clip) {
    int count = 0;
    for (const auto& record : Audio().Played())
      count += record.clip == clip ? 1 : 0;
    return count;
  }
  /// The money counted in this level, as the results panel shows it once the level has ended.
  std::string SessionGoldShown() {
    return GetScene().Find("SessionGold")->GetComponent<sr::Text>()->text;
  }
  /// Active instances of the pool's effects (every kind is a "Puff" here).
  int ActiveEffects() {
    int count = 0;
    for (const sr::SceneObject* top : GetScene().Roots())
      count += top != nullptr && top->Name() == "Puff" && top->ActiveSelf() ? 1 : 0;
    return count;
  }
  /// Design events of that name sent so far.
  int Events(const std::string& name) { return static_cast<int>(AnalyticsEvents().Count(name)); }

  /// A contact object: a trigger box (size 1) at `position`, on a kinematic body when it can be
  /// pushed, like the game's pushables.
  sr::SceneObject& Thing(const std::string& tag, sr::Vec3 position, bool pushable = false) {
    sr::SceneObject& object = Create(tag + "Thing");
    object.SetTag(tag);
    object.GetTransform().SetPosition(position);
    if (pushable) {
      Add<sr::RigidBody>(object).SetKinematic(true);
      Add<ImpulsePushableItem>(object);
    }
    Add<sr::BoxCollider>(object).SetTrigger(true);
    return object;
  }
  /// Adds a highlight marker (with its glow child) of `kind` to a contact object.
  EnchantHighlight& Highlight(sr::SceneObject& object, EnchantHighlight::EnchantType kind,
                              bool enchanted = false) {
    sr::SceneObject& glow = Create("Glow", &object.GetTransform());
    glow.SetActive(false);
    auto& highlight = Add<EnchantHighlight>(object);
    highlight.highlightPS = &Add<sr::ParticleSystem>(glow);
    highlight.enchantType = kind;
    highlight.IsEnchanted = enchanted;
    return highlight;
  }
  /// A toy car ahead of the runner with its marker, renderer and effects.
  Car& MakeCar(sr::Vec3 position, bool enchanted) {
    sr::SceneObject& object = Thing("Car", position, true);
    Highlight(object, EnchantHighlight::EnchantType::Car, enchanted);
    sr::SceneObject& body = Create("CarBody", &object.GetTransform());
    sr::SceneObject& shrink = Create("Shrink", &object.GetTransform());
    shrink.SetActive(false);
    sr::SceneObject& burst = Create("Burst", &object.GetTransform());
    burst.SetActive(false);
    auto& car = Add<Car>(object);
    car.renderers.emplace_back(&Add<sr::MeshRenderer>(body));
    car.standard = sr::Material::Make(sr::Color{1.0f, 0.8f, 0.1f, 1.0f});
    car.shrinkPS = &Add<sr::ParticleSystem>(shrink);
    car.enchantPS = &Add<sr::ParticleSystem>(burst);
    car.IsEnchanted = enchanted;
    return car;
  }

 private:
  void WriteAssets(const RunnerOptions& o) {
    constexpr const char* kBlip = R"({"layers": [{"wave": "square", "duration": 0.05}]})";
    for (const char* clip : {"jump", "big_jump", "enchant", "car_collect", "car_wear_off", "push_1",
                             "push_2", "win", "lose"})
      WriteAsset(std::string("sounds/") + clip + ".json", kBlip);
    WriteAsset("sounds/drone.json", R"({"layers": [{"wave": "sine", "duration": 2.0}]})");
    WriteAsset("templates/Puff.json", R"({"root": {"name": "Puff", "components": [
        {"type": "ParticleSystem", "fields": {"lifetime": 5}}]}})");
    WriteAsset("templates/TestLevel.json", R"({"root": {"id": 1, "name": "TestLevel", "children": [
        {"id": 2, "name": "Floor", "tag": "Floor", "position": [0, -0.5, 100], "scale": [12, 1, 240],
         "components": [{"type": "BoxCollider"}]},
        {"id": 3, "name": "WallLeft", "tag": "WallLeft", "position": [-6.3, 0.6, 100],
         "scale": [0.6, 1.2, 240], "components": [{"type": "BoxCollider"}]},
        {"id": 4, "name": "WallRight", "tag": "WallRight", "position": [6.3, 0.6, 100],
         "scale": [0.6, 1.2, 240], "components": [{"type": "BoxCollider"}]}]}})");
    WriteAsset("templates/TestRunner.json", R"({"root": {"id": 1, "name": "Runner", "tag": "Player",
      "components": [
        {"type": "RigidBody", "fields": {"useGravity": false, "constraints": 116}},
        {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 1.8, "center": [0, 1, 0]}},
        {"type": "Animator", "fields": {
          "clips": [{"name": "jump", "seconds": )" +
                                                std::to_string(o.jumpSeconds) + R"(},
                    {"name": "jumpMirrored", "seconds": )" +
                                                std::to_string(o.jumpSeconds) + R"(}],
          "states": [{"state": "win", "parameter": "Win"}, {"state": "lose", "parameter": "Lose"},
                     {"state": "jumpMirrored", "parameter": "JumpMirrored"},
                     {"state": "jump", "parameter": "Jump"}, {"state": "run", "parameter": "Active"}]}},
        {"type": "PlayerController", "fields": {)" +
                                                o.fields + R"(
          "jumpClip": ")" + o.jumpClip + R"(", "handForCar": 2, "carScale": [0.5, 0.5, 0.5],
          "carOffset": [0, 0.1, 0.3], "carRotation": [0, 90, 0], "winPS": 3, "losePS": 4}}],
      "children": [
        {"id": 2, "name": "Hand", "position": [0.4, 1.2, 0]},
        {"id": 3, "name": "WinFx", "active": false, "components": [
          {"type": "ParticleSystem", "fields": {"lifetime": 5}}]},
        {"id": 4, "name": "LoseFx", "active": false, "components": [
          {"type": "ParticleSystem", "fields": {"lifetime": 5}}]}]}})");
  }

  static std::string JoystickJson(int id, const std::string& name, bool touchArea) {
    const std::string back = std::to_string(id + 1);
    const std::string knob = std::to_string(id + 2);
    return R"({"id": )" + std::to_string(id) + R"(, "name": ")" + name + R"(", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
          "sizeDelta": [0, 0]}},)" +
           std::string(touchArea ? R"({"type": "RaycastTarget"},)" : "") +
           R"({"type": "FloatingJoystick", "fields": {"background": )" + back + R"(, "handle": )" +
           knob + R"(}}],
      "children": [{"id": )" +
           back + R"(, "name": ")" + name + R"(Background", "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
            "sizeDelta": [300, 300]}}],
        "children": [{"id": )" +
           knob + R"(, "name": ")" + name + R"(Handle", "components": [
          {"type": "RectTransform", "fields": {"sizeDelta": [100, 100]}}]}]}]})";
  }

  static std::string SceneJson(const RunnerOptions& o) {
    std::string puffs;
    for (int i = 0; i < 8; ++i)
      puffs += std::string(i == 0 ? "" : ", ") + "\"Puff\"";
    return R"({"objects": [
      {"id": 1, "name": "GameController", "components": [{"type": "GameController", "fields": {
        "Levels": ["TestLevel"], "LevelWinGold": [10], "Characters": ["TestRunner"],
        "JoystickCanvas": 20, "JoystickMovement": 10, "JoystickCast": 30, "CastPointer": 40,
        "sessionGoldText": 70}}]},
      {"id": 70, "name": "SessionGold", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
      {"id": 5, "name": "Main Camera", "tag": "MainCamera", "components": [
        {"type": "Camera"},
        {"type": "CameraController", "fields": {"offsetNormal": [0, 9.5, -9],
          "rotationNormal": [35, 0, 0]}}]},
      {"id": 20, "name": "JoystickCanvas", "components": [
        {"type": "Canvas", "fields": {"scaleMode": 0, "scaleFactor": 1}}, {"type": "RectTransform"}],
       "children": [)" +
           JoystickJson(30, "Cast", false) + ", " + JoystickJson(10, "Movement", true) +
           R"(]},
      {"id": 40, "name": "CastPointer", "tag": "EnchantPointer", "active": false, "components": [
        {"type": "RigidBody", "fields": {"useGravity": false, "constraints": 116}},
        {"type": "SphereCollider", "fields": {"isTrigger": true, "radius": 0.5}},
        {"type": "CastPointer", "fields": {"joystickCast": 30, "speed": )" +
           std::to_string(o.pointerSpeed) + R"(, "startOffset": [0, 0.2, 3]}}]},
      {"id": 50, "name": "AudioPlayer", "components": [{"type": "AudioSource"},
        {"type": "AudioPlayer", "fields": {"slomoSource": 51, "jump": "jump", "jumpBig": "big_jump",
          "enchant": "enchant", "carCollect": "car_collect", "carWearOff": "car_wear_off",
          "pushTrigger": ["push_1", "push_2"], "win": "win", "lose": "lose"}}],
       "children": [{"id": 51, "name": "Slomo", "components": [
         {"type": "AudioSource", "fields": {"clip": "drone", "loop": true}}]}]},
      {"id": 60, "name": "GameObjectPool", "components": [{"type": "GameObjectPool", "fields": {
        "templates": [)" +
           puffs + R"(], "poolSize": 1}}]}]})";
  }
};

/// Every component of a and b within `tolerance`.
inline void ExpectNear(sr::Vec3 actual, sr::Vec3 expected, float tolerance,
                       const std::string& what = "") {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " x";
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " y";
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what << " z";
}

}  // namespace spellrun::test
