// One physics step of the engine's world beside the same scene built directly in Bullet, in the
// same run, so the cost of mirroring, writing back and contact bookkeeping shows as the ratio.
// The program counts heap allocations (the global operator new and Bullet's allocator) to check
// that steady stepping makes none.
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "BenchRun.h"
#include "CountingAllocator.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Scene.h"
#include "engine/physics/BulletMemory.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace {

using sr::Vec3;
constexpr float kStep = 0.02f;
constexpr int kWarmUpSteps = 60;

// --- The scenes, shared by both sides -------------------------------------------------------

// Dynamic unit boxes resting on a floor, 2 apart, so each touches only the floor.
Vec3 PileSpot(int i) {
  return Vec3(static_cast<float>(i % 25) * 2.0f, 0.5f, static_cast<float>(i / 25) * 2.0f);
}

// Kinematic trigger boxes on a 100 × 100 grid, 2 apart; the first `moving` of them slide back
// and forth along their row by code, through their neighbours.
Vec3 GridSpot(int i, int moving, int64_t step) {
  Vec3 p(static_cast<float>(i % 100) * 2.0f, 0.5f, static_cast<float>(i / 100) * 2.0f);
  if (i < moving) {
    // Spread the movers over the rows; each sweeps ±10 units.
    p = Vec3(20.0f, 0.5f, static_cast<float>(i * 5) * 2.0f);
    p.x += 10.0f * std::sin(static_cast<float>(step) * 0.05f + static_cast<float>(i));
  }
  return p;
}

// Pairs of overlapping kinematic triggers, 0.5 apart, pairs 5 apart.
Vec3 PairSpot(int i) {
  const int pair = i / 2;
  return Vec3(static_cast<float>(pair % 40) * 5.0f + static_cast<float>(i % 2) * 0.5f, 0.5f,
              static_cast<float>(pair / 40) * 5.0f);
}

// A pushable-like listener: counts trigger entries, as pushables react to them.
class EnterCounter final : public sr::Behaviour {
 public:
  static inline int64_t entries = 0;
  void OnTriggerEnter(sr::Collider&) override { ++entries; }
};

class StayCounter final : public sr::Behaviour {
 public:
  static inline int64_t stays = 0;
  void OnTriggerStay(sr::Collider&) override { ++stays; }
};

void Report(benchmark::State& state, int64_t steps, uint64_t allocs, size_t objects, size_t pairs) {
  // Seconds per object per step, printed with an SI prefix: "90n" is 90 ns.
  state.counters["per_object"] = benchmark::Counter(
      static_cast<double>(objects),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_step"] =
      static_cast<double>(allocs) / static_cast<double>(std::max<int64_t>(steps, 1));
  state.counters["pairs"] = static_cast<double>(pairs);
}

// Warms a scene up, then runs one step (after `move`) per iteration. Returns the steps timed and
// the allocations they made.
struct Stepped {
  int64_t steps = 0;
  uint64_t allocations = 0;
};
template <class SceneT, class Move>
Stepped StepScene(benchmark::State& state, SceneT& scene, const Move& move) {
  for (int i = 0; i < kWarmUpSteps; ++i) {
    move();
    scene.Step();
  }
  const uint64_t before = sr::bench::allocationCount.load();
  Stepped result;
  for (auto _ : state) {
    move();
    scene.Step();
    ++result.steps;
  }
  result.allocations = sr::bench::allocationCount.load() - before;
  return result;
}
template <class SceneT>
Stepped StepScene(benchmark::State& state, SceneT& scene) {
  return StepScene(state, scene, [] {});
}

// --- The engine side ------------------------------------------------------------------------

struct EngineScene {
  sr::bench::BenchRun run;
  std::unique_ptr<sr::PhysicsWorld> ownWorld;  // when the app run brings none
  sr::PhysicsWorld& world;
  std::vector<sr::Transform*> movers;
  int64_t step = 0;

  EngineScene() : world(Find(ownWorld)) {}
  static sr::PhysicsWorld& Find(std::unique_ptr<sr::PhysicsWorld>& own) {
    if (sr::PhysicsWorld::Current() != nullptr) return *sr::PhysicsWorld::Current();
    own = std::make_unique<sr::PhysicsWorld>();
    return *own;
  }

  sr::SceneObject& Object(Vec3 position) {
    sr::SceneObject& object = run.GetScene().CreateObject("o");
    object.GetTransform().SetPosition(position);
    return object;
  }
  void Step() {
    world.SimulatePhysics(kStep);
    ++step;
  }
};

void BM_EnginePile(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  EngineScene scene;
  sr::SceneObject& floor = scene.Object(Vec3(25, -0.5f, 25));
  floor.AddComponent<sr::BoxCollider>()->SetSize(Vec3(200, 1, 200));
  for (int i = 0; i < count; ++i) {
    sr::SceneObject& box = scene.Object(PileSpot(i));
    box.AddComponent<sr::BoxCollider>();
    box.AddComponent<sr::RigidBody>();
  }
  const Stepped run = StepScene(state, scene);
  Report(state, run.steps, run.allocations, static_cast<size_t>(count), scene.world.PairCount());
}

void BM_EngineGrid(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int moving = static_cast<int>(state.range(1));
  EngineScene scene;
  for (int i = 0; i < count; ++i) {
    sr::SceneObject& item = scene.Object(GridSpot(i, moving, 0));
    item.AddComponent<sr::BoxCollider>()->SetTrigger(true);
    item.AddComponent<sr::RigidBody>()->SetKinematic(true);
    item.AddComponent<EnterCounter>();
    if (i < moving) scene.movers.push_back(&item.GetTransform());
  }
  auto move = [&] {
    for (int i = 0; i < moving; ++i)
      scene.movers[static_cast<size_t>(i)]->SetPosition(GridSpot(i, moving, scene.step));
  };
  const Stepped run = StepScene(state, scene, move);
  Report(state, run.steps, run.allocations, static_cast<size_t>(count), scene.world.PairCount());
  state.counters["entries"] = static_cast<double>(EnterCounter::entries);
}

void BM_EngineTriggerPairs(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0)) * 2;
  EngineScene scene;
  for (int i = 0; i < count; ++i) {
    sr::SceneObject& item = scene.Object(PairSpot(i));
    item.AddComponent<sr::BoxCollider>()->SetTrigger(true);
    item.AddComponent<sr::RigidBody>()->SetKinematic(true);
    item.AddComponent<StayCounter>();
  }
  const Stepped run = StepScene(state, scene);
  Report(state, run.steps, run.allocations, static_cast<size_t>(count), scene.world.PairCount());
  if (scene.world.PairCount() != static_cast<size_t>(state.range(0)))
    state.SkipWithError("the trigger pairs do not all touch");
}

