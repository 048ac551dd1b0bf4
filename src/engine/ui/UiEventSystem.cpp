#include "engine/ui/UiEventSystem.h"

#include <algorithm>
#include <array>

#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace sr {
namespace {

// A live behaviour on `object` that takes events of kind Handler.
template <class Handler>
bool HasHandler(const SceneObject& object) {
  for (const auto& component : object.Components()) {
    if (!component->IsBehaviour()) continue;
    const auto& behaviour = static_cast<const Behaviour&>(*component);
    if (behaviour.IsActiveAndEnabled() && SceneObject::As<Handler>(*component) != nullptr) {
      return true;
    }
  }
  return false;
}

// The nearest object at or above `start` that takes events of kind Handler.
template <class Handler>
SceneObject* FindReceiver(SceneObject* start) {
  for (Transform* t = start != nullptr ? &start->GetTransform() : nullptr; t != nullptr;
       t = t->Parent()) {
    if (HasHandler<Handler>(t->GetObject())) return &t->GetObject();
  }
  return nullptr;
}

// Sends an event to every live Handler on the target. The handlers are gathered first and
// re-checked one by one, so a handler may destroy or deactivate anything, its own object too.
template <class Handler, class Call>
void Send(const Ref<SceneObject>& target, const Call& call) {
  SceneObject* object = target.Get();
  if (object == nullptr || object->IsDestroyPending() || !object->ActiveInHierarchy()) return;
  // Held in place for the usual few handlers, so a drag sends its events without allocating.
  constexpr size_t kInPlace = 8;
  std::array<Ref<Behaviour>, kInPlace> inPlace;
  std::vector<Ref<Behaviour>> more;
  size_t count = 0;
  for (const auto& component : object->Components()) {
    if (!component->IsBehaviour()) continue;
    auto& behaviour = static_cast<Behaviour&>(*component);
    if (SceneObject::As<Handler>(behaviour) == nullptr) continue;
    if (count < kInPlace) {
      inPlace[count++] = Ref<Behaviour>(behaviour);
    } else {
      more.emplace_back(behaviour);
    }
  }
  auto deliver = [&](const Ref<Behaviour>& receiver) {
    Behaviour* behaviour = receiver.Get();
    if (behaviour == nullptr || !behaviour->IsActiveAndEnabled()) return;
    call(*SceneObject::As<Handler>(*behaviour));
  };
  for (size_t i = 0; i < count; ++i)
    deliver(inPlace[i]);
  for (const Ref<Behaviour>& receiver : more)
    deliver(receiver);
}

// Pre-order over the active objects of one canvas layer below `object`: the last hit is the one
// drawn on top. A nested layer's tree is tried with that layer; a mask cuts off what it covers.
void RaycastBelow(const SceneObject& object, Vec2 screen, const Camera* camera,
                  const SceneObject*& topmost, bool layerRoot = true) {
  if (!object.ActiveInHierarchy()) return;
  if (!layerRoot) {
    const Canvas* nested = object.GetComponent<Canvas>();
    if (nested != nullptr && nested->IsActiveAndEnabled() && nested->overrideSorting) return;
  }
  for (const auto& component : object.Components()) {
    const Graphic* graphic = SceneObject::As<Graphic>(*component);
    if (graphic == nullptr || !graphic->raycastTarget || !graphic->IsActiveAndEnabled()) continue;
    const RectTransform* rect = object.GetComponent<RectTransform>();
    if (rect != nullptr &&
        RectTransformUtility::RectangleContainsScreenPoint(*rect, screen, camera)) {
      topmost = &object;
      break;
    }
  }
  const RectMask2D* mask = object.GetComponent<RectMask2D>();
  if (mask != nullptr && mask->IsActiveAndEnabled() && !mask->ScreenBounds(camera).Contains(screen))
    return;
  for (const Transform* child : object.GetTransform().Children()) {
    RaycastBelow(child->GetObject(), screen, camera, topmost, false);
  }
}

int Depth(const Transform* t) {
  int depth = 0;
  for (; t->Parent() != nullptr; t = t->Parent())
    ++depth;
  return depth;
}

// Whether `a` comes before `b` as the hierarchy lists them (an ancestor before its
// descendants), compared where their paths from the roots part.
bool HierarchyBefore(const Canvas* a, const Canvas* b) {
  const Transform* x = &a->GetObject().GetTransform();
  const Transform* y = &b->GetObject().GetTransform();
  int dx = Depth(x), dy = Depth(y);
  const bool yDeeper = dy > dx;
  for (; dx > dy; --dx)
    x = x->Parent();
  for (; dy > dx; --dy)
    y = y->Parent();
  if (x == y) return yDeeper;  // one is an ancestor of the other
  while (x->Parent() != y->Parent()) {
    x = x->Parent();
    y = y->Parent();
  }
  return x->SiblingIndex() < y->SiblingIndex();
}

// Stable, and unlike std::stable_sort it takes no buffer from the heap; a scene has a handful
// of canvases.
template <class Before>
void InsertionSort(std::vector<Canvas*>& list, const Before& before) {
  for (size_t i = 1; i < list.size(); ++i) {
    for (size_t j = i; j > 0 && before(list[j], list[j - 1]); --j)
      std::swap(list[j], list[j - 1]);
  }
}

}  // namespace

