#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BulletMemory.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsRegistry.h"
#include "engine/physics/RigidBody.h"

namespace sr {
namespace {

// Broadphase groups. Static and kinematic solids never meet each other (nothing would report);
// triggers are ghosts in groups of their own, or kinematic triggers would never see static or
// kinematic colliders. A pair reports only when one side has a rigid body, so a trigger without
// one skips statics and other bodiless triggers: in a level, that is every tile under every coin.
constexpr int kGroupDynamic = 1;
constexpr int kGroupStatic = 2;
constexpr int kGroupKinematic = 4;
constexpr int kGroupTrigger = 64;       // a trigger without a rigid body
constexpr int kGroupBodyTrigger = 128;  // a trigger that moves with a rigid body
constexpr int kMaskAll = -1;
constexpr int kMaskStill = kGroupDynamic | kGroupTrigger | kGroupBodyTrigger;
constexpr int kMaskStatic = kGroupDynamic | kGroupBodyTrigger;
constexpr int kMaskBodilessTrigger = kGroupDynamic | kGroupKinematic | kGroupBodyTrigger;
constexpr int kUserCollider = 1;  // userIndex2 of a collision object that is one collider
constexpr int kUserBody = 2;      // ... that is a rigid body's compound

btVector3 ToBt(Vec3 v) {
  return btVector3(v.x, v.y, v.z);
}
Vec3 FromBt(const btVector3& v) {
  return Vec3(v.x(), v.y(), v.z());
}
btQuaternion ToBt(Quat q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}
Quat FromBt(const btQuaternion& q) {
  return Quat(q.w(), q.x(), q.y(), q.z());
}
btTransform PoseOf(const Transform& t) {
  return btTransform(ToBt(t.Rotation()), ToBt(t.Position()));
}
btVector3 AxisFactors(int constraints, int firstFlag) {
  return btVector3((constraints & firstFlag) ? 0.0f : 1.0f,
                   (constraints & (firstFlag << 1)) ? 0.0f : 1.0f,
                   (constraints & (firstFlag << 2)) ? 0.0f : 1.0f);
}

// Whether a component belongs in the simulation. An object that is only pending destruction stays
// until the end of the frame (checking it here would cost every step a cache miss per object);
// its events are held back at delivery instead.
bool IsLive(const Component& component) {
  return !component.IsDestroyPending() && component.GetObject().ActiveInHierarchy();
}

// What a Bullet shape is made from, after scaling; equal keys share one shape, which keeps a
// level of identical pushables to a handful of shapes in cache.
struct ShapeKey {
  ColliderShape kind = ColliderShape::Box;
  int axis = 1;
  Vec3 dims{0.0f};  // box: half extents; sphere: radius, 0, 0; capsule: radius, straight part, 0
  friend bool operator<(const ShapeKey& a, const ShapeKey& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.axis != b.axis) return a.axis < b.axis;
    if (a.dims.x != b.dims.x) return a.dims.x < b.dims.x;
    if (a.dims.y != b.dims.y) return a.dims.y < b.dims.y;
    return a.dims.z < b.dims.z;
  }
};

ShapeKey KeyOf(const Collider& collider, Vec3 scale) {
  const Vec3 s = glm::abs(scale);
  ShapeKey key;
  key.kind = collider.Shape();
  switch (collider.Shape()) {
    case ColliderShape::Box:
      key.dims = static_cast<const BoxCollider&>(collider).Size() * s * 0.5f;
      break;
    case ColliderShape::Sphere:
      key.dims.x =
          static_cast<const SphereCollider&>(collider).Radius() * glm::max(glm::max(s.x, s.y), s.z);
      break;
    case ColliderShape::Capsule: {
      const auto& capsule = static_cast<const CapsuleCollider&>(collider);
      key.axis = capsule.Direction();
      const float across = std::max(s[(key.axis + 1) % 3], s[(key.axis + 2) % 3]);
      key.dims.x = capsule.Radius() * across;
      key.dims.y = std::max(0.0f, capsule.Height() * s[key.axis] - 2.0f * key.dims.x);
      break;
    }
  }
  return key;
}

std::unique_ptr<btCollisionShape> BuildShape(const ShapeKey& key) {
  switch (key.kind) {
    case ColliderShape::Box: {
      auto box = std::make_unique<btBoxShape>(ToBt(key.dims));
      // Bullet's default 0.04 margin would round off small boxes.
      const float smallest = glm::min(glm::min(key.dims.x, key.dims.y), key.dims.z);
      box->setMargin(std::min(0.04f, std::max(0.001f, smallest * 0.5f)));
      return box;
    }
    case ColliderShape::Sphere:
      return std::make_unique<btSphereShape>(key.dims.x);
    case ColliderShape::Capsule:
      if (key.axis == 0) return std::make_unique<btCapsuleShapeX>(key.dims.x, key.dims.y);
      if (key.axis == 2) return std::make_unique<btCapsuleShapeZ>(key.dims.x, key.dims.y);
      return std::make_unique<btCapsuleShape>(key.dims.x, key.dims.y);
  }
  return nullptr;
}

// A kept Bullet object made anew in its own memory: the state of a new one, without allocating.
template <class T, class... Args>
T* Renew(T* object, Args&&... args) {
  object->~T();
  return new (object) T(std::forward<Args>(args)...);
}

// A trigger's ghost or a static collider's object: the kept one if it is of the kind needed.
std::unique_ptr<btCollisionObject> OwnObject(std::unique_ptr<btCollisionObject> kept,
                                             bool trigger) {
  const bool ghost = kept && kept->getInternalType() == btCollisionObject::CO_GHOST_OBJECT;
  if (!kept || ghost != trigger) {
    if (trigger) return std::make_unique<btGhostObject>();
    return std::make_unique<btCollisionObject>();
  }
  btCollisionObject* object = kept.release();
  if (trigger)
    return std::unique_ptr<btCollisionObject>(Renew(static_cast<btGhostObject*>(object)));
  return std::unique_ptr<btCollisionObject>(Renew(object));
}

// Room for `count` that is written once as it is made, so that the kernel maps its pages now and
// not in the step that first holds that many (the contact pairs of a row of pushes, mid-level:
// a fault a page).
template <class T>
void MapRoom(std::vector<T>& list, size_t count) {
  list.resize(count);
  list.clear();
}

// Room for `count` in one of Bullet's arrays, at least doubling what it had: a scene entering one
// root at a time asks for a little more each time, and exact growth would copy the array each time.
template <class Array>
void MakeRoomIn(Array& array, int count) {
  if (array.capacity() < count) array.reserve(std::max(count, 2 * array.capacity()));
}

// A compound shape whose child list can be given room before its children come.
struct RoomyCompound final : btCompoundShape {
  void Reserve(int children) { m_children.reserve(children); }
  int Room() const { return m_children.capacity(); }
};

// Bullet's world, dispatcher and solver, with room made for what a level holds before it goes
// live: the list of moving bodies, the list of manifolds, the solver's bodies.
struct RoomyWorld final : btDiscreteDynamicsWorld {
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void ReserveBodies(int count) { MakeRoomIn(m_nonStaticRigidBodies, count); }
};
// The dispatcher also knows the world whose pairs it finds.
struct RoomyDispatcher final : btCollisionDispatcher {
  RoomyDispatcher(btCollisionConfiguration* configuration, PhysicsWorldImpl& owner)
      : btCollisionDispatcher(configuration), world(owner) {}
  void ReserveManifolds(int count) { MakeRoomIn(m_manifoldsPtr, count); }
  PhysicsWorldImpl& world;
};
struct RoomySolver final : btSequentialImpulseConstraintSolver {
  void ReserveBodies(int count) { MakeRoomIn(m_tmpSolverBodyPool, count); }
};

// Grows a pair cache to hold `count` pairs the way it grows itself (its hash tables follow its
// list, whose size stays a power of two), with pairs of stand-in proxies added and removed again
// from the end: the pairs already there keep their places.
void ReservePairs(btOverlappingPairCache& cache, btDispatcher& dispatcher, int count) {
  const int extra = count - cache.getNumOverlappingPairs();
  if (extra <= 0 || cache.getOverlappingPairArray().capacity() >= count) return;
  std::vector<btBroadphaseProxy> standIns(static_cast<size_t>(extra) + 1);
  for (size_t i = 0; i < standIns.size(); ++i) {
    standIns[i].m_collisionFilterGroup = kMaskAll;
    standIns[i].m_collisionFilterMask = kMaskAll;
    standIns[i].m_uniqueId = std::numeric_limits<int>::max() - static_cast<int>(i);
  }
  for (size_t i = 1; i < standIns.size(); ++i)
    cache.addOverlappingPair(&standIns[0], &standIns[i]);
  for (size_t i = standIns.size() - 1; i >= 1; --i)
    cache.removeOverlappingPair(&standIns[0], &standIns[i], &dispatcher);
}

}  // namespace

