/*
 * Keeps local placement as the source of truth and derives world values from it on demand.
 * Setters, the world-space ones included, end in a local write and MarkDirty, which marks the
 * cached world values stale down the tree. Readers go through UpdateWorld, which brings the parent
 * up to date before the transform itself. MarkDirty also enters the transform in the static
 * `moved` list when hasChanged turns true, and the destructor takes it out.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace sr {

Transform& Component::GetTransform() const {
  return owner->GetTransform();
}

void SetObjectActive(Component* component, bool active) {
  if (component != nullptr) component->GetObject().SetActive(active);
}

Vec3 Transform::LocalEulerAngles() const {
  return ToEulerDegrees(localRotation);
}

void Transform::SetLocalPosition(Vec3 position) {
  localPosition = position;
  MarkDirty();
}

void Transform::SetLocalRotation(Quat rotation) {
  // Normalizing on each write stops rounding errors from building up when Rotate multiplies onto
  // the stored value again and again.
  localRotation = glm::normalize(rotation);
  MarkDirty();
}

void Transform::SetLocalScale(Vec3 scale) {
  localScale = scale;
  MarkDirty();
}

void Transform::SetLocalEulerAngles(Vec3 degrees) {
  SetLocalRotation(EulerDegrees(degrees));
}

Vec3 Transform::Position() const {
  return Vec3(LocalToWorldMatrix()[3]);
}

Quat Transform::Rotation() const {
  UpdateWorld();
  return worldRotation;
}

Vec3 Transform::EulerAngles() const {
  return ToEulerDegrees(Rotation());
}

Vec3 Transform::LossyScale() const {
  UpdateWorld();
  return worldScale;
}

void Transform::SetPosition(Vec3 position) {
  SetLocalPosition(parent != nullptr ? parent->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(Quat rotation) {
  // World rotation is parent * local, so local is inverse(parent) * world: under a parent turned
  // 90 degrees about y, a target of 120 is stored as 30.
  SetLocalRotation(parent != nullptr ? glm::inverse(parent->Rotation()) * rotation : rotation);
}

void Transform::SetEulerAngles(Vec3 degrees) {
  SetRotation(EulerDegrees(degrees));
}

void Transform::SetPositionAndRotation(Vec3 position, Quat rotation) {
  SetPosition(position);
  SetRotation(rotation);
}

Vec3 Transform::Forward() const {
  return Rotation() * kForward;
}

Vec3 Transform::Right() const {
  return Rotation() * kRight;
}

Vec3 Transform::Up() const {
  return Rotation() * kUp;
}

void Transform::SetForward(Vec3 direction) {
  SetRotation(LookRotation(direction, kUp));
}

void Transform::LookAt(Vec3 worldPoint, Vec3 up) {
  SetRotation(LookRotation(worldPoint - Position(), up));
}

void Transform::Rotate(Vec3 axis, float degrees, Space relativeTo) {
  const Quat turn = AngleAxisDegrees(degrees, axis);
  if (relativeTo == Space::Self) {
    SetLocalRotation(localRotation * turn);
  } else {
    // Multiplying on the left turns about the world's axes; on the right, as for Self, about the
    // object's own.
    SetRotation(turn * Rotation());
  }
}

void Transform::Rotate(Vec3 eulerDegrees, Space relativeTo) {
  const Quat turn = EulerDegrees(eulerDegrees);
  if (relativeTo == Space::Self) {
    SetLocalRotation(localRotation * turn);
  } else {
    SetRotation(turn * Rotation());
  }
}

void Transform::Translate(Vec3 delta, Space relativeTo) {
  // A Self delta is rotated but not scaled, so its length stays in world units even under a scaled
  // parent.
  SetPosition(Position() + (relativeTo == Space::Self ? Rotation() * delta : delta));
}

const Mat4& Transform::LocalToWorldMatrix() const {
  UpdateWorld();
  return world;
}

Mat4 Transform::WorldToLocalMatrix() const {
  return glm::inverse(LocalToWorldMatrix());
}

Vec3 Transform::TransformPoint(Vec3 localPoint) const {
  return Vec3(LocalToWorldMatrix() * Vec4(localPoint, 1.0f));
}

Vec3 Transform::InverseTransformPoint(Vec3 worldPoint) const {
  return Vec3(WorldToLocalMatrix() * Vec4(worldPoint, 1.0f));
}

Vec3 Transform::TransformDirection(Vec3 localDirection) const {
  return Rotation() * localDirection;
}

Vec3 Transform::InverseTransformDirection(Vec3 worldDirection) const {
  return glm::inverse(Rotation()) * worldDirection;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent) return;
  // IsChildOf counts the transform itself, so this also refuses self-parenting; a cycle would make
  // the upward walks in Root and IsChildOf endless.
  if (newParent != nullptr && newParent->IsChildOf(*this)) {
    Log::Error("cannot parent '", GetObject().Name(), "' under its own descendant '",
               newParent->GetObject().Name(), "'");
    return;
  }
  GetObject().GetScene().Reparent(GetObject(), newParent, worldPositionStays);
}

size_t Transform::SiblingIndex() const {
  if (parent != nullptr) {
    auto it = std::find(parent->children.begin(), parent->children.end(), this);
    return static_cast<size_t>(it - parent->children.begin());
  }
  return GetObject().GetScene().RootIndex(GetObject());
}

Transform* Transform::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (Transform* child : children) {
    if (child->GetObject().Name() != head) continue;
    if (slash == std::string_view::npos) return child;
    // A miss deeper down does not end the search: for "Arm/Hand" with two children named Arm, the
    // second is tried when the first has no Hand.
    if (Transform* found = child->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t != nullptr; t = t->parent) {
    if (t == &ancestor) return true;
  }
  return false;
}

Transform& Transform::Root() {
  Transform* t = this;
  while (t->parent != nullptr)
    t = t->parent;
  return *t;
}

Transform::~Transform() {
  if (movedIndex == kNotMoved) return;
  // Fills the gap with the last entry instead of shifting the list: destroying the one at place 1
  // of 4 moves the entry at 3 to 1 and corrects its index. If this is the last entry, it is simply
  // popped.
  moved[movedIndex] = moved.back();
  moved[movedIndex]->movedIndex = movedIndex;
  moved.pop_back();
}

void Transform::ForgetMoved() {
  // Indices are reset too, since a stale one would make the destructor write outside the list and
  // stop MarkDirty from listing the transform again.
  for (Transform* t : moved)
    t->movedIndex = kNotMoved;
  moved.clear();
}

// A dirty transform always has dirty descendants, so the walk stops at the first dirty one.
void Transform::MarkDirty() {
  // Comes before the dirty check because hasChanged can be cleared while the cache is still stale,
  // and the next change must then be listed again.
  if (!hasChanged) {
    hasChanged = true;
    if (movedIndex == kNotMoved) {
      // Room for a level's worth of moving things at once, so play does not grow the list.
      if (moved.capacity() == 0) moved.reserve(1024);
      movedIndex = moved.size();
      moved.push_back(this);
    }
  }
  if (dirty) return;
  dirty = true;
  for (Transform* child : children)
    child->MarkDirty();
}

void Transform::UpdateWorld() const {
  if (!dirty) return;
  const Mat4 local = glm::translate(Mat4(1.0f), localPosition) * glm::mat4_cast(localRotation) *
                     glm::scale(Mat4(1.0f), localScale);
  if (parent != nullptr) {
    // This call must come first: it refreshes the parent's worldRotation and worldScale, which the
    // next two lines read directly.
    world = parent->LocalToWorldMatrix() * local;
    worldRotation = glm::normalize(parent->worldRotation * localRotation);
    worldScale = parent->worldScale * localScale;
  } else {
    world = local;
    worldRotation = localRotation;
    worldScale = localScale;
  }
  dirty = false;
}

// An index past the end appends. A former parent's list is not touched, so the child must be
// detached from it beforehand.
void Transform::AttachChild(Transform& child, size_t index) {
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(std::min(index, children.size())),
                  &child);
  child.parent = this;
  child.MarkDirty();
}

// The child must be in this list, because erasing the end iterator is undefined.
void Transform::DetachChild(Transform& child) {
  children.erase(std::find(children.begin(), children.end(), &child));
  child.parent = nullptr;
  child.MarkDirty();
}

}  // namespace sr