// --- A level's start, and objects going live in play ------------------------------------------

// A level piece as a detached tree: `tiles` static floor tiles in a row, a bodiless coin trigger
// above every fourth, and a kinematic runner of two solid boxes at the start, as a template copy
// brings them into the scene.
sr::SceneObject& LevelPiece(sr::Scene& scene, int tiles) {
  sr::SceneObject& level = scene.CreateDetached("level");
  auto add = [&](Vec3 at) -> sr::SceneObject& {
    sr::SceneObject& object = scene.CreateDetached("o");
    object.GetTransform().SetParent(&level.GetTransform());
    object.GetTransform().SetLocalPosition(at);
    return object;
  };
  for (int i = 0; i < tiles; ++i) {
    add(Vec3(static_cast<float>(i), -0.1f, 0.0f))
        .AddComponent<sr::BoxCollider>()
        ->SetSize(Vec3(1.0f, 0.2f, 1.0f));
    if (i % 4 == 0) {
      sr::SceneObject& coin = add(Vec3(static_cast<float>(i), 0.5f, 0.0f));
      auto* box = coin.AddComponent<sr::BoxCollider>();
      box->SetTrigger(true);
      box->SetSize(Vec3(0.5f));
      coin.AddComponent<EnterCounter>();
    }
  }
  sr::SceneObject& runner = add(Vec3(0.0f, 0.5f, 0.0f));
  runner.AddComponent<sr::RigidBody>()->SetKinematic(true);
  for (float y : {0.0f, 1.0f}) {
    sr::SceneObject& part = scene.CreateDetached("part");
    part.GetTransform().SetParent(&runner.GetTransform());
    part.GetTransform().SetLocalPosition(Vec3(0.0f, y, 0.0f));
    part.AddComponent<sr::BoxCollider>()->SetSize(Vec3(0.6f, 1.0f, 0.6f));
  }
  return level;
}

double Microseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - since)
      .count();
}

