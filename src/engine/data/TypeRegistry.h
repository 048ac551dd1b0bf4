#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/SceneObject.h"
#include "engine/data/FieldCodec.h"

namespace sr {

/// One registered field of a component type: reads it from JSON and copies it into a clone.
class FieldAccess {
 public:
  explicit FieldAccess(std::string fieldName) : name(std::move(fieldName)) {}
  virtual ~FieldAccess() = default;
  const std::string& Name() const { return name; }
  virtual void Read(Component& component, const Json& value, ReadContext& ctx,
                    const JsonPath& path) const = 0;
  virtual void Copy(Component& dst, const Component& src, const CloneMap& copies) const = 0;

 private:
  std::string name;
};

/// Everything the data layer knows of one component type.
class TypeInfo {
 public:
  TypeInfo(std::string typeName, std::type_index typeIndex, Component* (*adder)(SceneObject&))
      : name(std::move(typeName)), type(typeIndex), add(adder) {}

  const std::string& Name() const { return name; }
  std::type_index Type() const { return type; }
  /// Adds a component of this type to an object.
  Component& AddTo(SceneObject& object) const { return *add(object); }
  /// Fields in registration order.
  const std::vector<std::unique_ptr<FieldAccess>>& Fields() const { return fields; }
  const FieldAccess* FindField(std::string_view fieldName) const;
  const BoundMethod* FindMethod(std::string_view methodName) const;

 private:
  template <class T>
  friend class TypeBuilder;
  std::string name;
  std::type_index type;
  Component* (*add)(SceneObject&);
  std::vector<std::unique_ptr<FieldAccess>> fields;
  std::vector<std::unique_ptr<BoundMethod>> methods;  // stable addresses: calls point at them
};

/// Handed to T::Describe to list T's fields and the methods data may bind events to:
///   static void Describe(TypeBuilder<Spinner>& type) {
///     type.Field("degreesPerSecond", &Spinner::degreesPerSecond);
///   }
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& target) : info(target) {}

  /// Registers a field under its JSON name; members of base classes are fine.
  template <class F, class C>
  TypeBuilder& Field(std::string name, F C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    info.fields.push_back(
        std::make_unique<MemberField<F>>(std::move(name), static_cast<F T::*>(member)));
    return *this;
  }

  /// Registers an integer field that data may only set within [lowest, highest]: counts that
  /// size allocations or loops. A value outside is refused naming the range, the field keeps
  /// its default.
  template <class F, class C>
  TypeBuilder& Field(std::string name, F C::*member, F lowest, F highest) {
    static_assert(std::is_base_of_v<C, T> && std::is_integral_v<F>);
    info.fields.push_back(std::make_unique<BoundedField<F>>(
        std::move(name), static_cast<F T::*>(member), lowest, highest));
    return *this;
  }

  /// Registers a method that UI events can call by name.
  template <class C>
  TypeBuilder& Method(std::string name, void (C::*method)()) {
    static_assert(std::is_base_of_v<C, T>);
    return AddMethod(std::move(name), EventArg::Kind::None,
                     [method](Behaviour& b, const EventArg&) { (static_cast<T&>(b).*method)(); });
  }
  template <class C>
  TypeBuilder& Method(std::string name, void (C::*method)(int)) {
    return AddMethod(
        std::move(name), EventArg::Kind::Int,
        [method](Behaviour& b, const EventArg& a) { (static_cast<T&>(b).*method)(a.intValue); });
  }
  template <class C>
  TypeBuilder& Method(std::string name, void (C::*method)(float)) {
    return AddMethod(
        std::move(name), EventArg::Kind::Float,
        [method](Behaviour& b, const EventArg& a) { (static_cast<T&>(b).*method)(a.floatValue); });
  }
  template <class C>
  TypeBuilder& Method(std::string name, void (C::*method)(bool)) {
    return AddMethod(
        std::move(name), EventArg::Kind::Bool,
        [method](Behaviour& b, const EventArg& a) { (static_cast<T&>(b).*method)(a.boolValue); });
  }
  template <class C>
  TypeBuilder& Method(std::string name, void (C::*method)(const std::string&)) {
    return AddMethod(std::move(name), EventArg::Kind::String,
                     [method](Behaviour& b, const EventArg& a) {
                       (static_cast<T&>(b).*method)(*a.stringValue);
                     });
  }

 private:
  template <class F>
  class MemberField final : public FieldAccess {
   public:
    MemberField(std::string fieldName, F T::*field)
        : FieldAccess(std::move(fieldName)), member(field) {}
    void Read(Component& component, const Json& value, ReadContext& ctx,
              const JsonPath& path) const override {
      FieldCodec<F>::Read(value, static_cast<T&>(component).*member, ctx, path);
    }
    void Copy(Component& dst, const Component& src, const CloneMap& copies) const override {
      FieldCodec<F>::Copy(static_cast<T&>(dst).*member, static_cast<const T&>(src).*member, copies);
    }

   private:
    F T::*member;
  };

  template <class F>
  class BoundedField final : public FieldAccess {
   public:
    BoundedField(std::string fieldName, F T::*field, F low, F high)
        : FieldAccess(std::move(fieldName)), member(field), lowest(low), highest(high) {}
    void Read(Component& component, const Json& value, ReadContext& ctx,
              const JsonPath& path) const override {
      F read = static_cast<T&>(component).*member;
      const size_t before = ctx.ErrorCount();
      FieldCodec<F>::Read(value, read, ctx, path);
      if (ctx.ErrorCount() != before) return;
      if (read < lowest || read > highest) {
        return ctx.Error(path, "expected " + std::to_string(lowest) + " to " +
                                   std::to_string(highest) + ", found " + std::to_string(read));
      }
      static_cast<T&>(component).*member = read;
    }
    void Copy(Component& dst, const Component& src, const CloneMap& copies) const override {
      FieldCodec<F>::Copy(static_cast<T&>(dst).*member, static_cast<const T&>(src).*member, copies);
    }

   private:
    F T::*member;
    F lowest, highest;
  };

  template <class Call>
  TypeBuilder& AddMethod(std::string name, EventArg::Kind argument, Call call) {
    static_assert(std::is_base_of_v<Behaviour, T>, "only behaviours offer methods to events");
    info.methods.push_back(
        std::make_unique<BoundMethod>(BoundMethod{std::move(name), argument, call}));
    return *this;
  }

  TypeInfo& info;
};

/// The component types that data can name, registered once per process by the app.
class TypeRegistry {
 public:
  static TypeRegistry& Global();

  /// Registers T under `name`, with the fields and methods of T::Describe if T has one.
  /// Registering the same type again changes nothing.
  template <class T>
  const TypeInfo& Register(std::string name) {
    if (const TypeInfo* known = Find(std::type_index(typeid(T)))) return *known;
    auto info = std::make_unique<TypeInfo>(
        std::move(name), std::type_index(typeid(T)),
        [](SceneObject& o) -> Component* { return o.AddComponent<T>(); });
    if constexpr (requires(TypeBuilder<T> & b) { T::Describe(b); }) {
      TypeBuilder<T> builder(*info);
      T::Describe(builder);
    }
    return Add(std::move(info));
  }

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index type) const;

 private:
  const TypeInfo& Add(std::unique_ptr<TypeInfo> info);
  std::vector<std::unique_ptr<TypeInfo>> types;
  std::unordered_map<std::string, const TypeInfo*> byName;
  std::unordered_map<std::type_index, const TypeInfo*> byType;
};

}  // namespace sr