// What event delivery learned of one collider, good while the stamp it was learned at holds
// (PhysicsWorldImpl::Stamp): whether the collider still takes part, the collider itself as the
// other side of a pair meets it, its object's handle, which a hook that changes the scene leaves
// delivery with, and the behaviours that listen to it, on its own object and then on its body's
// object above. A stay pair then reads this line of each slot and the behaviours it calls, and
// nothing else of the slots, colliders, objects and component lists between (the slot's first
// line too where the collider has a body's object above it). One cache line.
struct ContactCache {
  static constexpr size_t kListeners = 3;  // more on one collider: delivered without the cache
  uint64_t stamp = 0;                      // 0: not learned yet
  Collider* collider = nullptr;
  Handle object;  // of its object
  Behaviour* listeners[kListeners] = {};
  uint16_t listenerHooks[kListeners] = {};  // the contact hooks each one's class overrides
  uint16_t hooks = 0;                       // the listeners' contact hooks together
  uint8_t places[kListeners] = {};          // each one's place among its object's components
  bool live = false;                        // still takes part (see StillTakesPart)
  bool overflow = false;                    // more listeners than fit, or too far down the list
  uint8_t own = 0;                          // listeners on its own object, first in the list
  uint8_t count = 0;
  bool above = false;  // its body's object is above it (the slot's `aboveHandle`)
};
static_assert(sizeof(ContactCache) <= 64, "a contact cache fits in one cache line");

// One collider in the simulation: either its own collision object (statics, triggers) or a child
// of its rigid body's compound shape (solids that move with a body).
struct ColliderSlot {
  // What pairing reads, in the slot's first cache line, and what event delivery reads, in its
  // second, so that a step's pairs touch the colliders, their bodies and their objects only
  // where a behaviour listens.
  Collider* collider = nullptr;  // null: free
  uint64_t sequence = 0;
  Handle handle;
  SceneObject* above = nullptr;  // its body's object, when that is an ancestor
  int32_t body = -1;             // body slot it moves with, -1: static
  bool trigger = false;
  Handle aboveHandle;  // of `above`, learned with `contact`
  alignas(64) ContactCache contact;
  btCollisionShape* shape = nullptr;  // shared, see ShapeKey
  // Its own object (statics, triggers); kept out of the world while the collider is parked or
  // is a child of its body's compound, for when it needs one again.
  std::unique_ptr<btCollisionObject> object;
  int32_t child = -1;  // index in the body's compound, -1: own object
  Transform* parentSeen = nullptr;
  uint64_t epochSeen = 0;
  Vec3 scaleSeen{1.0f};
};

struct BodySlot {
  RigidBody* rb = nullptr;  // null: free or parked
  std::unique_ptr<RoomyCompound> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<int32_t> children;  // collider slot of each compound child
  std::vector<int32_t> triggers;  // collider slots of its triggers (own objects that follow it)
  bool inWorld = false;
  int group = 0, mask = 0;  // broadphase filter it was added with
  bool shapeChanged = true;
  bool queued = false;       // in dirtyBodies
  bool dynamic = false;      // simulated, not kinematic
  bool moved = false;        // placed anew this step: its colliders follow
  bool stockListed = false;  // in stockBodies
  uint64_t stockSeen = 0;    // the room-making walk that last stocked its compound's pairs
};

// One touching pair, ordered by the colliders' creation sequences.
struct ContactPair {
  uint64_t a = 0, b = 0;
  bool trigger = false;
  Handle colliderA, colliderB;
  int32_t slotA = -1, slotB = -1;  // the colliders' slots when the pair was found
  friend bool operator<(const ContactPair& x, const ContactPair& y) {
    if (x.a != y.a) return x.a < y.a;
    if (x.b != y.b) return x.b < y.b;
    return x.trigger < y.trigger;
  }
  bool SameKey(const ContactPair& o) const { return a == o.a && b == o.b && trigger == o.trigger; }
};

// Installs the recycling allocator before the members below make Bullet's first allocations.
struct BulletMemoryFirst {
  BulletMemoryFirst() { UseRecyclingBulletMemory(); }
};

struct PhysicsWorldImpl {
  BulletMemoryFirst memoryFirst;
  btDefaultCollisionConfiguration configuration;
  RoomyDispatcher dispatcher{&configuration, *this};
  btDbvtBroadphase broadphase;
  RoomySolver solver;
  RoomyWorld world{&dispatcher, &broadphase, &solver, &configuration};
  Vec3 gravity{0.0f, -9.81f, 0.0f};
  bool gravityChanged = false;
  std::vector<ColliderSlot> colliders;
  std::vector<BodySlot> bodies;
  std::vector<int32_t> freeColliders, freeBodies;
  std::map<ShapeKey, std::unique_ptr<btCollisionShape>> shapes;
  std::vector<int32_t> dirtyBodies;    // bodies whose shape, mass or filter must be redone
  std::vector<int32_t> dynamicBodies;  // slots of the dynamic bodies, ascending
  // What one look at the scene visits: touched components, those on moved transforms, the
  // dynamic bodies and what follows a moved body.
  std::vector<RigidBody*> bodyWork;
  std::vector<Collider*> colliderWork;
  std::vector<Transform*> toClear;
  std::vector<ContactPair> previous, current;
  static inline std::vector<Transform*> treeWalk;
  btManifoldArray pairManifolds;  // one broadphase pair's, while the narrow phase runs
  uint64_t epochSeen = 0;         // the body epoch the colliders were last checked against
  // Since the colliders were last checked: the bodies that joined (each moved the epoch on once),
  // whether one left, and whether every collider must be looked at anyway (a new world).
  std::vector<RigidBody*> joined;
  bool bodyLeft = false;
  bool walkAll = true;
  std::vector<int32_t> finishedBodies;    // bodies redone by the last look (see Mirror)
  std::vector<btCollisionObject*> boxed;  // objects whose boxes an entry refreshes
  // Body slots whose compounds have (or had) room for children, so that making room walks those,
  // not every body; an entry may be listed twice or outlive its compound (see MakeRoom).
  std::vector<int32_t> stockBodies;
  uint64_t stockWalks = 0;
  PhysicsWorld::Work work;
  size_t liveColliders = 0;
  size_t parkedColliders = 0, parkedBodies = 0;
  bool stepping = false;     // inside SimulatePhysics: contact handlers may attach objects
  uint64_t slotChanges = 0;  // colliders put into or taken out of slots (see Stamp)
  uint64_t foundAt = 0;      // the stamp under which this step's pairs were found

  PhysicsWorldImpl() {
    world.setGravity(btVector3(0, 0, 0));
    // Everything we move is updated explicitly; resting statics keep their boxes.
    world.setForceUpdateAllAabbs(false);
    dispatcher.setNearCallback(&NearCallback);
    pairManifolds.reserve(64);  // a compound pair's manifolds, so that gathering them never grows
    MapRoom(toClear, 256);
    MapRoom(dirtyBodies, 256);
    MapRoom(dynamicBodies, 256);
    MapRoom(bodyWork, 256);
    MapRoom(colliderWork, 256);
    MapRoom(freeColliders, 256);  // a coin picked up mid-level frees its slot without allocating
    MapRoom(freeBodies, 256);
    MapRoom(previous, 256);
    MapRoom(current, 256);
    MapRoom(joined, 256);
    MapRoom(finishedBodies, 256);
    MapRoom(boxed, 256);  // a tree attached in play refreshes its boxes without allocating
  }

  // Shapes are kept for the world's life, used or not: a level holds a handful of sizes, and a
  // coin that comes back (activated again, copied from a pool) finds its shape without
  // allocating one.
  btCollisionShape* AcquireShape(const ShapeKey& key) {
    std::unique_ptr<btCollisionShape>& shape = shapes[key];
    if (!shape) shape = BuildShape(key);
    return shape.get();
  }

  void MarkBody(int32_t index) {
    BodySlot& slot = bodies[static_cast<size_t>(index)];
    slot.shapeChanged = true;
    if (slot.queued) return;
    slot.queued = true;
    dirtyBodies.push_back(index);
  }

  // --- Bodies ---------------------------------------------------------------------------------

  // The component's parked slot, else a free one, else a new one.
  template <class C, class Slot>
  static int32_t TakeSlot(C& component, std::vector<Slot>& slots, std::vector<int32_t>& free,
                          size_t& parked) {
    if (component.parked >= 0) {
      const int32_t index = component.parked;
      component.parked = -1;
      --parked;
      return index;
    }
    if (!free.empty()) {
      const int32_t index = free.back();
      free.pop_back();
      return index;
    }
    slots.emplace_back();
    return static_cast<int32_t>(slots.size() - 1);
  }