UiEventSystem::UiEventSystem(Scene& owner) : scene(owner) {
  canvases.reserve(32);  // a panel's canvas first shown in play then finds room
}

UiEventSystem::~UiEventSystem() {
  if (current == this) current = nullptr;
}

void UiEventSystem::DeliverUiEvents() {
  UpdateLayouts();
  // Input holds only this frame's summary: a touch that went up and a new one that went down in
  // the same frame read as one tap; the new touch then starts with its next down.
  const Vec2 position = Input::TouchPosition();
  const Vec2 wheel = Input::WheelDelta();
  if (wheel != Vec2(0.0f)) Scroll(position, wheel);
  if (Input::GetTouchDown()) {
    PointerDown(position);
  } else if (Input::GetTouch()) {
    PointerMove(position);
  }
  if (Input::GetTouchUp()) PointerUp(position);
}

void UiEventSystem::UpdateLayouts() {
  CollectRootCanvases(canvases);
  for (Canvas* canvas : canvases)
    canvas->UpdateLayout();
}

// Canvases below a root canvas belong to it; a disabled root hides its whole tree.
void UiEventSystem::CollectRootCanvases(std::vector<Canvas*>& out) const {
  out.clear();
  for (Canvas* canvas : Canvas::Enabled()) {
    if (&canvas->GetObject().GetScene() == &scene && canvas->IsRootCanvas()) out.push_back(canvas);
  }
}

UiHit UiEventSystem::Raycast(Vec2 screen) const {
  canvases.clear();
  for (Canvas* canvas : Canvas::Enabled()) {
    if (&canvas->GetObject().GetScene() == &scene && IsCanvasLayer(*canvas))
      canvases.push_back(canvas);
  }
  // Hierarchy order breaks ties: the later canvas is drawn last, so it is tried first.
  InsertionSort(canvases, HierarchyBefore);
  SortLayersBackToFront(canvases);
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    Canvas* canvas = *it;
    Camera* camera = LayerCamera(*canvas);
    ScreenClip clip;
    if (RectMask2D::ClipAbove(canvas->GetObject(), nullptr, camera, clip) && !clip.Contains(screen))
      continue;
    const SceneObject* topmost = nullptr;
    RaycastBelow(canvas->GetObject(), screen, camera, topmost);
    if (topmost != nullptr)
      return UiHit{const_cast<SceneObject*>(topmost), &canvas->RootCanvas(), camera};
  }
  return UiHit{};
}

