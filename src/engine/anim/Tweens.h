#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "engine/anim/Ease.h"
#include "engine/core/FrameSystem.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"

namespace sr {

class SceneObject;
class Tweens;

/// Names one tween of a Tweens system: slot index + generation, so an id stays dead once its
/// tween has ended, even when the slot is reused. 0 is no tween.
using TweenId = uint64_t;

/// What starting a tween returns: configures that tween in place, e.g.
///   Tween::Move(transform, target, 1.0f).SetEase(Ease::QuadraticInOut).OnComplete(next);
/// Every call is ignored once the tween has ended (or when it never started).
class TweenHandle {
 public:
  TweenHandle() = default;
  TweenHandle(Tweens* owner, TweenId tweenId) : system(owner), id(tweenId) {}

  /// Sets the curve. Default: Ease::Linear.
  TweenHandle& SetEase(Ease ease);
  /// Waits this many seconds of game time before the tween begins (ignored once it has begun).
  /// Default: 0.
  TweenHandle& SetDelay(float seconds);
  /// Runs `callback` once, in the frame the tween reaches its target (never if it is cancelled or
  /// its target is destroyed). Replaces an earlier callback.
  TweenHandle& OnComplete(std::function<void()> callback);
  /// Ends the tween where it is, without its callback.
  void Cancel();

  /// The tween's id; 0 for a tween that never started.
  TweenId Id() const { return id; }
  /// True while the tween is waiting or running.
  bool IsActive() const;

 private:
  Tweens* system = nullptr;
  TweenId id = 0;
};

/// The tweens of one app run: a frame system that advances every running tween by the frame's
/// game time in the frame's tween stage (FrameStage::Tweens). A tween takes its start value when
/// it begins (after its delay), lands exactly on its target in the frame its duration is reached,
/// then calls back. A tween whose target is destroyed ends silently. Slots are reused, so a
/// steady stream of tweens allocates nothing per frame beyond the callbacks given at start.
class Tweens final : public FrameSystem {
 public:
  Tweens();
  ~Tweens() override;
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  /// The system of the running app run (set by the run); nullptr when there is none.
  static Tweens* Current() { return current; }
  static void SetCurrent(Tweens* system) { current = system; }

  /// Moves the object's world position to `position` over `seconds` of game time.
  TweenHandle Move(Transform& target, Vec3 position, float seconds);
  /// Moves the object's local position (relative to its parent).
  TweenHandle MoveLocal(Transform& target, Vec3 localPosition, float seconds);
  /// Scales the object's local scale to `localScale`.
  TweenHandle Scale(Transform& target, Vec3 localScale, float seconds);
  /// Turns the object by `degrees` about `axis` through its own pivot; the axis is the world's
  /// (default) or the object's own.
  TweenHandle RotateAround(Transform& target, Vec3 axis, float degrees, float seconds,
                           Space space = Space::World);
  /// Drives any 2D value (a rect's anchored position, say) from `get()` at the start to `value`
  /// through `set`. The tween ends silently when `owner` is destroyed, so the functions may
  /// capture it.
  TweenHandle MoveVec2(Component& owner, std::function<Vec2()> get, std::function<void(Vec2)> set,
                       Vec2 value, float seconds);

  /// See TweenHandle; unknown or ended ids are ignored.
  void SetEase(TweenId id, Ease ease);
  void SetDelay(TweenId id, float seconds);
  void SetOnComplete(TweenId id, std::function<void()> callback);
  /// True while the tween is waiting or running.
  bool IsActive(TweenId id) const;
  /// Ends one tween where it is, without its callback.
  void Cancel(TweenId id);
  /// Ends every tween whose target (transform or owner) belongs to `object`, without callbacks.
  void CancelAll(const SceneObject& object);
  /// Ends every tween.
  void CancelAll();
  /// Tweens waiting or running.
  size_t ActiveCount() const { return activeCount; }

  /// FrameStage::Tweens: advances every tween by `deltaTime` seconds of game time. Tweens started
  /// from a callback during this call wait for the next frame.
  void AdvanceTweens(float deltaTime) override;

 private:
  enum class Kind : uint8_t { MoveWorld, MoveLocal, Scale, Rotate, Value2 };
  struct Slot {
    Ref<Component> target;  // the transform, or the owner of a Value2 tween
    Handle object;          // handle of the target's scene object, for CancelAll
    Kind kind = Kind::MoveWorld;
    Ease ease = Ease::Linear;
    Space space = Space::World;
    bool active = false;
    bool begun = false;
    uint32_t generation = 1;
    uint64_t startPass = 0;     // the pass that started it, when started from a callback
    double duration = 0.0;      // s of game time
    double delay = 0.0;         // s of game time before the start value is taken
    double elapsed = 0.0;       // s of game time since the tween was started, delay included
    Vec3 from{0.0f}, to{0.0f};  // positions or scales; x, y carry Value2 values
    Vec3 axis{0.0f, 1.0f, 0.0f};
    float degrees = 0.0f;
    Quat startRotation = glm::identity<Quat>();
    std::function<void()> onComplete;
    std::function<Vec2()> get;
    std::function<void(Vec2)> set;
  };

  TweenHandle Start(Kind kind, Component& target, float seconds);
  Slot* Find(TweenId id);
  const Slot* Find(TweenId id) const;
  void Advance(size_t index, double deltaTime);
  void Begin(Slot& slot, Component& target);
  void Apply(Slot& slot, Component& target, float eased, bool done);
  void Release(size_t index);
  void Recycle(size_t index);

  static inline Tweens* current = nullptr;

  std::deque<Slot> slots;  // a deque: slots keep their address while callbacks start tweens
  std::vector<uint32_t> freeSlots;
  std::vector<uint32_t> releasedThisPass;  // not reused until the pass is over
  size_t activeCount = 0;
  uint64_t pass = 0;  // AdvanceTweens calls so far
  bool advancing = false;
};

/// The game's way to tween: the same calls as Tweens, on the system of the running app run.
/// Without one they log an error and return a handle that does nothing.
class Tween {
 public:
  static TweenHandle Move(Transform& target, Vec3 position, float seconds);
  static TweenHandle MoveLocal(Transform& target, Vec3 localPosition, float seconds);
  static TweenHandle Scale(Transform& target, Vec3 localScale, float seconds);
  static TweenHandle RotateAround(Transform& target, Vec3 axis, float degrees, float seconds,
                                  Space space = Space::World);
  static TweenHandle MoveVec2(Component& owner, std::function<Vec2()> get,
                              std::function<void(Vec2)> set, Vec2 value, float seconds);
  /// Ends one tween without its callback.
  static void Cancel(TweenId id);
  /// Ends every tween on `object` without callbacks.
  static void CancelAll(const SceneObject& object);
  /// True while the tween is waiting or running.
  static bool IsActive(TweenId id);
};

}  // namespace sr
