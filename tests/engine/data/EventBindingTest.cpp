/*
 * Tests how event calls written in a file are bound to behaviours and what happens when the event
 * is invoked. A JSON snippet becomes the fields of the button's Linker; loading finds the
 * behaviour for each target id and compares the method's parameter with what the event or the call
 * passes. Invoke then reaches the Receivers, whose counters the tests read. A call that cannot be
 * bound fails the whole load and leaves the scene that was there before.
 */
#include "engine/data/DataTestTypes.h"
#include "engine/data/Instantiate.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

class EventBindingTest : public EngineTest {
 protected:
  void SetUp() override { RegisterDataTestTypes(); }

  // A button whose Linker carries `events`, and receivers: object 10 ("A": a spy first, then a
  // Receiver), object 12 ("B") whose Receiver is component 11, object 13 ("Plain") with none.
  static std::string Scene(const std::string& events) {
    // The snippet goes in unchanged, so it must be a complete JSON object. The button comes first,
    // which puts its Linker at /objects/0/components/0, the path the fault cases expect, and makes
    // its targets ids that appear later in the file.
    return R"({"objects": [
        {"id": 1, "name": "Button", "components": [{"type": "Linker", "fields": )" +
           events + R"(}]},
        {"id": 10, "name": "A", "components": [{"type": "HookSpy"}, {"type": "Receiver"}]},
        {"id": 12, "name": "B", "components": [{"type": "Receiver", "id": 11}]},
        {"id": 13, "name": "Plain"}]})";
  }

  // Both helpers look the object up anew on each call and dereference the result, so a scene from
  // Scene() has to be loaded and the object still be there.
  Linker& ButtonLinker() { return *GetScene().Find("Button")->GetComponent<Linker>(); }
  Receiver& On(const char* name) { return *GetScene().Find(name)->GetComponent<Receiver>(); }
};