  int32_t TakeBodySlot(RigidBody& rb) { return TakeSlot(rb, bodies, freeBodies, parkedBodies); }

  int32_t NewBody(RigidBody& rb) {
    const int32_t index = TakeBodySlot(rb);
    BodySlot& slot = bodies[static_cast<size_t>(index)];
    slot.rb = &rb;
    // A parked body's compound is empty again: its colliders left it as it was parked.
    if (!slot.compound) slot.compound = std::make_unique<RoomyCompound>();
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, slot.compound.get());
    if (slot.body) {
      Renew(slot.body.get(), info);
    } else {
      slot.body = std::make_unique<btRigidBody>(info);
    }
    slot.body->setUserIndex(index);
    slot.body->setUserIndex2(kUserBody);
    slot.body->setFlags(slot.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    slot.body->setActivationState(DISABLE_DEACTIVATION);
    slot.body->setWorldTransform(PoseOf(rb.GetTransform()));
    MarkBody(index);
    slot.moved = true;
    rb.proxy = index;
    rb.settingsChanged = true;
    ++PhysicsRegistry::bodyEpoch;
    joined.push_back(&rb);
    return index;
  }

  // `keep`: the body may come back (deactivated, not destroyed), so its slot and Bullet objects
  // stay parked for it.
  void FreeBody(RigidBody& rb, bool keep = true) {
    const auto index = static_cast<size_t>(rb.proxy);
    BodySlot& slot = bodies[index];
    // Its colliders become static or join another body at the next step.
    while (!slot.children.empty())
      FreeAndTouch(*colliders[static_cast<size_t>(slot.children.back())].collider);
    while (!slot.triggers.empty())
      FreeAndTouch(*colliders[static_cast<size_t>(slot.triggers.back())].collider);
    if (slot.inWorld) world.removeRigidBody(slot.body.get());
    if (slot.dynamic) SetDynamic(static_cast<int32_t>(index), false);
    rb.proxy = -1;
    ++PhysicsRegistry::bodyEpoch;
    bodyLeft = true;
    ClearBodySlot(index, keep);
    if (keep) {
      rb.parked = static_cast<int32_t>(index);
      ++parkedBodies;
    }
  }

  // The lists keep their room for the next body in this slot; a parked one keeps its Bullet
  // objects too.
  void ClearBodySlot(size_t index, bool keep) {
    BodySlot& slot = bodies[index];
    std::vector<int32_t> children = std::move(slot.children);
    std::vector<int32_t> triggers = std::move(slot.triggers);
    std::unique_ptr<RoomyCompound> compound = std::move(slot.compound);
    std::unique_ptr<btRigidBody> body = std::move(slot.body);
    slot = BodySlot{};
    slot.children = std::move(children);
    slot.triggers = std::move(triggers);
    if (keep) {
      slot.compound = std::move(compound);
      slot.body = std::move(body);
    } else {
      body.reset();  // before the shape it points at
      freeBodies.push_back(static_cast<int32_t>(index));
    }
  }

  // A destroyed body's slot, live or parked, is given up with its Bullet objects.
  void ForgetBody(RigidBody& rb) {
    if (rb.proxy >= 0) FreeBody(rb, false);
    if (rb.parked < 0) return;
    ClearBodySlot(static_cast<size_t>(rb.parked), false);
    rb.parked = -1;
    --parkedBodies;
  }

  void FreeAndTouch(Collider& collider) {
    FreeCollider(collider);
    PhysicsRegistry::Touch(collider);
  }

  void SetDynamic(int32_t index, bool dynamic) {
    bodies[static_cast<size_t>(index)].dynamic = dynamic;
    const auto at = std::lower_bound(dynamicBodies.begin(), dynamicBodies.end(), index);
    if (dynamic) {
      dynamicBodies.insert(at, index);
    } else if (at != dynamicBodies.end() && *at == index) {
      dynamicBodies.erase(at);
    }
  }

  void ApplyGravity(BodySlot& slot) {
    const bool pulled = slot.rb->useGravity && !slot.rb->isKinematic;
    slot.body->setGravity(pulled ? ToBt(gravity) : btVector3(0, 0, 0));
  }

