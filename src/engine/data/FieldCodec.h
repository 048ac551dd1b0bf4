#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/EnumNames.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/data/ReadContext.h"
#include "engine/data/TemplateRef.h"
#include "engine/math/Math.h"

namespace sr {

/// Copies a reference into a clone: a target inside the copied tree becomes its copy.
template <class T>
Ref<T> RemapRef(const Ref<T>& ref, const CloneMap& copies) {
  T* target = ref.Get();
  if (target == nullptr) return ref;
  auto it = copies.find(static_cast<const Object*>(target));
  return it != copies.end() ? Ref<T>(static_cast<T*>(it->second)) : ref;
}

/// The T that an id names: the component itself, the object's T component, or (for T =
/// SceneObject or Transform) the component's object or its transform.
template <class T>
T* ResolveAs(Object* target) {
  auto* object = dynamic_cast<SceneObject*>(target);
  auto* component = dynamic_cast<Component*>(target);
  if constexpr (std::is_same_v<T, SceneObject>) {
    return object != nullptr ? object : component != nullptr ? &component->GetObject() : nullptr;
  } else if constexpr (std::is_same_v<T, Transform>) {
    return object != nullptr      ? &object->GetTransform()
           : component != nullptr ? &component->GetTransform()
                                  : nullptr;
  } else {
    if (component != nullptr) {
      if (T* direct = dynamic_cast<T*>(component)) return direct;
      return component->GetObject().GetComponent<T>();
    }
    return object != nullptr ? object->GetComponent<T>() : nullptr;
  }
}

template <>
struct FieldCodec<bool> : PlainCopy<bool> {
  static void Read(const Json& j, bool& out, ReadContext& ctx, const JsonPath& path) {
    if (!j.is_boolean())
      return ctx.Error(path, "expected true or false, found " + DescribeJsonType(j));
    out = j.get<bool>();
  }
};

template <class I>
struct FieldCodec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>>
    : PlainCopy<I> {
  static void Read(const Json& j, I& out, ReadContext& ctx, const JsonPath& path) {
    if (!j.is_number_integer() && !j.is_number_unsigned()) {
      return ctx.Error(path, "expected an integer, found " + DescribeJsonType(j));
    }
    if (j.is_number_unsigned()
            ? j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<I>::max())
            : (j.get<int64_t>() < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
               j.get<int64_t>() > static_cast<int64_t>(std::numeric_limits<I>::max()))) {
      return ctx.Error(path, "integer out of range");
    }
    out = j.is_number_unsigned() ? static_cast<I>(j.get<uint64_t>())
                                 : static_cast<I>(j.get<int64_t>());
  }
};

/// Enumerations are stored as their integer values or, for those that name their values
/// (EnumNames.h), as one of those names.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> : PlainCopy<E> {
  static void Read(const Json& j, E& out, ReadContext& ctx, const JsonPath& path) {
    if constexpr (NamedEnum<E>) {
      if (j.is_string()) return ReadName(j.get_ref<const std::string&>(), out, ctx, path);
    }
    using U = std::underlying_type_t<E>;
    U value = static_cast<U>(out);
    const size_t before = ctx.ErrorCount();
    FieldCodec<U>::Read(j, value, ctx, path);
    if (ctx.ErrorCount() == before) out = static_cast<E>(value);
  }

 private:
  static void ReadName(const std::string& name, E& out, ReadContext& ctx, const JsonPath& path) {
    std::string known;
    for (const EnumName<E>& entry : EnumNames(out)) {
      if (entry.name == name) {
        out = entry.value;
        return;
      }
      known += (known.empty() ? "" : ", ") + std::string(entry.name);
    }
    ctx.Error(path, "unknown name \"" + name + "\"; expected one of " + known + " or a number");
  }
};

/// Reads a finite number into a float; false (with an error) otherwise.
bool ReadFloat(const Json& j, float& out, ReadContext& ctx, const JsonPath& path);
/// Reads an array of exactly `count` numbers (or `minCount`..`count`); false with an error.
bool ReadFloats(const Json& j, float* out, size_t minCount, size_t count, ReadContext& ctx,
                const JsonPath& path);

template <>
struct FieldCodec<float> : PlainCopy<float> {
  static void Read(const Json& j, float& out, ReadContext& ctx, const JsonPath& path) {
    ReadFloat(j, out, ctx, path);
  }
};