TEST_F(EventBindingTest, BoundCallsRunInOrderOnInvoke) {
  // Targets are given in three forms: the id of an object (10), the id of a component (11), and an
  // id written as a string ("11").
  ASSERT_TRUE(LoadSceneJson(Scene(R"({
      "onClick": [{"target": 10, "method": "Click"}, {"target": 11, "method": "Click"}],
      "onValue": [{"target": "11", "method": "SetValue"}, {"target": 10, "method": "Click"}]})")));
  Linker& button = ButtonLinker();
  button.onClick.Invoke();
  EXPECT_EQ(On("A").clicks, 1);
  EXPECT_EQ(On("B").clicks, 1);
  // One entry only: the second call of onClick went to B, not to A again.
  EXPECT_EQ(On("A").heard, std::vector<std::string>{"A.Click"});

  // A method without an argument may listen to an event that has one.
  button.onValue.Invoke(2.5f);
  EXPECT_EQ(On("B").lastValue, 2.5f);
  // The second click came from onValue: Click was called and the 2.5 dropped.
  EXPECT_EQ(On("A").clicks, 2);
}

TEST_F(EventBindingTest, ACallWithItsOwnIntPassesItWhateverTheEventCarries) {
  // An "int" in the call replaces the event's argument: onClick carries nothing and still passes
  // -1, onValue carries 2.5 and passes 7.
  ASSERT_TRUE(LoadSceneJson(Scene(R"({
      "onClick": [{"target": 11, "method": "SetCount", "int": -1}],
      "onValue": [{"target": 10, "method": "SetCount", "int": 7}]})")));
  ButtonLinker().onClick.Invoke();
  ButtonLinker().onValue.Invoke(2.5f);
  EXPECT_EQ(On("B").clicks, -1);
  EXPECT_EQ(On("A").clicks, 7);
}

TEST_F(EventBindingTest, AnObjectIdFindsTheBehaviourOfferingTheMethod) {
  // Object 10 carries a HookSpy before its Receiver; the binding must skip the spy.
  ASSERT_TRUE(LoadSceneJson(Scene(R"({"onValue": [{"target": 10, "method": "SetValue"}]})")));
  ASSERT_EQ(ButtonLinker().onValue.calls.size(), 1u);
  // What is stored is the behaviour itself, not the object the id named.
  EXPECT_EQ(ButtonLinker().onValue.calls[0].target.Get(), &On("A"));
  ButtonLinker().onValue.Invoke(-1.0f);
  EXPECT_EQ(On("A").lastValue, -1.0f);
}

TEST_F(EventBindingTest, ADestroyedTargetIsSkipped) {
  // The call to B stands first, so a target that is gone must not keep the call to A from running.
  ASSERT_TRUE(LoadSceneJson(Scene(R"({
      "onClick": [{"target": 12, "method": "Click"}, {"target": 10, "method": "Click"}]})")));
  GetScene().Destroy(*GetScene().Find("B"));
  Step();
  ASSERT_EQ(GetScene().Find("B"), nullptr);
  ButtonLinker().onClick.Invoke();
  EXPECT_EQ(On("A").clicks, 1);
}

struct BindingFault {
  const char* events;
  const char* expected;  // after the Linker's fields path
};

TEST_F(EventBindingTest, BadBindingsAreLoadErrors) {
  // Arguments are not converted: a float event does not suit SetCount, and an int of 1 does not
  // suit SetValue. Four cases share the message for a malformed call: no method, no target, a
  // method that is a number, and a call that is a bare string. Their expected text stops early, as
  // the log is only searched for it.
  const BindingFault cases[] = {
      {R"({"onClick": [{"target": 10, "method": "Nope"}]})",
       "onClick/0/target: the target has no behaviour offering method 'Nope'"},
      {R"({"onClick": [{"target": 13, "method": "Click"}]})",
       "onClick/0/target: the target has no behaviour offering method 'Click'"},
      {R"({"onValue": [{"target": 11, "method": "SetCount"}]})",
       "onValue/0/target: method 'SetCount' takes an int but the event passes a float"},
      {R"({"onClick": [{"target": 11, "method": "SetValue"}]})",
       "onClick/0/target: method 'SetValue' takes a float but the event passes nothing"},
      {R"({"onClick": [{"target": 11, "method": "SetValue", "int": 1}]})",
       "onClick/0/target: method 'SetValue' takes a float but the call passes an int"},
      {R"({"onClick": [{"target": 11, "method": "SetCount", "int": 1.5}]})",
       "onClick/0/int: expected an int, found 1.5"},
      {R"({"onClick": [{"target": 99, "method": "Click"}]})",
       "onClick/0/target: no object or component has id 99"},
      {R"({"onClick": [{"target": 10}]})", "onClick/0: expected {\"target\": id, \"method\""},
      {R"({"onClick": [{"method": "Click"}]})", "onClick/0: expected {\"target\": id, \"method\""},
      {R"({"onClick": [{"target": 10, "method": 4}]})",
       "onClick/0: expected {\"target\": id, \"method\""},
      {R"({"onClick": ["Click"]})", "onClick/0: expected {\"target\": id, \"method\""},
      {R"({"onClick": {"target": 10, "method": "Click"}})",
       "onClick: expected an array of calls, found an object"},
  };
  // Gives every failed load a scene to leave alone. The count of 1 below is Keeper; a bad scene
  // that got through would bring four objects.
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [{"name": "Keeper"}]})", "Keep"));
  for (const BindingFault& c : cases) {
    SCOPED_TRACE(c.events);
    // Several cases expect the same text, so a message left from an earlier one could hide a
    // missing report.
    Log().Clear();
    EXPECT_FALSE(LoadSceneJson(Scene(c.events), "Bad"));
    EXPECT_EQ(GetScene().ObjectCount(), 1u);
    EXPECT_TRUE(Log().Contains(std::string("scenes/Bad.json: /objects/0/components/0/fields/") +
                               c.expected));
  }
}

TEST_F(EventBindingTest, BindingsInATemplateCopyCallTheCopysBehaviour) {
  // Target 2 is the child object and target 3 the Receiver on it, so both kinds of id are tried
  // within a template.
  WriteAsset("templates/Panel.json", R"({"root": {"id": 1, "name": "Panel",
      "components": [{"type": "Linker", "fields": {
          "onClick": [{"target": 2, "method": "Click"}],
          "onValue": [{"target": 3, "method": "SetValue"}]}}],
      "children": [{"id": 2, "name": "Label", "components": [{"type": "Receiver", "id": 3}]}]}})");
  // Two copies are needed to see a wrong binding: only the second is invoked, and a call that
  // reached the first would show in its counters.
  SceneObject* first = Instantiate(TemplateRef{"Panel"}, Vec3(0), Quat(1, 0, 0, 0));
  SceneObject* second = Instantiate(TemplateRef{"Panel"}, Vec3(0), Quat(1, 0, 0, 0));
  ASSERT_TRUE(first && second);
  Receiver& firstLabel = *first->GetTransform().GetChild(0)->GetObject().GetComponent<Receiver>();
  Receiver& secondLabel = *second->GetTransform().GetChild(0)->GetObject().GetComponent<Receiver>();
  second->GetComponent<Linker>()->onClick.Invoke();
  second->GetComponent<Linker>()->onValue.Invoke(7.0f);
  EXPECT_EQ(firstLabel.clicks, 0);
  EXPECT_EQ(secondLabel.clicks, 1);
  EXPECT_EQ(secondLabel.lastValue, 7.0f);
  EXPECT_EQ(firstLabel.lastValue, 0.0f);
}

}  // namespace
}  // namespace sr::test