  void ApplySettings(BodySlot& slot) {
    RigidBody& rb = *slot.rb;
    btRigidBody& body = *slot.body;
    if (rb.isKinematic) {
      body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
      body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    body.setLinearFactor(AxisFactors(rb.constraints, kFreezePositionX));
    body.setAngularFactor(AxisFactors(rb.constraints, kFreezeRotationX));
    if (slot.dynamic != !rb.isKinematic) SetDynamic(rb.proxy, !rb.isKinematic);
    MarkBody(rb.proxy);  // mass properties and the broadphase filter follow
    rb.settingsChanged = false;
  }

  // One collider on the body's own object, at its origin, is the body's shape itself: Bullet
  // drops a compound's child contacts at exact touching, which would make resting contacts flicker.
  btCollisionShape* ShapeFor(const BodySlot& slot) const {
    if (slot.children.size() != 1) return slot.compound.get();
    const Collider& only = *colliders[static_cast<size_t>(slot.children[0])].collider;
    if (&only.GetTransform() != &slot.rb->GetTransform() || only.Center() != Vec3(0.0f))
      return slot.compound.get();
    return slot.compound->getChildShape(0);
  }

  void UpdateMass(BodySlot& slot) {
    RigidBody& rb = *slot.rb;
    btRigidBody& body = *slot.body;
    slot.compound->recalculateLocalAabb();
    if (rb.isKinematic) {
      body.setMassProps(0.0f, btVector3(0, 0, 0));
    } else {
      const float mass = std::max(rb.mass, 1e-4f);
      btVector3 inertia(0, 0, 0);
      if (!slot.children.empty()) body.getCollisionShape()->calculateLocalInertia(mass, inertia);
      body.setMassProps(mass, inertia);
    }
    body.updateInertiaTensor();
  }

  void FinishBody(BodySlot& slot) {
    RigidBody& rb = *slot.rb;
    btRigidBody& body = *slot.body;
    const bool solid = !slot.children.empty();
    // A kinematic body with nothing solid has nothing to simulate; a dynamic one still moves.
    const bool wanted = !rb.isKinematic || solid;
    const int group = rb.isKinematic ? kGroupKinematic : kGroupDynamic;
    const int mask = !solid ? 0 : rb.isKinematic ? kMaskStill : kMaskAll;
    btCollisionShape* shape = ShapeFor(slot);
    const bool regroup =
        group != slot.group || mask != slot.mask || shape != body.getCollisionShape();
    if (slot.inWorld && (!wanted || regroup)) {
      world.removeRigidBody(&body);
      slot.inWorld = false;
    }
    if (shape != body.getCollisionShape()) body.setCollisionShape(shape);
    if (slot.shapeChanged) {
      UpdateMass(slot);
      ApplyGravity(slot);  // Bullet keeps gravity as a force, so it follows the mass
      slot.shapeChanged = false;
    }
    if (wanted && !slot.inWorld) {
      Transform& t = rb.GetTransform();
      const btTransform pose = PoseOf(t);
      // Placed from the transform: from here on, only its moves need mirroring.
      if (t.hasChanged) toClear.push_back(&t);
      body.setWorldTransform(pose);
      body.setInterpolationWorldTransform(pose);
      world.addRigidBody(&body, group, mask);
      body.setActivationState(DISABLE_DEACTIVATION);
      slot.inWorld = true;
      slot.group = group;
      slot.mask = mask;
      ApplyGravity(slot);
    }
  }

  void SyncBody(RigidBody& rb) {
    // A kinematic body with nothing solid is not in Bullet: there is nothing to mirror, and while
    // its object is inactive its colliders (on it or below it) are out anyway. Skipping it here
    // saves a visit to every resting pushable's object each step.
    if (rb.proxy >= 0 && !rb.settingsChanged) {
      const BodySlot& slot = bodies[static_cast<size_t>(rb.proxy)];
      if (!slot.dynamic && !slot.inWorld) return;
    }
    if (!IsLive(rb)) {
      if (rb.proxy >= 0) FreeBody(rb);
      return;
    }
    if (rb.proxy < 0) NewBody(rb);
    BodySlot& slot = bodies[static_cast<size_t>(rb.proxy)];
    if (rb.settingsChanged) ApplySettings(slot);
    const Vec3 acceleration = rb.pendingAcceleration;  // lasts one step, kinematic or not
    rb.pendingAcceleration = Vec3(0.0f);
    slot.moved = false;
    // A kinematic body outside Bullet (nothing solid on it) has no pose to keep; its colliders
    // see their own transforms change.
    if (!slot.dynamic && !slot.inWorld) return;
    Transform& t = rb.GetTransform();
    slot.moved = t.hasChanged;
    if (t.hasChanged) {
      const btTransform pose = PoseOf(t);
      slot.body->setWorldTransform(pose);
      slot.body->setInterpolationWorldTransform(pose);
      if (slot.inWorld) world.updateSingleAabb(slot.body.get());
      toClear.push_back(&t);
    }
    if (!rb.isKinematic) {
      btRigidBody& body = *slot.body;
      body.setLinearVelocity(ToBt(rb.velocity) * body.getLinearFactor());
      body.setAngularVelocity(ToBt(rb.angularVelocity) * body.getAngularFactor());
      // Force = mass × acceleration; Bullet scales it by the locked axes.
      body.applyCentralForce(ToBt(acceleration) * std::max(rb.mass, 1e-4f));
      slot.moved = true;
    }
  }

  // --- Colliders ------------------------------------------------------------------------------

  int32_t BodySlotFor(const Collider& collider) const {
    const RigidBody* rb = collider.AttachedRigidBody();
    return rb != nullptr ? rb->proxy : -1;
  }

  btTransform ChildPose(const Collider& collider, const BodySlot& slot) const {
    const Transform& t = collider.GetTransform();
    const Vec3 centre = collider.Center() * t.LossyScale();
    if (&t == &slot.rb->GetTransform())
      return btTransform(btQuaternion::getIdentity(), ToBt(centre));
    const btTransform placed = PoseOf(t) * btTransform(btQuaternion::getIdentity(), ToBt(centre));
    return PoseOf(slot.rb->GetTransform()).inverse() * placed;
  }

  btTransform OwnPose(const Collider& collider) const {
    const Transform& t = collider.GetTransform();
    const Vec3 centre = collider.Center() * t.LossyScale();
    return PoseOf(t) * btTransform(btQuaternion::getIdentity(), ToBt(centre));
  }

  int32_t TakeColliderSlot(Collider& collider) {
    ++slotChanges;
    return TakeSlot(collider, colliders, freeColliders, parkedColliders);
  }

  void NewCollider(Collider& collider) {
    const int32_t index = TakeColliderSlot(collider);
    ColliderSlot& slot = colliders[static_cast<size_t>(index)];
    std::unique_ptr<btCollisionObject> kept = std::move(slot.object);
    Transform& t = collider.GetTransform();
    slot.collider = &collider;
    slot.scaleSeen = t.LossyScale();
    slot.shape = AcquireShape(KeyOf(collider, slot.scaleSeen));
    slot.parentSeen = t.Parent();
    slot.epochSeen = PhysicsRegistry::bodyEpoch;
    slot.body = BodySlotFor(collider);
    slot.sequence = collider.Sequence();
    slot.handle = collider.GetHandle();
    slot.above = slot.body >= 0 ? &bodies[static_cast<size_t>(slot.body)].rb->GetObject() : nullptr;
    if (slot.above == &collider.GetObject()) slot.above = nullptr;
    slot.trigger = collider.IsTrigger();
    collider.proxy = index;
    collider.shapeChanged = false;
    ++liveColliders;
    if (slot.body >= 0 && !collider.IsTrigger()) {
      BodySlot& body = bodies[static_cast<size_t>(slot.body)];
      slot.child = body.compound->getNumChildShapes();
      body.compound->addChildShape(ChildPose(collider, body), slot.shape);
      body.children.push_back(index);
      ListForStock(slot.body);
      MarkBody(slot.body);
      slot.object = std::move(kept);
      return;
    }
    slot.child = -1;
    if (slot.body >= 0) bodies[static_cast<size_t>(slot.body)].triggers.push_back(index);
    slot.object = OwnObject(std::move(kept), collider.IsTrigger());
    btCollisionObject* object = slot.object.get();
    object->setCollisionShape(slot.shape);
    object->setWorldTransform(OwnPose(collider));
    object->setUserIndex(index);
    object->setUserIndex2(kUserCollider);
    if (collider.IsTrigger()) {
      object->setCollisionFlags(object->getCollisionFlags() |
                                btCollisionObject::CF_NO_CONTACT_RESPONSE);
      object->setActivationState(DISABLE_DEACTIVATION);
      if (slot.body >= 0) {
        world.addCollisionObject(object, kGroupBodyTrigger, kMaskAll);
      } else {
        world.addCollisionObject(object, kGroupTrigger, kMaskBodilessTrigger);
      }
    } else {
      object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
      // Asleep, as Bullet puts a static rigid body: its step then leaves the box alone, which
      // the world updates itself when code moves the collider.
      object->setActivationState(ISLAND_SLEEPING);
      world.addCollisionObject(object, kGroupStatic, kMaskStatic);
    }
  }

  // `keep`: the collider may come back (disabled, deactivated, reshaped, moved to another body),
  // so its slot and Bullet object stay parked for it.
  void FreeCollider(Collider& collider, bool keep = true) {
    const auto index = static_cast<size_t>(collider.proxy);
    ColliderSlot& slot = colliders[index];
    if (slot.child >= 0) {
      BodySlot& body = bodies[static_cast<size_t>(slot.body)];
      if (body.body->getCollisionShape() == slot.shape) {
        // The shape is going away: the body must not point at it, even for a moment.
        if (body.inWorld) world.removeRigidBody(body.body.get());
        body.inWorld = false;
        body.body->setCollisionShape(body.compound.get());
      }
      // Bullet moves the last child into the hole; mirror that.
      body.compound->removeChildShapeByIndex(slot.child);
      const int32_t moved = body.children.back();
      body.children[static_cast<size_t>(slot.child)] = moved;
      body.children.pop_back();
      if (moved != static_cast<int32_t>(index))
        colliders[static_cast<size_t>(moved)].child = slot.child;
      MarkBody(slot.body);
    } else if (slot.object) {
      world.removeCollisionObject(slot.object.get());
      if (slot.body >= 0) {
        std::vector<int32_t>& triggers = bodies[static_cast<size_t>(slot.body)].triggers;
        triggers.erase(std::find(triggers.begin(), triggers.end(), static_cast<int32_t>(index)));
      }
    }
    collider.proxy = -1;
    --liveColliders;
    ClearColliderSlot(index, keep);
    if (keep) {
      collider.parked = static_cast<int32_t>(index);
      ++parkedColliders;
    }
  }

  void ClearColliderSlot(size_t index, bool keep) {
    ++slotChanges;
    ColliderSlot& slot = colliders[index];
    std::unique_ptr<btCollisionObject> object = std::move(slot.object);
    slot = ColliderSlot{};
    if (keep) {
      slot.object = std::move(object);
    } else {
      freeColliders.push_back(static_cast<int32_t>(index));
    }
  }

  // A destroyed collider's slot, live or parked, is given up with its Bullet object.
  void ForgetCollider(Collider& collider) {
    if (collider.proxy >= 0) FreeCollider(collider, false);
    if (collider.parked < 0) return;
    ClearColliderSlot(static_cast<size_t>(collider.parked), false);
    collider.parked = -1;
    --parkedColliders;
  }

  bool NeedsRebuild(Collider& collider, ColliderSlot& slot) {
    if (collider.shapeChanged) return true;
    const Transform& t = collider.GetTransform();
    if (t.hasChanged && t.LossyScale() != slot.scaleSeen) return true;
    // Moving under another parent marks the transform changed, so the parent is checked then.
    if ((t.hasChanged && t.Parent() != slot.parentSeen) ||
        slot.epochSeen != PhysicsRegistry::bodyEpoch) {
      slot.parentSeen = t.Parent();
      slot.epochSeen = PhysicsRegistry::bodyEpoch;
      return BodySlotFor(collider) != slot.body;
    }
    return false;
  }

  void SyncCollider(Collider& collider) {
    if (!collider.IsEnabled() || !IsLive(collider)) {
      if (collider.proxy >= 0) FreeCollider(collider);
      return;
    }
    Transform& t = collider.GetTransform();
    if (collider.proxy >= 0 &&
        NeedsRebuild(collider, colliders[static_cast<size_t>(collider.proxy)]))
      FreeCollider(collider);
    if (collider.proxy < 0) {
      NewCollider(collider);
      if (t.hasChanged) toClear.push_back(&t);
      return;
    }
    ColliderSlot& slot = colliders[static_cast<size_t>(collider.proxy)];
    const bool bodyMoved = slot.body >= 0 && bodies[static_cast<size_t>(slot.body)].moved;
    if (!t.hasChanged && !bodyMoved) return;
    if (slot.child >= 0) {
      BodySlot& body = bodies[static_cast<size_t>(slot.body)];
      if (t.hasChanged && &t != &body.rb->GetTransform()) {
        body.compound->updateChildTransform(slot.child, ChildPose(collider, body));
      }
    } else {
      slot.object->setWorldTransform(OwnPose(collider));
      world.updateSingleAabb(slot.object.get());
    }
    if (t.hasChanged) toClear.push_back(&t);
  }

  // --- Parking --------------------------------------------------------------------------------

  BodySlot* SlotOf(const RigidBody& rb) {
    if (rb.proxy >= 0) return &bodies[static_cast<size_t>(rb.proxy)];
    if (rb.parked >= 0) return &bodies[static_cast<size_t>(rb.parked)];
    return nullptr;
  }

  // A component that enters the scene out of the simulation (its object inactive, the collider
  // disabled: a pool's spares, money hidden in a machine) gets its Bullet side now, kept out of
  // the world, so that going live in play allocates nothing.
  void Park(RigidBody& rb) {
    if (rb.proxy >= 0 || rb.parked >= 0) return;
    const int32_t index = TakeBodySlot(rb);
    BodySlot& slot = bodies[static_cast<size_t>(index)];
    slot.compound = std::make_unique<RoomyCompound>();
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, slot.compound.get());
    slot.body = std::make_unique<btRigidBody>(info);
    rb.parked = index;
    ++parkedBodies;
  }

