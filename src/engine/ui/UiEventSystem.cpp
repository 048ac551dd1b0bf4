#include "engine/ui/UiEventSystem.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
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
    if (behaviour.IsActiveAndEnabled() && dynamic_cast<const Handler*>(&behaviour) != nullptr) {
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
  std::vector<Ref<Behaviour>> receivers;
  for (const auto& component : object->Components()) {
    if (!component->IsBehaviour()) continue;
    auto& behaviour = static_cast<Behaviour&>(*component);
    if (dynamic_cast<Handler*>(&behaviour) != nullptr) receivers.emplace_back(behaviour);
  }
  for (const Ref<Behaviour>& receiver : receivers) {
    Behaviour* behaviour = receiver.Get();
    if (behaviour == nullptr || !behaviour->IsActiveAndEnabled()) continue;
    call(*dynamic_cast<Handler*>(behaviour));
  }
}

// Pre-order over the active objects below `object`: the last hit is the one drawn on top.
void RaycastBelow(const SceneObject& object, Vec2 screen, const Camera* camera,
                  const SceneObject*& topmost) {
  if (!object.ActiveInHierarchy()) return;
  std::vector<Graphic*> graphics;
  object.GetComponents(graphics);
  for (const Graphic* graphic : graphics) {
    if (!graphic->raycastTarget || !graphic->IsActiveAndEnabled()) continue;
    const RectTransform* rect = object.GetComponent<RectTransform>();
    if (rect != nullptr &&
        RectTransformUtility::RectangleContainsScreenPoint(*rect, screen, camera)) {
      topmost = &object;
      break;
    }
  }
  for (const Transform* child : object.GetTransform().Children()) {
    RaycastBelow(child->GetObject(), screen, camera, topmost);
  }
}

// Positions from the scene's roots down, for ordering objects as the hierarchy lists them.
void HierarchyPath(const SceneObject& object, std::vector<size_t>& path) {
  path.clear();
  for (const Transform* t = &object.GetTransform(); t != nullptr; t = t->Parent()) {
    path.push_back(t->SiblingIndex());
  }
  std::reverse(path.begin(), path.end());
}

bool HierarchyBefore(const Canvas* a, const Canvas* b) {
  std::vector<size_t> pathA, pathB;
  HierarchyPath(a->GetObject(), pathA);
  HierarchyPath(b->GetObject(), pathB);
  return pathA < pathB;
}

}  // namespace

UiEventSystem::UiEventSystem(Scene& owner) : scene(owner) {}

UiEventSystem::~UiEventSystem() {
  if (current == this) current = nullptr;
}

void UiEventSystem::DeliverUiEvents() {
  UpdateLayouts();
  // Input holds only this frame's summary: a touch that went up and a new one that went down in
  // the same frame read as one tap; the new touch then starts with its next down.
  const Vec2 position = Input::TouchPosition();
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
  CollectRootCanvases(canvases);
  // Hierarchy order breaks ties: the later canvas is drawn last, so it is tried first.
  std::sort(canvases.begin(), canvases.end(), HierarchyBefore);
  std::reverse(canvases.begin(), canvases.end());
  std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
    const bool aOverlay = a->RenderCamera() == nullptr;
    const bool bOverlay = b->RenderCamera() == nullptr;
    if (aOverlay != bOverlay) return aOverlay;
    return a->sortOrder > b->sortOrder;
  });
  for (Canvas* canvas : canvases) {
    const SceneObject* topmost = nullptr;
    Camera* camera = canvas->RenderCamera();
    RaycastBelow(canvas->GetObject(), screen, camera, topmost);
    if (topmost != nullptr) return UiHit{const_cast<SceneObject*>(topmost), canvas, camera};
  }
  return UiHit{};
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
  const UiHit hit = Raycast(screen);
  pressed = true;
  pointerOverUi = hit.object != nullptr;
  pressPosition = lastPosition = screen;
  pressRaycast = hit.object;
  pressCamera = hit.camera;
  SceneObject* downReceiver = FindReceiver<IPointerDownHandler>(hit.object);
  clickTarget = FindReceiver<IPointerClickHandler>(hit.object);
  pressTarget = downReceiver != nullptr ? Ref<SceneObject>(downReceiver) : clickTarget;
  dragTarget = FindReceiver<IDragHandler>(hit.object);
  if (downReceiver == nullptr) return;
  const PointerEvent event = MakeEvent(screen);
  Send<IPointerDownHandler>(pressTarget, [&](IPointerDownHandler& h) { h.OnPointerDown(event); });
}

void UiEventSystem::PointerMove(Vec2 screen) {
  if (!pressed || screen == lastPosition) return;
  const PointerEvent event = MakeEvent(screen);
  lastPosition = screen;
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
  if (FindReceiver<IPointerClickHandler>(Raycast(screen).object) != pressedClick.Get()) return;
  Send<IPointerClickHandler>(pressedClick,
                             [&](IPointerClickHandler& h) { h.OnPointerClick(event); });
}

}  // namespace sr