// Attaching a level piece (its colliders enter Bullet then) and the first step that simulates
// it, timed apart; the piece is destroyed again outside the timing.
void BM_EngineLevelStart(benchmark::State& state) {
  const int tiles = static_cast<int>(state.range(0));
  EngineScene scene;
  sr::Scene& live = scene.run.GetScene();
  double entry = 0.0, firstStep = 0.0;
  uint64_t firstStepAllocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sr::SceneObject& level = LevelPiece(live, tiles);
    state.ResumeTiming();
    const auto attached = std::chrono::steady_clock::now();
    live.Attach(level);
    entry += Microseconds(attached);
    const uint64_t before = sr::bench::allocationCount.load();
    const auto stepped = std::chrono::steady_clock::now();
    scene.Step();
    firstStep += Microseconds(stepped);
    firstStepAllocations += sr::bench::allocationCount.load() - before;
    state.PauseTiming();
    live.DestroyImmediate(level);
    scene.Step();
    state.ResumeTiming();
  }
  const auto perIteration = benchmark::Counter::kAvgIterations;
  state.counters["entry_us"] = benchmark::Counter(entry, perIteration);
  state.counters["first_step_us"] = benchmark::Counter(firstStep, perIteration);
  state.counters["first_step_allocs"] =
      benchmark::Counter(static_cast<double>(firstStepAllocations), perIteration);
}

// Objects that enter the scene inactive (a pool's spares, money hidden in a machine) and go live
// in play: a kinematic car of two solid boxes with a sensor, and `coins` bodiless triggers, none
// of them live before. Timed: activating them and the step that takes them in.
void BM_EngineFirstLive(benchmark::State& state) {
  const int coins = static_cast<int>(state.range(0));
  EngineScene scene;
  sr::Scene& live = scene.run.GetScene();
  live.Attach(LevelPiece(live, 64));  // the level they appear in, running
  for (int i = 0; i < kWarmUpSteps; ++i)
    scene.Step();
  uint64_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sr::SceneObject& spares = LevelPiece(live, 0);
    spares.GetTransform().SetPosition(Vec3(0.0f, 0.0f, 10.0f));
    sr::SceneObject& car = spares.GetTransform().GetChild(0)->GetObject();
    sr::SceneObject& sensor = live.CreateDetached("sensor");
    sensor.GetTransform().SetParent(&car.GetTransform());
    sensor.GetTransform().SetLocalPosition(Vec3(0.0f, 3.0f, 0.0f));
    sensor.AddComponent<sr::SphereCollider>()->SetTrigger(true);
    std::vector<sr::SceneObject*> hidden{&car};
    for (int i = 0; i < coins; ++i) {
      sr::SceneObject& coin = live.CreateDetached("money");
      coin.GetTransform().SetParent(&spares.GetTransform());
      coin.GetTransform().SetLocalPosition(Vec3(2.0f + static_cast<float>(i), 0.5f, 0.0f));
      auto* box = coin.AddComponent<sr::BoxCollider>();
      box->SetTrigger(true);
      box->SetSize(Vec3(0.3f));
      hidden.push_back(&coin);
    }
    for (sr::SceneObject* object : hidden)
      object->SetActive(false);
    live.Attach(spares);
    scene.Step();
    state.ResumeTiming();
    const uint64_t before = sr::bench::allocationCount.load();
    for (sr::SceneObject* object : hidden)
      object->SetActive(true);
    scene.Step();
    allocations += sr::bench::allocationCount.load() - before;
    state.PauseTiming();
    live.DestroyImmediate(spares);
    scene.Step();
    state.ResumeTiming();
  }
  state.counters["allocs_per_go_live"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

// A scene's objects entering one root at a time, as a scene load attaches them: `count` roots,
// each a kinematic trigger box with a listener, built detached and then attached. Timed: the
// attaching only; each root should cost the same at 1,000 as at 10,000 (per_object).
void BM_EngineSceneEntry(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  EngineScene scene;
  sr::Scene& live = scene.run.GetScene();
  std::vector<sr::SceneObject*> roots(static_cast<size_t>(count));
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < count; ++i) {
      sr::SceneObject& root = live.CreateDetached("o");
      root.GetTransform().SetPosition(PairSpot(i));
      root.AddComponent<sr::BoxCollider>()->SetTrigger(true);
      root.AddComponent<sr::RigidBody>()->SetKinematic(true);
      root.AddComponent<StayCounter>();
      roots[static_cast<size_t>(i)] = &root;
    }
    state.ResumeTiming();
    for (sr::SceneObject* root : roots)
      live.Attach(*root);
    state.PauseTiming();
    for (sr::SceneObject* root : roots)
      live.DestroyImmediate(*root);
    scene.Step();
    state.ResumeTiming();
  }
  state.counters["per_object"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// --- The same scenes in bare Bullet ---------------------------------------------------------

// Configured as the engine configures Bullet: per-body gravity, no sleeping, explicit AABB
// updates, the engine's broadphase groups and masks (these triggers all move with a kinematic
// body), triggers as ghosts that keep a new object's CF_STATIC_OBJECT.
struct BareScene {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  btBoxShape unit{btVector3(0.5f, 0.5f, 0.5f)};
  btBoxShape floorShape{btVector3(100, 0.5f, 100)};
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  int64_t step = 0;

  BareScene() {
    world.setGravity(btVector3(0, 0, 0));
    world.setForceUpdateAllAabbs(false);
  }
  ~BareScene() {
    for (auto& object : objects)
      world.removeCollisionObject(object.get());
  }
  void AddStatic(btCollisionShape& shape, Vec3 p) {
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(&shape);
    object->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    object->setActivationState(ISLAND_SLEEPING);  // as the engine adds a static collider
    world.addCollisionObject(object.get(), 2, 1 | 128);
    objects.push_back(std::move(object));
  }
  void AddDynamic(Vec3 p) {
    btVector3 inertia;
    unit.calculateLocalInertia(1.0f, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &unit, inertia);
    info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
    auto body = std::make_unique<btRigidBody>(info);
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    world.addRigidBody(body.get(), 1, -1);
    body->setGravity(btVector3(0, -9.81f, 0));
    body->setActivationState(DISABLE_DEACTIVATION);
    objects.push_back(std::move(body));
  }
  btCollisionObject* AddTrigger(Vec3 p) {
    auto ghost = std::make_unique<btGhostObject>();
    ghost->setCollisionShape(&unit);
    ghost->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    // Added to the flags a new object has (CF_STATIC_OBJECT), as the engine adds it.
    ghost->setCollisionFlags(ghost->getCollisionFlags() |
                             btCollisionObject::CF_NO_CONTACT_RESPONSE);
    ghost->setActivationState(DISABLE_DEACTIVATION);
    world.addCollisionObject(ghost.get(), 128, -1);
    objects.push_back(std::move(ghost));
    return objects.back().get();
  }
  void Step() {
    world.stepSimulation(kStep, 0);
    ++step;
  }
  size_t TouchingManifolds() {
    size_t touching = 0;
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m)
      touching += dispatcher.getManifoldByIndexInternal(m)->getNumContacts() > 0 ? 1 : 0;
    return touching;
  }
};