  void Park(Collider& collider) {
    if (collider.proxy >= 0 || collider.parked >= 0) return;
    const int32_t index = TakeColliderSlot(collider);
    collider.parked = index;
    ++parkedColliders;
    // Its shape too: a size first seen in play would be made then.
    AcquireShape(KeyOf(collider, collider.GetTransform().LossyScale()));
    // Which body it will move with, as far as can be told while things are inactive.
    const RigidBody* rb = collider.GetObject().GetComponentInParent<RigidBody>(true);
    BodySlot* body = rb != nullptr ? SlotOf(*rb) : nullptr;
    if (collider.IsTrigger() || body == nullptr) {
      colliders[static_cast<size_t>(index)].object = OwnObject(nullptr, collider.IsTrigger());
    }
    if (body == nullptr) return;
    if (collider.IsTrigger()) {
      body->triggers.reserve(body->triggers.capacity() + 1);
    } else {
      body->children.reserve(body->children.capacity() + 1);
      body->compound->Reserve(body->compound->Room() + 1);
      ListForStock(static_cast<int32_t>(body - bodies.data()));
    }
  }

  template <class T>
  static void ForEachInTree(SceneObject& root, const T& visit) {
    std::vector<Transform*>& stack = treeWalk;
    stack.clear();
    stack.push_back(&root.GetTransform());
    while (!stack.empty()) {
      Transform* t = stack.back();
      stack.pop_back();
      for (const auto& component : t->GetObject().Components()) {
        if (component->HearsPresence()) visit(*component);
      }
      for (Transform* child : t->Children())
        stack.push_back(child);
    }
  }

  // Only colliders and rigid bodies hear of their presence.
  static bool HoldsPhysics(SceneObject& root) {
    bool found = false;
    ForEachInTree(root, [&found](Component&) { found = true; });
    return found;
  }

  // Bodies first, so that their colliders below find their slots.
  void ParkTree(SceneObject& root) {
    ForEachInTree(root, [this](Component& component) {
      if (typeid(component) == typeid(RigidBody)) Park(static_cast<RigidBody&>(component));
    });
    ForEachInTree(root, [this](Component& component) {
      if (auto* collider = dynamic_cast<Collider*>(&component)) Park(*collider);
    });
    MakeRoom();
  }

  // Room for everything parked to go live at once: Bullet's object lists, its blocks for a
  // broadphase proxy with its tree leaf and branch (a compound's child takes two nodes too),
  // twice as many pairs and manifolds as there would be objects (a level has fewer), and the
  // scratch arrays of the pairs a compound body is in.
  void MakeRoom() {
    const size_t parked = parkedColliders + parkedBodies;
    btCollisionObjectArray& objects = world.getCollisionObjectArray();
    const int all = objects.size() + static_cast<int>(parked);
    objects.reserve(all);
    world.ReserveBodies(world.getNonStaticRigidBodies().size() + static_cast<int>(parkedBodies));
    solver.ReserveBodies(all + 1);  // and the one that stands for everything fixed
    dispatcher.ReserveManifolds(2 * all);
    ReservePairs(*broadphase.getOverlappingPairCache(), dispatcher, 2 * all);
    BulletBlockStock stock;
    stock.Hold(sizeof(btDbvtProxy), parked);
    stock.Hold(sizeof(btDbvtNode), 2 * parked);
    // Each compound once; entries of slots whose compound went (or that were listed again) go.
    ++stockWalks;
    size_t kept = 0;
    for (int32_t index : stockBodies) {
      BodySlot& slot = bodies[static_cast<size_t>(index)];
      ++work.bodySlotVisits;
      if (!slot.compound || slot.stockSeen == stockWalks) continue;
      slot.stockSeen = stockWalks;
      slot.stockListed = true;
      HoldCompoundPairs(stock, *slot.compound);
      stockBodies[kept++] = index;
    }
    stockBodies.resize(kept);
  }

  // A compound that gained a child or room for one; only such compounds hold blocks.
  void ListForStock(int32_t index) {
    BodySlot& slot = bodies[static_cast<size_t>(index)];
    if (slot.stockListed) return;
    slot.stockListed = true;
    stockBodies.push_back(index);
  }

  // Bullet's algorithm for a pair with a compound in it keeps three arrays of its own: one
  // algorithm per child, a stack for walking the children's tree, and the manifolds it gathers
  // (one per child at most, the list doubling as it grows). A runner meets a handful of things
  // at once; this holds enough for kCompoundPairsAtOnce pairs per compound.
  static constexpr size_t kCompoundPairsAtOnce = 16;
  static void HoldCompoundPairs(BulletBlockStock& stock, const RoomyCompound& compound) {
    const auto children =
        static_cast<size_t>(std::max(compound.getNumChildShapes(), compound.Room()));
    if (children == 0) return;
    stock.Hold(children * sizeof(btCollisionAlgorithm*), kCompoundPairsAtOnce);
    stock.Hold(btDbvt::SIMPLE_STACKSIZE * sizeof(const btDbvtNode*), kCompoundPairsAtOnce);
    for (size_t room = 1; room < 2 * children; room *= 2)
      stock.Hold(room * sizeof(btPersistentManifold*), kCompoundPairsAtOnce);
  }

  // --- The step -------------------------------------------------------------------------------

  // In the registry's order, as a walk over it would meet them: Bullet then sees the same calls
  // in the same order, whatever brought each component here.
  template <class T>
  static void SortUnique(std::vector<T*>& list) {
    auto byRegistry = [](const T* x, const T* y) { return x->registryIndex < y->registryIndex; };
    if (!std::is_sorted(list.begin(), list.end(), byRegistry))
      std::sort(list.begin(), list.end(), byRegistry);
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }

  // Only a transform cleared by an earlier look is listed as moved, so each one listed holds a
  // collider or a body (or held one).
  template <class Visit>
  static void ForEachMovedComponent(const Visit& visit) {
    for (Transform* t : Transform::Moved()) {
      if (!t->hasChanged) continue;  // written back by the simulation since
      for (const auto& component : t->GetObject().Components()) {
        if (component->HearsPresence()) visit(*component);
      }
    }
  }

  void GatherBodies() {
    PhysicsRegistry::TakeTouched(PhysicsRegistry::touchedBodies, bodyWork);
    for (int32_t index : dynamicBodies)
      bodyWork.push_back(bodies[static_cast<size_t>(index)].rb);
    ForEachMovedComponent([this](Component& component) {
      if (typeid(component) == typeid(RigidBody))
        bodyWork.push_back(static_cast<RigidBody*>(&component));
    });
    SortUnique(bodyWork);
  }

