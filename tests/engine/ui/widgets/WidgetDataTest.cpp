// Widgets built from scene data: fields, references and event bindings.

#include <gtest/gtest.h>

#include "engine/data/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiTypes.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

/// Counts the calls that data binds to it.
class ClickCounter final : public Behaviour {
 public:
  // Scene data names a method by these strings, so they have to match the "method" entries in the
  // JSON below.
  static void Describe(TypeBuilder<ClickCounter>& type) {
    type.Method("Clicked", &ClickCounter::Clicked).Method("Volume", &ClickCounter::Volume);
  }
  void Clicked() { ++clicks; }
  void Volume(float v) { volume = v; }
  int clicks = 0;
  // Starts at a value the slider test does not expect, so a binding that never fired cannot pass
  // for one that did.
  float volume = -1.0f;
};

class WidgetDataTest : public EngineTest {
 protected:
  // The loader looks components up by type name, so the UI types and the counter have to be
  // registered before a scene that uses them is loaded.
  WidgetDataTest() {
    RegisterUiTypes();
    TypeRegistry::Global().Register<ClickCounter>("WidgetDataClickCounter");
  }
};

TEST_F(WidgetDataTest, AMenuLoadsAndItsBindingsFire) {
  // Bindings refer to their target by id, here 9 for the counter. Three fields are out of bounds
  // on purpose: the slider's 15 exceeds its maximum of 10, the six letters of the input exceed its
  // limit of 4, and the sprite set "Nope" does not exist. If loading fails, the first log line is
  // printed.
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [
    {"id": 9, "name": "Counter", "components": [{"type": "WidgetDataClickCounter"}]},
    {"id": 1, "name": "Canvas", "components": [
       {"type": "Canvas", "fields": {"scaleMode": 0, "scaleFactor": 1}}, {"type": "RectTransform"}],
     "children": [
       {"id": 2, "name": "Play", "components": [
          {"type": "RectTransform", "fields": {"sizeDelta": [400, 100]}},
          {"type": "Image", "fields": {"color": [0, 0, 1], "cornerRadius": 30,
                                       "shadowColor": [0, 0, 0, 0.3]}},
          {"type": "Button", "fields": {"onClick": [{"target": 9, "method": "Clicked"}],
                                        "pressedColor": [0.5, 0.5, 0.5]}}],
        "children": [{"name": "Label", "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                                               "sizeDelta": [0, 0]}},
          {"type": "Text", "fields": {"text": "Play", "fontSize": 64, "bold": true,
                                      "alignment": 0, "verticalAlignment": 2,
                                      "raycastTarget": false}}]}]},
       {"id": 3, "name": "Volume", "components": [
          {"type": "RectTransform", "fields": {"sizeDelta": [400, 50],
                                               "anchoredPosition": [0, -300]}},
          {"type": "Image"},
          {"type": "Slider", "fields": {"maxValue": 10, "value": 15, "wholeNumbers": true,
                                        "onValueChanged": [{"target": 9, "method": "Volume"}]}}]},
       {"name": "Name", "components": [
          {"type": "RectTransform", "fields": {"anchoredPosition": [0, 300]}},
          {"type": "Image"},
          {"type": "InputField", "fields": {"text": "abcdef", "characterLimit": 4}}]},
       {"name": "Digits", "components": [
          {"type": "RectTransform", "fields": {"anchoredPosition": [0, 600]}},
          {"type": "RichText", "fields": {"text": "<sprite=1>", "spriteSet": "Nope"}}]}]}
  ]})"))
      << (Log().Lines().empty() ? "" : Log().Lines().front().text);
  auto* counter = GetScene().Find("Counter")->GetComponent<ClickCounter>();
  auto* slider = GetScene().Find("Volume")->GetComponent<Slider>();
  EXPECT_FLOAT_EQ(slider->Value(), 10.0f) << "the loaded value is brought into range";
  EXPECT_EQ(GetScene().Find("Name")->GetComponent<InputField>()->GetText(), "abcd");
  const Text* label = GetScene().Find("Label")->GetComponent<Text>();
  // The data stores both alignments as plain numbers, 0 for Left and 2 for Bottom. Reordering
  // either enum would silently change the meaning of existing scenes, and these two checks would
  // catch it.
  EXPECT_EQ(label->alignment, TextAlign::Left);
  EXPECT_EQ(label->verticalAlignment, TextVerticalAlign::Bottom);

  UiEventSystem& ui = GetRuntime().GetUi();
  // The test runs no Step, so it asks for the layout itself before aiming at pixel positions.
  ui.UpdateLayouts();
  ui.PointerDown({540, 960});  // on the label, which lets the press through to the button
  ui.PointerUp({540, 960});
  EXPECT_EQ(counter->clicks, 1);
  // The slider is 400 wide around x 540, so it starts at 340 and x 640 lies 300 units along it:
  // 300 / 400 * 10 = 7.5. Its anchored y of -300 puts it at screen y 660, as y grows upwards.
  ui.PointerDown({540 + 100, 960 - 300});
  ui.PointerUp({540 + 100, 960 - 300});
  EXPECT_FLOAT_EQ(counter->volume, 8.0f);  // 3/4 of the way: 7.5 rounds to 8
  // A label whose sprite set is missing is reported and draws no sprite.
  EXPECT_EQ(GetScene().Find("Digits")->GetComponent<RichText>()->Layout().glyphs.size(), 0u);
  // The lookup of a missing set does not stop the scene from loading; it leaves a message that
  // names the set.
  EXPECT_TRUE(Log().Contains("sprite set 'Nope'"));
}

}  // namespace
}  // namespace sr::test
