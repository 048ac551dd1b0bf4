/*
 * Reads field values from JSON and reports each fault with its path through the ReadContext.
 * Floats and template names are checked and stored at once. Persistent calls take two steps:
 * ReadPersistentCalls checks the entries and fills in any int argument, then registers a callback
 * that binds target and method once it is given the target object.
 */
#include "engine/data/FieldCodec.h"

#include <cstdint>

#include "engine/data/AssetDatabase.h"
#include "engine/data/TypeRegistry.h"

namespace sr {

bool ReadFloat(const Json& j, float& out, ReadContext& ctx, const JsonPath& path) {
  if (!j.is_number()) {
    ctx.Error(path, "expected a number, found " + DescribeJsonType(j));
    return false;
  }
  const double value = j.get<double>();
  // The range is checked in double because converting a value too large for float is undefined. On
  // failure `out` keeps its earlier value.
  if (!std::isfinite(value) ||
      std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
    ctx.Error(path, "number out of range");
    return false;
  }
  out = static_cast<float>(value);
  return true;
}

bool ReadFloats(const Json& j, float* out, size_t minCount, size_t count, ReadContext& ctx,
                const JsonPath& path) {
  // A shorter array within the limits leaves the remaining floats as they were: with 3 to 4
  // allowed, three values leave out[3] at the caller's default.
  if (!j.is_array() || j.size() < minCount || j.size() > count) {
    const std::string expected = minCount == count
                                     ? std::to_string(count)
                                     : std::to_string(minCount) + " to " + std::to_string(count);
    ctx.Error(path,
              "expected an array of " + expected + " numbers, found " +
                  (j.is_array() ? std::to_string(j.size()) + " values" : DescribeJsonType(j)));
    return false;
  }
  bool ok = true;
  // The read stands before `&& ok` so that it still runs after a fault and every bad element is
  // reported. Good elements are stored even when the result is false.
  for (size_t i = 0; i < j.size(); ++i)
    ok = ReadFloat(j[i], out[i], ctx, JsonPath(path, i)) && ok;
  return ok;
}

void FieldCodec<TemplateRef>::Read(const Json& j, TemplateRef& out, ReadContext& ctx,
                                   const JsonPath& path) {
  if (j.is_null()) {
    out = TemplateRef{};
    return;
  }
  if (!j.is_string())
    return ctx.Error(path, "expected a template name, found " + DescribeJsonType(j));
  const std::string& name = j.get_ref<const std::string&>();
  if (!AssetDatabase::IsValidName(name))
    return ctx.Error(path, "'" + name + "' is not a valid asset name");
  // Checks only that the file exists and does not load it. Without an asset database this check is
  // skipped. On any fault `out` is left unchanged.
  if (ctx.Assets() != nullptr && !ctx.Assets()->HasTemplate(name)) {
    return ctx.Error(path, "there is no template '" + name + "'");
  }
  out = TemplateRef{name};
}

namespace {

const char* KindName(EventArg::Kind kind) {
  switch (kind) {
    case EventArg::Kind::None:
      return "nothing";
    case EventArg::Kind::Int:
      return "an int";
    case EventArg::Kind::Float:
      return "a float";
    case EventArg::Kind::Bool:
      return "a bool";
    case EventArg::Kind::String:
      return "a string";
  }
  return "?";
}

}  // namespace

void ReadPersistentCalls(const Json& j, std::vector<PersistentCall>& calls, EventArg::Kind argument,
                         ReadContext& ctx, const JsonPath& path) {
  if (!j.is_array())
    return ctx.Error(path, "expected an array of calls, found " + DescribeJsonType(j));
  calls.clear();
  // Sized once before the loop because each callback below holds a reference to its slot; the
  // vector must not be resized or destroyed until the callbacks have run. A faulty entry leaves a
  // default call in its slot, so indices still match the data.
  calls.resize(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    const JsonPath callPath(path, i);
    const Json& entry = j[i];
    std::vector<int64_t> ids;
    // ParseIdPath accepts null and 0 as no object, so the empty check is what makes a target
    // compulsory.
    if (!entry.is_object() || !entry.contains("method") || !entry["method"].is_string() ||
        !entry.contains("target") || !ParseIdPath(entry["target"], ids) || ids.empty()) {
      ctx.Error(callPath, "expected {\"target\": id, \"method\": \"Name\"}");
      continue;
    }
    PersistentCall& call = calls[i];
    const std::string method = entry["method"].get<std::string>();
    EventArg::Kind passed = argument;
    // An "int" in the data replaces what the event passes, so the method is then matched against
    // Int. A value of 3.0 is refused, since JSON holds it as a float.
    if (entry.contains("int")) {
      const Json& value = entry["int"];
      if (!value.is_number_integer() || value.get<int64_t>() < INT32_MIN ||
          value.get<int64_t>() > INT32_MAX) {
        ctx.Error(JsonPath(callPath, "int"), "expected an int, found " + value.dump());
        continue;
      }
      call.hasIntArgument = true;
      call.intArgument = static_cast<int>(value.get<int64_t>());
      passed = EventArg::Kind::Int;
    }
    ctx.AddReference(
        JsonPath(callPath, "target"), std::move(ids),
        [&call, method, passed](Object* target) -> std::string {
          std::vector<Behaviour*> candidates;
          if (auto* behaviour = dynamic_cast<Behaviour*>(target)) {
            candidates.push_back(behaviour);
          } else if (auto* object = dynamic_cast<SceneObject*>(target)) {
            object->GetComponents<Behaviour>(candidates);
          }
          for (Behaviour* behaviour : candidates) {
            // Looks up the object's actual class through typeid, not Behaviour. A class that is
            // not registered is passed over like one without the method.
            const TypeInfo* type = TypeRegistry::Global().Find(std::type_index(typeid(*behaviour)));
            const BoundMethod* bound = type != nullptr ? type->FindMethod(method) : nullptr;
            if (bound == nullptr) continue;
            // A method without a parameter fits any event. Otherwise the kinds must match exactly:
            // an Int method on a Float event is a fault, but binds if the entry has "int": 3. A
            // mismatch ends the search, even if a later behaviour would fit.
            if (bound->argument != EventArg::Kind::None && bound->argument != passed) {
              return "method '" + method + "' takes " + KindName(bound->argument) +
                     (call.hasIntArgument ? " but the call passes " : " but the event passes ") +
                     KindName(passed);
            }
            call.target = behaviour;
            call.method = bound;
            return {};
          }
          return "the target has no behaviour offering method '" + method + "'";
        });
  }
}

}  // namespace sr