  // After the bodies: freeing one touches its colliders, and a body joining or leaving may change
  // which body any collider moves with (a pushable put under a carrier long ago), so then all
  // of them are looked at, as on the first step of a level.
  void GatherColliders() {
    PhysicsRegistry::TakeTouched(PhysicsRegistry::touchedColliders, colliderWork);
    if (epochSeen != PhysicsRegistry::bodyEpoch) {
      // A body that joins changes only what the colliders below it move with; a scene entering
      // one root at a time would otherwise look at everything once per root.
      const bool onlyJoins =
          !walkAll && !bodyLeft && epochSeen + joined.size() == PhysicsRegistry::bodyEpoch;
      epochSeen = PhysicsRegistry::bodyEpoch;
      walkAll = bodyLeft = false;
      if (!onlyJoins) {
        joined.clear();
        // Every collider, touched ones included, and already in order.
        colliderWork.assign(PhysicsRegistry::colliders.begin(), PhysicsRegistry::colliders.end());
        work.colliderVisits += colliderWork.size();
        return;
      }
      for (RigidBody* rb : joined) {
        ForEachInTree(rb->GetObject(), [this](Component& component) {
          if (auto* collider = dynamic_cast<Collider*>(&component))
            colliderWork.push_back(collider);
        });
      }
      joined.clear();
    }
    ForEachMovedComponent([this](Component& component) {
      if (auto* collider = dynamic_cast<Collider*>(&component)) colliderWork.push_back(collider);
    });
    // A moved body carries the triggers that follow it; its solid colliders move with its
    // compound inside Bullet.
    for (RigidBody* rb : bodyWork) {
      if (rb->proxy < 0 || !bodies[static_cast<size_t>(rb->proxy)].moved) continue;
      for (int32_t index : bodies[static_cast<size_t>(rb->proxy)].triggers)
        colliderWork.push_back(colliders[static_cast<size_t>(index)].collider);
    }
    SortUnique(colliderWork);
    work.colliderVisits += colliderWork.size();
  }

  void Mirror() {
    // Nothing here adds to or removes from the registry.
    GatherBodies();
    for (RigidBody* rb : bodyWork)
      SyncBody(*rb);
    GatherColliders();
    for (Collider* collider : colliderWork)
      SyncCollider(*collider);
    if (gravityChanged) {
      for (size_t i = 0; i < bodies.size(); ++i) {
        if (bodies[i].rb != nullptr) MarkBody(static_cast<int32_t>(i));
      }
      gravityChanged = false;
    }
    finishedBodies.clear();
    for (int32_t index : dirtyBodies) {
      BodySlot& slot = bodies[static_cast<size_t>(index)];
      slot.queued = false;
      if (slot.rb != nullptr) FinishBody(slot);
    }
    finishedBodies.swap(dirtyBodies);
    for (RigidBody* rb : bodyWork) {
      if (rb->proxy >= 0) bodies[static_cast<size_t>(rb->proxy)].moved = false;
    }
    for (Transform* t : toClear)
      t->hasChanged = false;
    toClear.clear();
    Transform::ForgetMoved();
  }

  // The boxes Bullet's update of every moving object's box would change after the last look:
  // what it put in or reshaped, the colliders and bodies it moved, the dynamic bodies the last
  // step moved. Refreshed in the world's order, they change the broadphase as that update would
  // (an unchanged box changes nothing there), at the cost of what entered.
  void RefreshLookedAtBoxes() {
    boxed.clear();
    for (Collider* collider : colliderWork) {
      if (collider->proxy < 0) continue;
      const ColliderSlot& slot = colliders[static_cast<size_t>(collider->proxy)];
      boxed.push_back(slot.child >= 0 ? bodies[static_cast<size_t>(slot.body)].body.get()
                                      : slot.object.get());
    }
    for (RigidBody* rb : bodyWork) {
      if (rb->proxy >= 0) boxed.push_back(bodies[static_cast<size_t>(rb->proxy)].body.get());
    }
    for (int32_t index : finishedBodies) {
      const BodySlot& slot = bodies[static_cast<size_t>(index)];
      if (slot.rb != nullptr) boxed.push_back(slot.body.get());
    }
    boxed.erase(std::remove_if(boxed.begin(), boxed.end(),
                               [](const btCollisionObject* object) {
                                 return object->getBroadphaseHandle() == nullptr ||
                                        !object->isActive();
                               }),
                boxed.end());
    auto byPlace = [](const btCollisionObject* x, const btCollisionObject* y) {
      return x->getWorldArrayIndex() < y->getWorldArrayIndex();
    };
    std::sort(boxed.begin(), boxed.end(), byPlace);
    boxed.erase(std::unique(boxed.begin(), boxed.end()), boxed.end());
    for (btCollisionObject* object : boxed)
      world.updateSingleAabb(object);
    work.boxUpdates += boxed.size();
  }

  void RefreshAllBoxes() {
    world.updateAabbs();
    work.boxUpdates += static_cast<uint64_t>(world.getNumCollisionObjects());
  }

  void WriteBack() {
    for (int32_t index : dynamicBodies) {
      BodySlot& slot = bodies[static_cast<size_t>(index)];
      if (slot.rb == nullptr || !slot.inWorld) continue;
      const btTransform& pose = slot.body->getWorldTransform();
      Transform& t = slot.rb->GetTransform();
      t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
      // Moved by the simulation, not by code; its colliders follow through `moved`.
      t.hasChanged = false;
      slot.rb->velocity = FromBt(slot.body->getLinearVelocity());
      slot.rb->angularVelocity = FromBt(slot.body->getAngularVelocity());
    }
  }

  int32_t ColliderOf(const btCollisionObject* object, int childIndex) const {
    if (object->getUserIndex2() == kUserCollider) return object->getUserIndex();
    const BodySlot& body = bodies[static_cast<size_t>(object->getUserIndex())];
    if (body.children.empty()) return -1;
    if (object->getCollisionShape() != body.compound.get()) return body.children[0];
    const size_t child = childIndex >= 0 && static_cast<size_t>(childIndex) < body.children.size()
                             ? static_cast<size_t>(childIndex)
                             : 0;
    return body.children[child];
  }

  void AddPair(int32_t first, int32_t second) {
    if (first < 0 || second < 0) return;
    const ColliderSlot& x = colliders[static_cast<size_t>(first)];
    const ColliderSlot& y = colliders[static_cast<size_t>(second)];
    if (x.body < 0 && y.body < 0) return;
    if (x.body == y.body) return;
    ContactPair pair;
    pair.trigger = x.trigger || y.trigger;
    if (!pair.trigger) {
      const bool dynamic = (x.body >= 0 && bodies[static_cast<size_t>(x.body)].dynamic) ||
                           (y.body >= 0 && bodies[static_cast<size_t>(y.body)].dynamic);
      if (!dynamic) return;
    }
    const bool xFirst = x.sequence < y.sequence;
    const ColliderSlot& low = xFirst ? x : y;
    const ColliderSlot& high = xFirst ? y : x;
    pair.a = low.sequence;
    pair.b = high.sequence;
    pair.colliderA = low.handle;
    pair.colliderB = high.handle;
    pair.slotA = xFirst ? first : second;
    pair.slotB = xFirst ? second : first;
    current.push_back(pair);
  }

  void CollectFrom(const btPersistentManifold& manifold) {
    const btCollisionObject* o0 = manifold.getBody0();
    const btCollisionObject* o1 = manifold.getBody1();
    // A single collider on each side needs only one touching point.
    const bool single = (o0->getUserIndex2() == kUserCollider ||
                         bodies[static_cast<size_t>(o0->getUserIndex())].children.size() == 1) &&
                        (o1->getUserIndex2() == kUserCollider ||
                         bodies[static_cast<size_t>(o1->getUserIndex())].children.size() == 1);
    for (int p = 0; p < manifold.getNumContacts(); ++p) {
      const btManifoldPoint& point = manifold.getContactPoint(p);
      if (point.getDistance() >= PhysicsWorld::kContactSlop) continue;
      AddPair(ColliderOf(o0, point.m_index0), ColliderOf(o1, point.m_index1));
      if (single) break;
    }
  }