template <>
struct FieldCodec<std::string> : PlainCopy<std::string> {
  static void Read(const Json& j, std::string& out, ReadContext& ctx, const JsonPath& path) {
    if (!j.is_string()) return ctx.Error(path, "expected a string, found " + DescribeJsonType(j));
    out = j.get<std::string>();
  }
};

template <glm::length_t N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>>
    : PlainCopy<glm::vec<N, float, glm::defaultp>> {
  static void Read(const Json& j, glm::vec<N, float, glm::defaultp>& out, ReadContext& ctx,
                   const JsonPath& path) {
    float values[N];
    if (ReadFloats(j, values, N, N, ctx, path)) {
      for (glm::length_t i = 0; i < N; ++i)
        out[i] = values[i];
    }
  }
};

/// Rotations are written as Euler degrees [x, y, z] (applied z, then x, then y).
template <>
struct FieldCodec<Quat> : PlainCopy<Quat> {
  static void Read(const Json& j, Quat& out, ReadContext& ctx, const JsonPath& path) {
    float degrees[3];
    if (ReadFloats(j, degrees, 3, 3, ctx, path))
      out = EulerDegrees(Vec3(degrees[0], degrees[1], degrees[2]));
  }
};

/// Colours are [r, g, b] or [r, g, b, a], each 0..1.
template <>
struct FieldCodec<Color> : PlainCopy<Color> {
  static void Read(const Json& j, Color& out, ReadContext& ctx, const JsonPath& path) {
    float c[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (ReadFloats(j, c, 3, 4, ctx, path)) out = Color{c[0], c[1], c[2], c[3]};
  }
};

/// A template named by its asset name; the file must exist.
template <>
struct FieldCodec<TemplateRef> : PlainCopy<TemplateRef> {
  static void Read(const Json& j, TemplateRef& out, ReadContext& ctx, const JsonPath& path);
};

/// References are local ids of the same file, resolved once every object of the file exists.
template <class T>
struct FieldCodec<Ref<T>> {
  static void Read(const Json& j, Ref<T>& out, ReadContext& ctx, const JsonPath& path) {
    std::vector<int64_t> ids;
    if (!ParseIdPath(j, ids)) {
      return ctx.Error(
          path, "expected a reference (an id, or ids joined by '/'), found " + DescribeJsonType(j));
    }
    if (ids.empty()) {
      out = nullptr;
      return;
    }
    ctx.AddReference(path, std::move(ids), [&out](Object* target) -> std::string {
      T* resolved = ResolveAs<T>(target);
      if (resolved == nullptr) return "the referenced object has no component of the field's type";
      out = resolved;
      return {};
    });
  }
  static void Copy(Ref<T>& dst, const Ref<T>& src, const CloneMap& copies) {
    dst = RemapRef(src, copies);
  }
};

template <class F>
struct FieldCodec<std::vector<F>> {
  static void Read(const Json& j, std::vector<F>& out, ReadContext& ctx, const JsonPath& path) {
    if (!j.is_array()) return ctx.Error(path, "expected an array, found " + DescribeJsonType(j));
    // References into the elements are kept until the file is resolved, so size it once.
    out.clear();
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i)
      FieldCodec<F>::Read(j[i], out[i], ctx, JsonPath(path, i));
  }
  static void Copy(std::vector<F>& dst, const std::vector<F>& src, const CloneMap& copies) {
    dst.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i)
      FieldCodec<F>::Copy(dst[i], src[i], copies);
  }
};

/// Reads the calls bound to an event: [{"target": id, "method": "Name"}, …], each optionally
/// with its own argument for an int method ("int": -1).
void ReadPersistentCalls(const Json& j, std::vector<PersistentCall>& calls, EventArg::Kind argument,
                         ReadContext& ctx, const JsonPath& path);

template <class... Args>
struct FieldCodec<Event<Args...>> {
  static void Read(const Json& j, Event<Args...>& out, ReadContext& ctx, const JsonPath& path) {
    ReadPersistentCalls(j, out.calls, Event<Args...>::kArgument, ctx, path);
  }
  static void Copy(Event<Args...>& dst, const Event<Args...>& src, const CloneMap& copies) {
    dst.calls = src.calls;
    for (PersistentCall& call : dst.calls)
      call.target = RemapRef(call.target, copies);
  }
};

}  // namespace sr
