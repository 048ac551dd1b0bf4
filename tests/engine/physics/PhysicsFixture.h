#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/RunStatic.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "support/EngineTest.h"

namespace sr::test {

/// Records every contact hook as "<object>.<Hook>(<other collider's object>)" in one log shared
/// by all spies of the app run, so tests can check the order across objects.
class ContactSpy : public Behaviour {
 public:
  static inline RunStatic<std::vector<std::string>> calls;

  void OnTriggerEnter(Collider& other) override { Record("TriggerEnter", other); }
  void OnTriggerStay(Collider& other) override { Record("TriggerStay", other); }
  void OnTriggerExit(Collider& other) override { Record("TriggerExit", other); }
  void OnCollisionBegin(Collider& other) override { Record("CollisionBegin", other); }
  void OnCollisionEnd(Collider& other) override { Record("CollisionEnd", other); }

 private:
  void Record(const char* hook, Collider& other) {
    calls->push_back(GetObject().Name() + "." + hook + "(" + other.GetObject().Name() + ")");
  }
};

/// Counts the fixed steps of the app run.
class StepCounter final : public Behaviour {
 public:
  static inline RunStatic<int> steps;
  void OnPhysicsStep() override { ++*steps; }
};

/// A fresh app run with a physics world in its frame.
class PhysicsTest : public EngineTest {
 protected:
  PhysicsTest() {
    // The app run may own the world already; otherwise the test brings one.
    if (PhysicsWorld::Current() == nullptr) {
      ownWorld = std::make_unique<PhysicsWorld>();
      GetScene().AddSystem(*ownWorld);
    }
    SceneObject& clock = Create("clock");
    Add<StepCounter>(clock);
    GetScene().KeepAcrossLoads(clock);  // tests that load a scene still count steps
  }
  ~PhysicsTest() override {
    if (ownWorld) GetScene().RemoveSystem(*ownWorld);
  }

  PhysicsWorld& World() { return *PhysicsWorld::Current(); }

  /// The calls recorded since the last Take().
  std::vector<std::string> Take() {
    std::vector<std::string> taken = *ContactSpy::calls;
    ContactSpy::calls->clear();
    return taken;
  }

  /// Runs frames until `count` more physics steps have run.
  void Steps(int count) {
    const int until = *StepCounter::steps + count;
    while (*StepCounter::steps < until)
      Step();
  }

  /// An object at `position` with a unit box collider.
  BoxCollider& Box(const std::string& name, Vec3 position, bool trigger = false) {
    SceneObject& object = Create(name);
    object.GetTransform().SetPosition(position);
    BoxCollider& box = Add<BoxCollider>(object);
    box.SetTrigger(trigger);
    return box;
  }

  std::unique_ptr<PhysicsWorld> ownWorld;
};

}  // namespace sr::test