  // Bullet's narrow phase calls this for every overlapping pair in the step. The pair's
  // manifolds and objects are read here, just after Bullet wrote them, rather than in a walk
  // over every manifold after the step, by when a large scene has pushed them out of the
  // cache. Every manifold belongs to one pair's algorithm, so the same contacts are found.
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                           const btDispatcherInfo& info) {
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    if (pair.m_algorithm == nullptr) return;
    PhysicsWorldImpl& self = static_cast<RoomyDispatcher&>(dispatcher).world;
    self.pairManifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(self.pairManifolds);
    for (int m = 0; m < self.pairManifolds.size(); ++m)
      self.CollectFrom(*self.pairManifolds[m]);
  }

  void SortPairs() {
    // Bullet keeps its pairs in the order they were made, which is often already sorted.
    if (!std::is_sorted(current.begin(), current.end())) std::sort(current.begin(), current.end());
    current.erase(
        std::unique(current.begin(), current.end(),
                    [](const ContactPair& x, const ContactPair& y) { return x.SameKey(y); }),
        current.end());
  }

  void Step(float step) {
    Mirror();
    current.clear();
    foundAt = Stamp();
    world.stepSimulation(step, 0);  // fills `current` (NearCallback)
    WriteBack();
    SortPairs();
    DispatchEvents();
  }

  // --- Events ---------------------------------------------------------------------------------

  enum class Phase { Enter, Stay, Exit };

  static constexpr uint32_t kContactHooks = kHookTriggerEnter | kHookTriggerStay |
                                            kHookTriggerExit | kHookCollisionBegin |
                                            kHookCollisionEnd;
  static_assert(kContactHooks <= std::numeric_limits<uint16_t>::max(),
                "a contact cache keeps the contact hooks in 16 bits");

  static uint32_t HookBit(bool trigger, Phase phase) {
    if (trigger) {
      return phase == Phase::Enter  ? kHookTriggerEnter
             : phase == Phase::Stay ? kHookTriggerStay
                                    : kHookTriggerExit;
    }
    return phase == Phase::Enter ? kHookCollisionBegin : kHookCollisionEnd;
  }

  static void Call(Behaviour& behaviour, Collider& other, uint32_t bit) {
    switch (bit) {
      case kHookTriggerEnter:
        behaviour.OnTriggerEnter(other);
        break;
      case kHookTriggerStay:
        behaviour.OnTriggerStay(other);
        break;
      case kHookTriggerExit:
        behaviour.OnTriggerExit(other);
        break;
      case kHookCollisionBegin:
        behaviour.OnCollisionBegin(other);
        break;
      default:
        behaviour.OnCollisionEnd(other);
        break;
    }
  }

  static bool StillTakesPart(const Collider* collider) {
    return collider != nullptr && collider->proxy >= 0 && collider->IsEnabled() &&
           !collider->IsDestroyPending() && collider->GetObject().ActiveInHierarchy() &&
           !collider->GetObject().IsDestroyPending();
  }

  // Moves on whenever what a ContactCache holds may have changed: an object made, destroyed or
  // marked for destruction (components come and go with them), a collider touched (enabled,
  // disabled, its object activated or deactivated), or a collider put into or taken out of a
  // slot (a contact hook may cast a ray, which mirrors first).
  uint64_t Stamp() const {
    return ObjectTable::Changes() + PhysicsRegistry::colliderTouches + slotChanges;
  }

  // The slot that holds the collider behind `handle`, or -1 when it is in none; `hint` is where
  // it was when its pair was found, which it nearly always still is, and surely is while the
  // stamp is the one the pair was found under (`found`).
  int32_t SlotOf(Handle handle, int32_t hint, bool found = false) const {
    if (found) return hint;
    if (hint >= 0 && static_cast<size_t>(hint) < colliders.size() &&
        colliders[static_cast<size_t>(hint)].handle == handle)
      return hint;
    const auto* collider = static_cast<const Collider*>(ObjectTable::Resolve(handle));
    return collider != nullptr ? collider->proxy : -1;
  }

  static void Gather(const SceneObject& object, ContactCache& cache) {
    if (!(object.BehaviourHooks() & kContactHooks)) return;
    const auto& components = object.Components();
    for (size_t i = 0; i < components.size(); ++i) {
      if (!components[i]->IsBehaviour()) continue;
      auto* behaviour = static_cast<Behaviour*>(components[i].get());
      const uint32_t hooks = behaviour->Hooks() & kContactHooks;
      if (hooks == 0) continue;
      if (cache.count == ContactCache::kListeners || i > std::numeric_limits<uint8_t>::max()) {
        cache.overflow = true;
        return;
      }
      cache.listeners[cache.count] = behaviour;
      cache.listenerHooks[cache.count] = static_cast<uint16_t>(hooks);
      cache.places[cache.count] = static_cast<uint8_t>(i);
      ++cache.count;
      cache.hooks = static_cast<uint16_t>(cache.hooks | hooks);
    }
  }

  // The slot's cache, learned again if the stamp moved since.
  const ContactCache& Learned(int32_t slotIndex, uint64_t stamp) {
    ColliderSlot& slot = colliders[static_cast<size_t>(slotIndex)];
    ContactCache& cache = slot.contact;
    if (cache.stamp == stamp) return cache;
    cache = ContactCache{};
    cache.stamp = stamp;
    cache.live = StillTakesPart(slot.collider);
    cache.collider = slot.collider;
    const SceneObject& object = slot.collider->GetObject();
    cache.object = object.GetHandle();
    Gather(object, cache);
    cache.own = cache.count;
    slot.aboveHandle = Handle{};
    if (slot.above != nullptr) {
      cache.above = true;
      slot.aboveHandle = slot.above->GetHandle();
      Gather(*slot.above, cache);
    }
    return cache;
  }

  // Calls `bit` on the object's listening behaviours from component `from` on, re-reading the
  // object and the other collider after each call, as any hook may change the scene. Returns
  // whether any hook ran.
  static bool CallHooksFrom(Handle objectHandle, Handle otherHandle, uint32_t bit, size_t from) {
    auto* object = static_cast<SceneObject*>(ObjectTable::Resolve(objectHandle));
    auto* other = static_cast<Collider*>(ObjectTable::Resolve(otherHandle));
    if (object == nullptr || other == nullptr || !(object->BehaviourHooks() & bit)) return false;
    bool called = false;
    // By index: a hook may add components to this object.
    for (size_t i = from; i < object->Components().size(); ++i) {
      Component* component = object->Components()[i].get();
      if (!component->IsBehaviour()) continue;
      auto* behaviour = static_cast<Behaviour*>(component);
      if (!(behaviour->Hooks() & bit) || !behaviour->IsActiveAndEnabled()) continue;
      Call(*behaviour, *other, bit);
      called = true;
      object = static_cast<SceneObject*>(ObjectTable::Resolve(objectHandle));
      other = static_cast<Collider*>(ObjectTable::Resolve(otherHandle));
      if (object == nullptr || other == nullptr) return true;
    }
    return called;
  }

  // The rest of one side, the careful way: its own object's hooks from component `from` on,
  // then those of its body's object above it, unless the collider or either object went.
  // `called`: a hook of this side has run already.
  static void FinishSide(Handle selfHandle, Handle otherHandle, uint32_t bit, Handle object,
                         size_t from, Handle above, bool called) {
    called = CallHooksFrom(object, otherHandle, bit, from) || called;
    if (above.IsNull()) return;
    if (called) {
      const auto* self = static_cast<Collider*>(ObjectTable::Resolve(selfHandle));
      if (self == nullptr || ObjectTable::Resolve(above) == nullptr ||
          ObjectTable::Resolve(otherHandle) == nullptr || self->GetObject().GetHandle() == above)
        return;
    }
    CallHooksFrom(above, otherHandle, bit, 0);
  }

  // One side from its start, the careful way: for a collider out of its slot, or with more
  // listeners than a cache keeps.
  void DeliverSideCarefully(Handle selfHandle, Handle otherHandle, uint32_t bit) const {
    const auto* self = static_cast<Collider*>(ObjectTable::Resolve(selfHandle));
    if (self == nullptr || ObjectTable::Resolve(otherHandle) == nullptr) return;
    const SceneObject* above =
        self->proxy >= 0 ? colliders[static_cast<size_t>(self->proxy)].above : nullptr;
    FinishSide(selfHandle, otherHandle, bit, self->GetObject().GetHandle(), 0,
               above != nullptr ? above->GetHandle() : Handle{}, false);
  }

  // Sends one side's events: the collider's object, then its body's object if that is above it.
  // From the cache while no hook changes anything it holds; from the first hook that does, the
  // rest of the side goes the careful way from where it stopped.
  // `fresh`: the pair was found in this step, so its slots are still its colliders' while the
  // stamp has not moved since.
  void DeliverSide(Handle selfHandle, int32_t selfHint, Handle otherHandle, int32_t otherHint,
                   uint32_t bit, bool fresh) {
    const uint64_t stamp = Stamp();
    const bool found = fresh && stamp == foundAt;
    const int32_t selfSlot = SlotOf(selfHandle, selfHint, found);
    const int32_t otherSlot = SlotOf(otherHandle, otherHint, found);
    if (selfSlot < 0 || otherSlot < 0) {
      DeliverSideCarefully(selfHandle, otherHandle, bit);
      return;
    }
    const ContactCache& cache = Learned(selfSlot, stamp);
    if (cache.overflow) {
      DeliverSideCarefully(selfHandle, otherHandle, bit);
      return;
    }
    if (!(cache.hooks & bit)) return;
    Collider& other = *Learned(otherSlot, stamp).collider;
    for (uint8_t k = 0; k < cache.count; ++k) {
      Behaviour& behaviour = *cache.listeners[k];
      if (!(cache.listenerHooks[k] & bit) || !behaviour.IsActiveAndEnabled()) continue;
      const Handle object = cache.object;
      const Handle above =
          cache.above ? colliders[static_cast<size_t>(selfSlot)].aboveHandle : Handle{};
      const bool own = k < cache.own;
      const size_t next = cache.places[k] + size_t{1};
      Call(behaviour, other, bit);
      if (Stamp() == stamp) continue;
      // The slots and `other` may be gone: only the handles copied above are read from here on.
      if (own) {
        FinishSide(selfHandle, otherHandle, bit, object, next, above, true);
      } else {
        CallHooksFrom(above, otherHandle, bit, next);
      }
      return;
    }
  }

  // Whether both colliders of the pair still take part, as the caches know it.
  bool BothStillIn(const ContactPair& pair, bool fresh) {
    const uint64_t stamp = Stamp();
    const bool found = fresh && stamp == foundAt;
    const int32_t a = SlotOf(pair.colliderA, pair.slotA, found);
    if (a < 0 || !Learned(a, stamp).live) return false;
    const int32_t b = SlotOf(pair.colliderB, pair.slotB, found);
    return b >= 0 && Learned(b, stamp).live;
  }

  void Deliver(const ContactPair& pair, Phase phase) {
    if (!pair.trigger && phase == Phase::Stay) return;
    // Decided once per pair: both sides hear of a contact that was live when it was found, even
    // when the first side's handler disables its collider or destroys its object (a coin that
    // vanishes on touch must still count for the runner that touched it). An old pair whose
    // collider left the world (disabled, deactivated, destroyed) ends silently.
    const bool fresh = phase != Phase::Exit;
    if (!BothStillIn(pair, fresh)) return;
    const uint32_t bit = HookBit(pair.trigger, phase);
    DeliverSide(pair.colliderA, pair.slotA, pair.colliderB, pair.slotB, bit, fresh);
    DeliverSide(pair.colliderB, pair.slotB, pair.colliderA, pair.slotA, bit, fresh);
  }

  // In a large scene each pair would wait on memory in turn; instead the slots of the pair
  // kAhead places on are asked for now, and the behaviours named by the pair half as far on,
  // whose slots were asked for earlier. A cache out of date only asks for the wrong lines.
  // Inlined by force: GCC takes a function that only prefetches for one without effects and
  // drops the calls to it before it would inline it, and with them every prefetch.
  static constexpr size_t kAhead = 16;

  [[gnu::always_inline]] void PrefetchSlot(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= colliders.size()) return;
    __builtin_prefetch(&colliders[static_cast<size_t>(index)].contact);
  }

  [[gnu::always_inline]] void PrefetchListeners(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= colliders.size()) return;
    const ColliderSlot& slot = colliders[static_cast<size_t>(index)];
    const ContactCache& cache = slot.contact;
    if (cache.above) __builtin_prefetch(&slot);  // its body object's handle
    for (size_t k = 0; k < cache.count && k < ContactCache::kListeners; ++k) {
      const auto* behaviour = reinterpret_cast<const char*>(cache.listeners[k]);
      __builtin_prefetch(behaviour);                          // its vtable pointer
      __builtin_prefetch(behaviour + sizeof(Behaviour) - 1);  // and its flags
    }
  }

  // Trigger pairs only: a solid pair that stays touching (a pile at rest) sends nothing.
  [[gnu::always_inline]] void PrefetchAhead(size_t j) const {
    if (j + kAhead < current.size() && current[j + kAhead].trigger) {
      PrefetchSlot(current[j + kAhead].slotA);
      PrefetchSlot(current[j + kAhead].slotB);
    }
    if (j + kAhead / 2 < current.size() && current[j + kAhead / 2].trigger) {
      PrefetchListeners(current[j + kAhead / 2].slotA);
      PrefetchListeners(current[j + kAhead / 2].slotB);
    }
  }

  void DispatchEvents() {
    size_t i = 0, j = 0;
    while (i < previous.size() || j < current.size()) {
      PrefetchAhead(j);
      if (j == current.size() || (i < previous.size() && previous[i] < current[j])) {
        Deliver(previous[i++], Phase::Exit);
      } else if (i == previous.size() || current[j] < previous[i]) {
        Deliver(current[j++], Phase::Enter);
      } else {
        Deliver(current[j++], Phase::Stay);
        ++i;
      }
    }
    previous.swap(current);
  }
};