SceneObject* UiEventSystem::RaycastWorld(Vec2 screen) const {
  PhysicsWorld* world = PhysicsWorld::Current();
  const Camera* camera = Camera::Main();
  if (world == nullptr || camera == nullptr || &camera->GetObject().GetScene() != &scene)
    return nullptr;
  const Ray ray = camera->ScreenPointToRay(screen);
  RaycastHit hit;
  if (!world->Raycast(ray.origin, ray.direction, camera->farClipPlane, hit)) return nullptr;
  SceneObject& object = hit.collider->GetObject();
  return &object.GetScene() == &scene ? &object : nullptr;
}

SceneObject* UiEventSystem::PointerTarget(Vec2 screen, UiHit& hit) const {
  hit = Raycast(screen);
  return hit.object != nullptr ? hit.object : RaycastWorld(screen);
}

void UiEventSystem::Scroll(Vec2 screen, Vec2 notches) {
  const Ref<SceneObject> receiver = FindReceiver<IScrollHandler>(Raycast(screen).object);
  if (receiver == nullptr) return;
  PointerEvent event = MakeEvent(screen);
  event.delta = Vec2(0.0f);
  event.scrollDelta = notches;
  Send<IScrollHandler>(receiver, [&](IScrollHandler& h) { h.OnScroll(event); });
}

PointerEvent UiEventSystem::MakeEvent(Vec2 screen) const {
  PointerEvent event;
  event.position = screen;
  event.pressPosition = pressPosition;
  event.delta = screen - lastPosition;
  event.pressEventCamera = pressCamera.Get();
  event.pressRaycast = pressRaycast.Get();
  return event;
}

void UiEventSystem::PointerDown(Vec2 screen) {
  if (pressed) PointerUp(lastPosition);
  UiHit hit;
  SceneObject* target = PointerTarget(screen, hit);
  pressed = true;
  dragging = false;
  pointerOverUi = hit.object != nullptr;
  pressPosition = lastPosition = screen;
  pressRaycast = target;
  pressCamera = hit.camera;
  SceneObject* downReceiver = FindReceiver<IPointerDownHandler>(target);
  clickTarget = FindReceiver<IPointerClickHandler>(target);
  pressTarget = downReceiver != nullptr ? Ref<SceneObject>(downReceiver) : clickTarget;
  dragTarget = FindReceiver<IDragHandler>(target);
  if (downReceiver == nullptr) return;
  const PointerEvent event = MakeEvent(screen);
  Send<IPointerDownHandler>(pressTarget, [&](IPointerDownHandler& h) { h.OnPointerDown(event); });
}

void UiEventSystem::PointerMove(Vec2 screen) {
  if (!pressed || screen == lastPosition) return;
  const PointerEvent event = MakeEvent(screen);
  lastPosition = screen;
  if (!dragging && glm::distance(screen, pressPosition) >= kDragThreshold) {
    dragging = true;
    if (dragTarget != nullptr && dragTarget != pressTarget) {
      const Ref<SceneObject> released = pressTarget;
      pressTarget = dragTarget;
      clickTarget = nullptr;
      Send<IPointerUpHandler>(released, [&](IPointerUpHandler& h) { h.OnPointerUp(event); });
    }
  }
  Send<IDragHandler>(dragTarget, [&](IDragHandler& h) { h.OnDrag(event); });
}

void UiEventSystem::PointerUp(Vec2 screen) {
  if (!pressed) return;
  const PointerEvent event = MakeEvent(screen);
  pressed = false;
  lastPosition = screen;
  // Taken out of the system first: a handler may start the next press.
  const Ref<SceneObject> upTarget = pressTarget;
  const Ref<SceneObject> pressedClick = clickTarget;
  pressTarget = dragTarget = clickTarget = nullptr;
  Send<IPointerUpHandler>(upTarget, [&](IPointerUpHandler& h) { h.OnPointerUp(event); });
  if (pressedClick == nullptr) return;
  UiHit hit;
  if (FindReceiver<IPointerClickHandler>(PointerTarget(screen, hit)) != pressedClick.Get()) return;
  Send<IPointerClickHandler>(pressedClick,
                             [&](IPointerClickHandler& h) { h.OnPointerClick(event); });
}

}  // namespace sr
