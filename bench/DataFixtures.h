#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/TypeRegistry.h"
#include "engine/math/Math.h"

namespace sr::bench {

/// A behaviour with plain fields and a reference to another object of its file.
class Mover final : public Behaviour {
 public:
  static void Describe(TypeBuilder<Mover>& type) {
    type.Field("speed", &Mover::speed).Field("axis", &Mover::axis).Field("target", &Mover::target);
  }
  float speed = 1.0f;           ///< units per second
  Vec3 axis{0.0f, 1.0f, 0.0f};  ///< direction of travel
  Ref<SceneObject> target;      ///< object it heads for
};

/// A plain component with a string, an integer and a reference to another object's Mover.
class Label final : public Component {
 public:
  static void Describe(TypeBuilder<Label>& type) {
    type.Field("text", &Label::text)
        .Field("count", &Label::count)
        .Field("partner", &Label::partner);
  }

  std::string text;    ///< shown text
  int count = 0;       ///< a number beside it
  Ref<Mover> partner;  ///< the Mover it follows
};

inline void RegisterFixtureTypes() {
  TypeRegistry::Global().Register<Mover>("BenchMover");
  TypeRegistry::Global().Register<Label>("BenchLabel");
}

/// One object node with id `id`, two components, references to `target` and `partner` (ids of
/// the same file) and its children already written out.
inline std::string NodeJson(int64_t id, int64_t target, int64_t partner,
                            const std::string& children) {
  const std::string n = std::to_string(id);
  std::string text = "{\"id\":" + n + ",\"name\":\"Node" + n + "\",\"position\":[" + n +
                     ",0.5,-2],\"rotation\":[0,90,0],\"components\":[" +
                     "{\"type\":\"BenchMover\",\"fields\":{\"speed\":2.5,\"axis\":[1,0,0]," +
                     "\"target\":" + std::to_string(target) + "}}," +
                     "{\"type\":\"BenchLabel\",\"fields\":{\"text\":\"node " + n +
                     "\",\"count\":" + n + ",\"partner\":" + std::to_string(partner) + "}}]";
  if (!children.empty()) text += ",\"children\":[" + children + "]";
  return text + "}";
}

/// A tree of `count` objects with ids first..first+count-1, four children per node (node k's
/// children are 4k-2..4k+1, counted from 1 within the tree). Movers head for the tree's root;
/// Labels follow the next object, wrapping within [1, wrap].
inline std::string TreeJson(int64_t first, int64_t local, int64_t count, int64_t wrap) {
  std::string children;
  for (int64_t child = 4 * local - 2; child <= 4 * local + 1 && child <= count; ++child) {
    if (!children.empty()) children += ",";
    children += TreeJson(first, child, count, wrap);
  }
  const int64_t id = first + local - 1;
  return NodeJson(id, first, id % wrap + 1, children);
}

/// A template file holding one tree of `count` objects.
inline std::string TemplateJson(int64_t count) {
  return "{\"root\":" + TreeJson(1, 1, count, count) + "}";
}

/// A scene file of `groups` root objects with four children each (five objects per group).
inline std::string SceneJson(int64_t groups) {
  std::string text = "{\"objects\":[";
  for (int64_t g = 0; g < groups; ++g) {
    if (g > 0) text += ",";
    text += TreeJson(5 * g + 1, 1, 5, 5 * groups);
  }
  return text + "]}";
}

}  // namespace sr::bench