void ReleaseColliderSlot(PhysicsWorldImpl& world, Collider& collider) {
  world.ForgetCollider(collider);
}

void ReleaseBodySlot(PhysicsWorldImpl& world, RigidBody& body) {
  world.ForgetBody(body);
}

PhysicsWorld::PhysicsWorld() : impl(std::make_unique<PhysicsWorldImpl>()) {
  if (PhysicsRegistry::world != nullptr) {
    Log::Error("a second physics world was made; the first one stops receiving components");
    for (Collider* c : PhysicsRegistry::colliders)
      PhysicsRegistry::world->ForgetCollider(*c);
    for (RigidBody* b : PhysicsRegistry::bodies)
      PhysicsRegistry::world->ForgetBody(*b);
  }
  PhysicsRegistry::world = impl.get();
  current = this;
  // Everything already built is new to this world.
  for (Collider* c : PhysicsRegistry::colliders)
    PhysicsRegistry::Touch(*c);
  for (RigidBody* b : PhysicsRegistry::bodies)
    PhysicsRegistry::Touch(*b);
}

PhysicsWorld::~PhysicsWorld() {
  if (PhysicsRegistry::world != impl.get()) return;
  for (Collider* c : PhysicsRegistry::colliders)
    impl->ForgetCollider(*c);
  for (RigidBody* b : PhysicsRegistry::bodies)
    impl->ForgetBody(*b);
  PhysicsRegistry::world = nullptr;
  if (current == this) current = nullptr;
}

Vec3 PhysicsWorld::Gravity() const {
  return impl->gravity;
}

void PhysicsWorld::SetGravity(Vec3 gravity) {
  impl->gravity = gravity;
  impl->gravityChanged = true;
}

void PhysicsWorld::SimulatePhysics(float step) {
  // A scene without physics (a menu, a test) pays nothing for Bullet's step.
  if (PhysicsRegistry::bodies.empty() && PhysicsRegistry::colliders.empty() &&
      impl->previous.empty()) {
    return;
  }
  impl->stepping = true;
  impl->Step(step);
  impl->stepping = false;
}

// A level's colliders enter Bullet with the level, during its load, instead of in the first
// step that simulates them; what is inactive is made and parked. A tree without colliders (an
// empty object that code fills in next, a label) changes nothing here, and one attached by a
// contact handler waits for the next step.
void PhysicsWorld::ObjectsEntered(SceneObject& root) {
  if (impl->stepping || !PhysicsWorldImpl::HoldsPhysics(root)) return;
  if (!PhysicsRegistry::touchedColliders.empty() || !PhysicsRegistry::touchedBodies.empty()) {
    impl->Mirror();
    impl->RefreshLookedAtBoxes();
  }
  impl->ParkTree(root);
}

namespace {

// Bullet's closest-hit callback, keeping which child of a compound was hit.
struct ClosestChildRay final : btCollisionWorld::ClosestRayResultCallback {
  ClosestChildRay(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {
    // Every group, triggers included: a tap sees whatever a collider covers.
    m_collisionFilterGroup = kMaskAll;
    m_collisionFilterMask = kMaskAll;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorld) override {
    childIndex = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(result, normalInWorld);
  }
  int childIndex = -1;
};

}  // namespace

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit) {
  hit = RaycastHit{};
  const float length = glm::length(direction);
  if (!(length > 0.0f) || !(maxDistance > 0.0f) || !std::isfinite(length)) return false;
  // What code moved or added since the last step is put in place first.
  impl->Mirror();
  impl->RefreshAllBoxes();
  const Vec3 end = origin + direction / length * std::min(maxDistance, 1.0e6f);
  ClosestChildRay ray(ToBt(origin), ToBt(end));
  impl->world.rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
  if (!ray.hasHit() || ray.m_collisionObject == nullptr) return false;
  const int32_t slot = impl->ColliderOf(ray.m_collisionObject, ray.childIndex);
  if (slot < 0) return false;
  Collider* collider = impl->colliders[static_cast<size_t>(slot)].collider;
  if (collider == nullptr || !collider->IsEnabled()) return false;
  hit.collider = collider;
  hit.point = FromBt(ray.m_hitPointWorld);
  hit.normal = FromBt(ray.m_hitNormalWorld);
  hit.distance = glm::distance(origin, hit.point);
  return true;
}

size_t PhysicsWorld::ColliderCount() const {
  return impl->liveColliders;
}

size_t PhysicsWorld::PairCount() const {
  return impl->previous.size();
}

const PhysicsWorld::Work& PhysicsWorld::WorkDone() const {
  return impl->work;
}

}  // namespace sr