void BM_BulletPile(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  BareScene scene;
  scene.AddStatic(scene.floorShape, Vec3(25, -0.5f, 25));
  for (int i = 0; i < count; ++i)
    scene.AddDynamic(PileSpot(i));
  const Stepped run = StepScene(state, scene);
  Report(state, run.steps, run.allocations, static_cast<size_t>(count), scene.TouchingManifolds());
}

void BM_BulletGrid(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int moving = static_cast<int>(state.range(1));
  BareScene scene;
  std::vector<btCollisionObject*> movers;
  for (int i = 0; i < count; ++i) {
    btCollisionObject* ghost = scene.AddTrigger(GridSpot(i, moving, 0));
    if (i < moving) movers.push_back(ghost);
  }
  auto move = [&] {
    for (int i = 0; i < moving; ++i) {
      const Vec3 p = GridSpot(i, moving, scene.step);
      movers[static_cast<size_t>(i)]->setWorldTransform(
          btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
      scene.world.updateSingleAabb(movers[static_cast<size_t>(i)]);
    }
  };
  const Stepped run = StepScene(state, scene, move);
  Report(state, run.steps, run.allocations, static_cast<size_t>(count), scene.TouchingManifolds());
}

void BM_BulletTriggerPairs(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0)) * 2;
  BareScene scene;
  for (int i = 0; i < count; ++i)
    scene.AddTrigger(PairSpot(i));
  const Stepped run = StepScene(state, scene);
  Report(state, run.steps, run.allocations, static_cast<size_t>(count), scene.TouchingManifolds());
}

// The same entry in bare Bullet: each trigger's ghost added and given its first box, one at a
// time, as the engine does for a root that enters.
void BM_BulletSceneEntry(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<BareScene>();
    scene->objects.reserve(static_cast<size_t>(count));
    state.ResumeTiming();
    for (int i = 0; i < count; ++i)
      scene->world.updateSingleAabb(scene->AddTrigger(PairSpot(i)));
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
  state.counters["per_object"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// Before any Bullet object: both sides then run on the engine's Bullet memory, whose fresh
// blocks come from the counted operator new.
struct BulletMemoryFirst {
  BulletMemoryFirst() { sr::UseRecyclingBulletMemory(); }
} bulletMemoryFirst;

}  // namespace

BENCHMARK(BM_EnginePile)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletPile)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineGrid)->Args({10000, 20})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletGrid)->Args({10000, 20})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineTriggerPairs)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletTriggerPairs)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineLevelStart)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineFirstLive)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineSceneEntry)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletSceneEntry)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
