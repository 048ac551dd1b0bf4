/*
 * Provides components that JSON files can name, so that loading, references and event calls can be
 * checked on known members. Describe lists under which names a type's fields can be set and its
 * methods called. AllFields takes plain values, Linker holds references and events, and Receiver
 * is what those events call, keeping counters for the tests to read. RegisterDataTestTypes has to
 * run before a file naming these types is loaded.
 */
#pragma once

// Component types that only the data-layer tests name in their files.

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/data/TypeRegistry.h"
#include "support/HookSpy.h"

namespace sr::test {

// Has the width of a uint8_t, like AllFields::small, but is a type of its own to the field
// description.
enum class Mood : uint8_t { Calm, Angry, Sleepy };

/// One field of every supported type.
class AllFields final : public Component {
 public:
  bool flag = false;
  int count = 0;
  uint8_t small = 0;
  int64_t big = 0;
  Mood mood = Mood::Calm;
  float speed = 0.0f;
  std::string label;
  Vec2 v2{0.0f};
  Vec3 v3{0.0f};
  Vec4 v4{0.0f};
  // The first number is w, so this is no rotation.
  Quat turn{1.0f, 0.0f, 0.0f, 0.0f};
  Color tint;
  TemplateRef prefab;
  std::vector<int> numbers;
  std::vector<Vec2> points;

  // The strings are the keys used under "fields" in a file. A member that is not listed here
  // cannot be set from a file: its key is refused as an unknown field.
  static void Describe(TypeBuilder<AllFields>& type) {
    type.Field("flag", &AllFields::flag)
        .Field("count", &AllFields::count)
        .Field("small", &AllFields::small)
        .Field("big", &AllFields::big)
        .Field("mood", &AllFields::mood)
        .Field("speed", &AllFields::speed)
        .Field("label", &AllFields::label)
        .Field("v2", &AllFields::v2)
        .Field("v3", &AllFields::v3)
        .Field("v4", &AllFields::v4)
        .Field("turn", &AllFields::turn)
        .Field("tint", &AllFields::tint)
        .Field("prefab", &AllFields::prefab)
        .Field("numbers", &AllFields::numbers)
        .Field("points", &AllFields::points);
  }
};

/// Receives calls from events and records them.
class Receiver : public HookSpy {
 public:
  int clicks = 0;
  float lastValue = 0.0f;
  std::vector<std::string> heard;

  void Click() {
    ++clicks;
    heard.push_back(GetObject().Name() + ".Click");
  }
  void SetValue(float value) {
    lastValue = value;
    heard.push_back(GetObject().Name() + ".SetValue");
  }
  // Overwrites the number that Click counts up and adds nothing to heard.
  void SetCount(int value) { clicks = value; }

  static void Describe(TypeBuilder<Receiver>& type) {
    // The parameter decides what may be bound: Click suits events with or without an argument,
    // SetValue needs a float and SetCount an int.
    type.Method("Click", &Receiver::Click)
        .Method("SetValue", &Receiver::SetValue)
        .Method("SetCount", &Receiver::SetCount);
  }
};

/// Holds references of every kind, and events.
class Linker final : public Behaviour {
 public:
  Ref<SceneObject> object;
  Ref<Transform> transform;
  Ref<Receiver> receiver;
  std::vector<Ref<SceneObject>> many;
  // In a file an event is an array of calls, each with a target id, a method name and optionally
  // an "int" to pass.
  Event<> onClick;
  Event<float> onValue;

  static void Describe(TypeBuilder<Linker>& type) {
    type.Field("object", &Linker::object)
        .Field("transform", &Linker::transform)
        .Field("receiver", &Linker::receiver)
        .Field("many", &Linker::many)
        .Field("onClick", &Linker::onClick)
        .Field("onValue", &Linker::onValue);
  }
};

/// Registers the types above (again is harmless).
inline void RegisterDataTestTypes() {
  TypeRegistry& registry = TypeRegistry::Global();
  registry.Register<AllFields>("AllFields");
  registry.Register<Receiver>("Receiver");
  registry.Register<Linker>("Linker");
  // Files name HookSpy directly as well, so it needs an entry besides that of Receiver, which
  // derives from it.
  registry.Register<HookSpy>("HookSpy");
}

}  // namespace sr::test
