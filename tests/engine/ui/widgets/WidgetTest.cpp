// Buttons, sliders, input fields and draw order, driven through the UI event system.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/SpriteSet.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiMesh.h"
#include "engine/ui/UiTestSupport.h"

namespace sr::test {
namespace {

// A 400×100 element in the middle of a 1080×1920 overlay at scale 1: x 340..740, y 910..1010.
class WidgetTest : public CanvasTest {
 protected:
  // At scale 1 a canvas unit is one pixel, and the pixel positions written out in these tests
  // depend on that.
  WidgetTest() { Use(RenderMode::Overlay, 1.0f); }
  // With anchors and pivot at the middle and no offset, each element lands in the same place, so
  // two widgets made this way would lie on top of each other.
  SceneObject& Widget(const std::string& name = "widget") {
    RectTransform& rect = Element(
        Layout{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 100}, {0, 0}}, nullptr, name);
    return rect.GetObject();
  }
  UiEventSystem& Ui() { return GetRuntime().GetUi(); }
  static constexpr Vec2 kInside{540.0f, 960.0f};
  // Left of and below the widget, so a pointer here is off it on both axes.
  static constexpr Vec2 kOutside{100.0f, 100.0f};
};

class ButtonTest : public WidgetTest {
 protected:
  // Members are initialised in the order of their declaration, so object has to stay declared
  // ahead of image and button, which are added to it.
  ButtonTest() : object(Widget("button")), image(Add<Image>(object)), button(Add<Button>(object)) {
    // All three listeners write to one log, so that the tests can check the order of the events as
    // well as their number.
    button.onClick.AddListener([this] { log.push_back("click"); });
    button.onPointerDown.AddListener([this] { log.push_back("down"); });
    button.onPointerUp.AddListener([this] { log.push_back("up"); });
  }
  SceneObject& object;
  Image& image;
  Button& button;
  std::vector<std::string> log;
};

TEST_F(ButtonTest, ClicksOnlyWhenReleasedOverIt) {
  Ui().PointerDown(kInside);
  // This is (690, 1000), still within the widget's 740 and 1010 limits. Releasing away from the
  // point of the press is still a click, and "click" comes after "up".
  Ui().PointerUp(kInside + Vec2(150.0f, 40.0f));
  EXPECT_EQ(log, (std::vector<std::string>{"down", "up", "click"}));
  log.clear();
  Ui().PointerDown(kInside);
  Ui().PointerUp(kOutside);
  EXPECT_EQ(log, (std::vector<std::string>{"down", "up"}));
  log.clear();
  // A press that began elsewhere does not belong to the button, so the release over it reports
  // nothing, not even "up".
  Ui().PointerDown(kOutside);
  Ui().PointerUp(kInside);
  EXPECT_TRUE(log.empty());
}

TEST_F(ButtonTest, NotInteractableIgnoresThePointerAndLooksDisabled) {
  button.interactable = false;
  Ui().PointerDown(kInside);
  Ui().PointerUp(kInside);
  EXPECT_TRUE(log.empty());
  // The tint is brought up to date by a frame, while the events above arrive directly from the
  // pointer calls.
  Step();
  EXPECT_EQ(image.tint, button.disabledColor);
}

TEST_F(ButtonTest, ShowsThePressedLookWhileHeldOverIt) {
  button.pressedSprite = "down";
  // Touches are queued and take effect in the next Step, which also updates the look, so each one
  // here is followed by a step.
  PushTouchDown(kInside);
  Step();
  EXPECT_TRUE(button.IsPressed());
  EXPECT_EQ(image.tint, button.pressedColor);
  EXPECT_EQ(image.overrideSprite, "down");
  // Sliding off drops the pressed look but does not end the press: coming back restores it, and
  // releasing then still clicks.
  PushTouchMove(kOutside);
  Step();
  EXPECT_FALSE(button.IsPressed());
  EXPECT_EQ(image.tint, button.normalColor);
  PushTouchMove(kInside);
  Step();
  EXPECT_EQ(image.tint, button.pressedColor);
  PushTouchUp(kInside);
  Step();
  EXPECT_EQ(image.tint, button.normalColor);
  // The pressed sprite is an override that is emptied on release, so the image's own sprite is
  // left as it was.
  EXPECT_EQ(image.overrideSprite, "");
  // Leaving and returning adds no further "down" or "up"; the whole gesture counts as one press.
  EXPECT_EQ(log, (std::vector<std::string>{"down", "up", "click"}));
}

class SliderTest : public WidgetTest {
 protected:
  SliderTest() : object(Widget("slider")), slider(Add<Slider>(object)) {
    Add<Image>(object);
    slider.onValueChanged.AddListener([this](float v) { changes.push_back(v); });
  }
  SceneObject& object;
  Slider& slider;
  std::vector<float> changes;
};

TEST_F(SliderTest, MapsThePointerAlongItsWidthAndClamps) {
  slider.minValue = 10.0f;
  slider.maxValue = 20.0f;
  // Starts at neither end and without a notification, so that the press at the left edge is a real
  // change and gives the first entry in the list.
  slider.SetValueWithoutNotify(12.0f);
  // The value is minValue plus the share of the width times the range. X 340 is the left edge and
  // gives 10; x 540 is 200 of 400 along and gives 10 + 0.5 * 10 = 15.
  Ui().PointerDown({340.0f, 960.0f});
  EXPECT_FLOAT_EQ(slider.Value(), 10.0f);
  Ui().PointerMove({540.0f, 2000.0f});  // the drag follows x wherever the pointer goes
  EXPECT_FLOAT_EQ(slider.Value(), 15.0f);
  Ui().PointerMove({740.0f, 960.0f});
  EXPECT_FLOAT_EQ(slider.Value(), 20.0f);
  Ui().PointerMove({1000.0f, 960.0f});
  EXPECT_FLOAT_EQ(slider.Value(), 20.0f);
  Ui().PointerMove({0.0f, 960.0f});
  EXPECT_FLOAT_EQ(slider.Value(), 10.0f);
  Ui().PointerUp({0.0f, 960.0f});
  // Six pointer calls give four notifications: x 1000 clamps to the 20 already held, and the
  // release does not change the value.
  EXPECT_EQ(changes, (std::vector<float>{10.0f, 15.0f, 20.0f, 10.0f}));
}

TEST_F(SliderTest, WholeNumbersRoundAndOnlyChangesNotify) {
  slider.maxValue = 10.0f;
  slider.wholeNumbers = true;
  // 2.6 rounds to 3 and notifies. 3.2 rounds to 3 as well and stays silent, because the comparison
  // uses the rounded value. -4 is clamped to the default minimum of 0 and notifies.
  slider.SetValue(2.6f);
  slider.SetValue(3.2f);
  slider.SetValue(-4.0f);
  slider.SetValueWithoutNotify(7.0f);
  EXPECT_FLOAT_EQ(slider.Value(), 7.0f);
  EXPECT_EQ(changes, (std::vector<float>{3.0f, 0.0f}));
}

TEST_F(SliderTest, FillAndHandleFollowTheValue) {
  SceneObject& fill = Element(Layout{}, &object.GetTransform(), "fill").GetObject();
  SceneObject& handle = Element(Layout{}, &object.GetTransform(), "handle").GetObject();
  // Both rects are assigned before SetValue, since it is the change of value that moves their
  // anchors.
  slider.fillRect = fill.GetComponent<RectTransform>();
  slider.handleRect = handle.GetComponent<RectTransform>();
  slider.SetValue(0.25f);
  // The fill stretches from the left edge to the value's share of the range. The handle gets both
  // anchors at that share, so it moves without being stretched.
  EXPECT_FLOAT_EQ(fill.GetComponent<RectTransform>()->AnchorMin().x, 0.0f);
  EXPECT_FLOAT_EQ(fill.GetComponent<RectTransform>()->AnchorMax().x, 0.25f);
  EXPECT_FLOAT_EQ(handle.GetComponent<RectTransform>()->AnchorMin().x, 0.25f);
  EXPECT_FLOAT_EQ(handle.GetComponent<RectTransform>()->AnchorMax().x, 0.25f);
}

class InputFieldTest : public WidgetTest {
 protected:
  // The comma operator puts the Image on the object first and then yields the InputField for the
  // reference. The label sits on a child object, and the declaration order object, field, label
  // has to be kept.
  InputFieldTest()
      : object(Widget("field")),
        field((Add<Image>(object), Add<InputField>(object))),
        label(Add<Text>(Element(Layout{}, &object.GetTransform(), "label").GetObject())) {
    field.textComponent = &label;
    field.onValueChanged.AddListener([this](const std::string& s) { changes.push_back(s); });
    field.onEndEdit.AddListener([this](const std::string& s) { ends.push_back(s); });
  }
  // Press and release each get a frame of their own, so the field sees the key go down and the
  // same key can be typed twice in a row. A Shift held by the caller stays down throughout.
  void Key(KeyCode key) {
    PushKeyDown(key);
    Step();
    PushKeyUp(key);
    Step();
  }
  SceneObject& object;
  InputField& field;
  Text& label;
  std::vector<std::string> changes, ends;
};

TEST_F(InputFieldTest, TypesOnlyWhenFocusedByAClick) {
  // Nothing has the focus yet, so this key is lost and must not turn up in the text later.
  Key(KeyCode::A);
  EXPECT_EQ(field.GetText(), "");
  Ui().PointerDown(kInside);
  Ui().PointerUp(kInside);
  ASSERT_TRUE(field.IsFocused());
  Key(KeyCode::H);
  PushKeyDown(KeyCode::LeftShift);
  Key(KeyCode::I);
  PushKeyUp(KeyCode::LeftShift);
  Key(KeyCode::Alpha7);
  Key(KeyCode::Space);
  EXPECT_EQ(field.GetText(), "hI7 ");
  // The caret is shown as a bar in the label's text only; GetText does not contain it.
  EXPECT_EQ(label.text, "hI7 |");
  Key(KeyCode::Backspace);
  Key(KeyCode::Backspace);
  EXPECT_EQ(field.GetText(), "hI");
  // Each key that alters the text notifies once with the whole new text, whether it adds or
  // removes a character.
  EXPECT_EQ(changes, (std::vector<std::string>{"h", "hI", "hI7", "hI7 ", "hI7", "hI"}));
  // Return ends the edit: the focus goes, onEndEdit fires once with the final text, and the bar
  // leaves the label.
  Key(KeyCode::Return);
  EXPECT_FALSE(field.IsFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"hI"}));
  EXPECT_EQ(label.text, "hI");
}

TEST_F(InputFieldTest, CharacterLimitCutsTypingAndBackspaceOnEmptyIsQuiet) {
  field.characterLimit = 3;
  field.Focus();
  // The limit cuts the string to what fits, and the insertion notifies once for the whole piece,
  // not for each character. With the field full, the "x" below changes nothing and is silent.
  field.Type("abcdef");
  EXPECT_EQ(field.GetText(), "abc");
  field.Type("x");
  EXPECT_EQ(changes, (std::vector<std::string>{"abc"}));
  field.SetTextWithoutNotify("");
  // There is nothing to remove, so the count stays at the one notification from typing.
  field.Backspace();
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(InputFieldTest, APressElsewhereEndsTheEdit) {
  field.Focus();
  field.Type("ok");
  // The press hits no widget at all, and that is enough to take the focus away and report the edit
  // as ended.
  PushTouchDown(kOutside);
  Step();
  EXPECT_FALSE(field.IsFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"ok"}));
}

TEST_F(InputFieldTest, ThePlaceholderShowsOnlyWhileEmptyAndUnfocused) {
  Text& hint = Add<Text>(Element(Layout{}, &object.GetTransform(), "hint").GetObject());
  field.placeholder = &hint;
  field.SetText("");
  EXPECT_TRUE(hint.IsEnabled());
  field.Focus();
  EXPECT_FALSE(hint.IsEnabled());
  // After this the field loses the focus but is no longer empty, so the hint has to stay hidden:
  // both conditions are needed to show it.
  field.Type("a");
  field.Unfocus();
  EXPECT_FALSE(hint.IsEnabled());
  field.SetText("");
  EXPECT_TRUE(hint.IsEnabled());
}

// Edits of "hello" with the caret at its end, one key at a time ("S-" holds Shift).
TEST_F(InputFieldTest, CaretKeysSelectionAndTypingEditAtTheCaret) {
  // A limit of 0 means no limit. Without a selection, its start and end both equal the caret.
  struct Case {
    const char* keys;
    int limit;
    const char* text;
    int caret, selectionStart, selectionEnd;
  };
  // An arrow without Shift collapses a selection to its edge and does not step on from the caret:
  // after two "S-left" the selection is 3..5 and "left" gives 3, not 2. In the last row A replaces
  // "h" (5 letters), B fills the limit of 6, and C is refused.
  const Case cases[] = {
      {"home X", 0, "Xhello", 1, 1, 1},
      {"left left backspace", 0, "helo", 2, 2, 2},
      {"left delete", 0, "hell", 4, 4, 4},
      {"end delete", 0, "hello", 5, 5, 5},
      {"S-left S-left S-left Z", 0, "heZ", 3, 3, 3},
      {"home S-end delete", 0, "", 0, 0, 0},
      {"S-left S-left left", 0, "hello", 3, 3, 3},
      {"S-home right", 0, "hello", 5, 5, 5},
      {"S-left S-left backspace", 0, "hel", 3, 3, 3},
      {"home S-right S-right", 0, "hello", 2, 0, 2},
      {"left left S-left S-left A B C", 7, "hABClo", 4, 4, 4},
      {"home S-right A B C", 6, "ABello", 2, 2, 2},  // room for one more than the selection
  };
  const std::map<std::string, KeyCode> names = {{"home", KeyCode::Home},
                                                {"end", KeyCode::End},
                                                {"left", KeyCode::LeftArrow},
                                                {"right", KeyCode::RightArrow},
                                                {"delete", KeyCode::Delete},
                                                {"backspace", KeyCode::Backspace},
                                                {"X", KeyCode::X},
                                                {"Z", KeyCode::Z},
                                                {"A", KeyCode::A},
                                                {"B", KeyCode::B},
                                                {"C", KeyCode::C}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    field.characterLimit = c.limit;
    field.SetTextWithoutNotify("hello");
    // Focusing after the text is set puts the caret behind the "o", where every row of the table
    // starts.
    field.Focus();
    std::istringstream keys(c.keys);
    for (std::string key; keys >> key;) {
      // The search can match at position 0 only, which makes it a test for the prefix. "S-left"
      // then splits into a held Shift and the name "left".
      const bool shift = key.rfind("S-", 0) == 0;
      const std::string name = shift ? key.substr(2) : key;
      if (shift) PushKeyDown(KeyCode::LeftShift);
      // Letters are typed in capitals, as Shift + letter.
      const bool capital = name.size() == 1;
      // Letters use the right Shift so that their press and release do not disturb the left one,
      // which stands for the "S-" prefix.
      if (capital) PushKeyDown(KeyCode::RightShift);
      // A key name missing from the map throws here, so a misspelt row cannot pass unnoticed.
      Key(names.at(name));
      if (shift) PushKeyUp(KeyCode::LeftShift);
      if (capital) PushKeyUp(KeyCode::RightShift);
    }
    EXPECT_EQ(field.GetText(), c.text);
    EXPECT_EQ(field.CaretPosition(), c.caret);
    EXPECT_EQ(field.SelectionStart(), c.selectionStart);
    EXPECT_EQ(field.SelectionEnd(), c.selectionEnd);
    // Closes the edit, so that the next row's Focus begins a new one with a fresh caret.
    field.Unfocus();
  }
}

TEST_F(InputFieldTest, APressPlacesTheCaretADragSelectsAndTypingReplacesTheSelection) {
  // Left alignment and a label as wide as the field tie the text to the field's left edge, so
  // pixel positions can be turned into caret positions.
  label.alignment = TextAlign::Left;
  label.GetComponent<RectTransform>()->SetSizeDelta({400.0f, 100.0f});
  field.SetText("hello");
  // SetText above notifies as well; clearing leaves only the change made by typing over the
  // selection.
  changes.clear();
  // The field spans x 340..740; the left-aligned label starts at its left edge.
  Ui().PointerDown({342.0f, 960.0f});
  EXPECT_TRUE(field.IsFocused());
  // The press is two pixels from the left edge, ahead of the middle of the first letter. It
  // focuses the field and sets the caret before any release.
  EXPECT_EQ(field.CaretPosition(), 0);
  EXPECT_EQ(label.text, "|hello");
  // Far to the right of the last letter, so the moving end of the selection goes to 5 while the
  // pressed end stays at 0.
  Ui().PointerMove({738.0f, 960.0f});
  Ui().PointerUp({738.0f, 960.0f});
  EXPECT_EQ(field.SelectionStart(), 0);
  EXPECT_EQ(field.SelectionEnd(), 5);
  EXPECT_EQ(label.text, "hello") << "no caret bar while a selection shows";
  UiDrawList list;
  BuildUiDrawList(GetScene(), list);
  EXPECT_GT(list.indices.size(), 6u) << "the selection is shaded";
  // A press inside the word lands between characters, neither at an end.
  Ui().PointerDown({380.0f, 960.0f});
  Ui().PointerUp({380.0f, 960.0f});
  EXPECT_GT(field.CaretPosition(), 0);
  EXPECT_LT(field.CaretPosition(), 5);
  // Characters 1 to 3, "ell", give way to "ipp": "h" + "ipp" + "o". The caret ends behind the
  // inserted text at 1 + 3 = 4, and the replacement counts as a single change.
  field.Select(1, 4);
  field.Type("ipp");
  EXPECT_EQ(field.GetText(), "hippo");
  EXPECT_EQ(field.CaretPosition(), 4);
  EXPECT_EQ(changes, (std::vector<std::string>{"hippo"}));
}

TEST_F(WidgetTest, PreserveAspectFitsTheSpriteInsideTheRect) {
  std::vector<Sprite> sprites(1);
  sprites[0].name = "wide";
  sprites[0].size = Vec2(200.0f, 100.0f);
  SceneObject& object = Widget();
  object.GetComponent<RectTransform>()->SetSizeDelta(Vec2(100.0f, 100.0f));
  Image& image = Add<Image>(object);
  image.SetSpriteSet(std::make_shared<SpriteSet>("set", UiTexture::White(), sprites));
  image.sprite = "wide";
  EXPECT_EQ(image.DrawRect().size, Vec2(100.0f, 100.0f));
  image.preserveAspect = true;
  // The sprite is twice as wide as high, so in a 100 by 100 rect the width decides: 100 by 50. It
  // is centred around the pivot, which puts y at -25 to 25.
  EXPECT_EQ(image.DrawRect().min, Vec2(-50.0f, -25.0f));
  EXPECT_EQ(image.DrawRect().size, Vec2(100.0f, 50.0f));
}

// A camera-space canvas puts its elements on the same pixels as an overlay of the same scale.
TEST_F(WidgetTest, CameraSpaceCanvasesDrawWhereOverlaysWould) {
  Add<Image>(Widget());
  // Switches the canvas after the image has been added, so the same element is drawn through the
  // camera.
  Use(RenderMode::CameraSpace, 1.0f);
  UiDrawList list;
  BuildUiDrawList(GetScene(), list);
  ASSERT_EQ(list.vertices.size(), 4u);
  // Vertices 0 and 2 are opposite corners of the quad. The tolerance allows for rounding on the
  // way through the camera's projection.
  EXPECT_NEAR(list.vertices[0].position.x, 340.0f, 0.05f);
  EXPECT_NEAR(list.vertices[0].position.y, 910.0f, 0.05f);
  EXPECT_NEAR(list.vertices[2].position.x, 740.0f, 0.05f);
  EXPECT_NEAR(list.vertices[2].position.y, 1010.0f, 0.05f);
}

// Canvases draw by sortOrder whatever their hierarchy order; each canvas's quads stay together.
TEST_F(WidgetTest, CanvasesDrawInSortOrder) {
  canvas.sortOrder = 3;
  Image& first = Add<Image>(Widget());
  first.color = Color{1, 0, 0, 1};
  SceneObject& otherObject = Create("other canvas");
  Canvas& other = Add<Canvas>(otherObject);
  Add<RectTransform>(otherObject);
  other.SetScaleFactor(1.0f);
  // The canvas created last gets the lower order, so creation order and draw order disagree and
  // only sorting can produce the expected result.
  other.sortOrder = -2;
  Image& second = Add<Image>(Element(Layout{}, &otherObject.GetTransform(), "low").GetObject());
  second.color = Color{0, 0, 1, 1};
  UiDrawList list;
  BuildUiDrawList(GetScene(), list);
  ASSERT_EQ(list.canvases.size(), 2u);
  EXPECT_EQ(list.canvases[0], &other);
  EXPECT_EQ(list.canvases[1], &canvas);
  ASSERT_EQ(list.vertices.size(), 8u);
  // Each quad has four vertices: 0 to 3 belong to the canvas drawn first, 4 to 7 to the one on
  // top.
  EXPECT_EQ(list.vertices[0].color, second.color);
  EXPECT_EQ(list.vertices[4].color, first.color);
  EXPECT_EQ(list.batches.size(), 1u);  // one batch, whatever the textures
  // The overlay's element lands at its pixel rect.
  EXPECT_EQ(list.vertices[4].position, Vec2(340.0f, 910.0f));
  EXPECT_EQ(list.vertices[6].position, Vec2(740.0f, 1010.0f));
}

// A label keeps its layout between frames; every change it depends on shows in the next one.
TEST_F(WidgetTest, TextDrawsWhatItHoldsAfterEachChange) {
  SceneObject& object = Widget("label");
  Text& label = Add<Text>(object);
  label.text = "ab";
  // Each call fills a new list, so anything carried from one call to the next is held by the
  // label.
  auto draw = [&] {
    UiDrawList list;
    BuildUiDrawList(GetScene(), list);
    return list.vertices;
  };
  const std::vector<UiVertex> first = draw();
  ASSERT_EQ(first.size(), 8u) << "two glyphs, one quad each (the UI font must load)";
  EXPECT_EQ(draw().size(), first.size());  // drawn again unchanged: the same quads
  EXPECT_EQ(draw()[0].position, first[0].position);

  label.text = "abcd";
  EXPECT_EQ(draw().size(), 16u);
  // Going back to the earlier text has to give the earlier positions, with nothing left of the
  // longer string.
  label.text = "ab";
  const std::vector<UiVertex> again = draw();
  ASSERT_EQ(again.size(), 8u);
  EXPECT_EQ(again[0].position, first[0].position);

  label.fontSize *= 2.0f;
  const std::vector<UiVertex> bigger = draw();
  ASSERT_EQ(bigger.size(), 8u);
  // The distance between opposite corners is the width of the first glyph's quad, which grows with
  // the font size.
  EXPECT_GT(bigger[2].position.x - bigger[0].position.x, first[2].position.x - first[0].position.x);

  // Restores the size, so that only the move separates this drawing from the first one.
  label.fontSize /= 2.0f;
  object.GetComponent<RectTransform>()->SetAnchoredPosition(Vec2(100.0f, 0.0f));
  const std::vector<UiVertex> moved = draw();
  ASSERT_EQ(moved.size(), 8u);
  EXPECT_NEAR(moved[0].position.x, first[0].position.x + 100.0f, 0.01f);

  label.alignment = TextAlign::Left;
  // Compared with the moved label, since the offset of 100 is still in force; only the alignment
  // differs.
  EXPECT_LT(draw()[0].position.x, moved[0].position.x);
}

// An outline draws eight rim copies of every glyph under the glyphs themselves, in the rim's
// colour faded with the label, and nothing extra without one.
TEST_F(WidgetTest, TextOutlineDrawsARimUnderEveryGlyph) {
  SceneObject& object = Widget("label");
  Text& label = Add<Text>(object);
  label.text = "ab";
  label.color = {1, 1, 1, 0.5f};
  auto draw = [&] {
    UiDrawList list;
    BuildUiDrawList(GetScene(), list);
    return list.vertices;
  };
  const std::vector<UiVertex> plain = draw();
  ASSERT_EQ(plain.size(), 8u);
  label.outlineColor = {0.1f, 0.0f, 0.3f, 0.8f};
  // The colour alone is not enough: the width starts at zero and no rim vertices are added.
  EXPECT_EQ(draw().size(), 8u) << "an outline of no width draws nothing";
  label.outlineWidth = 3.0f;
  const std::vector<UiVertex> rimmed = draw();
  // Two glyphs with eight copies of four vertices make 64 rim vertices, on top of the 8 of the
  // glyphs.
  ASSERT_EQ(rimmed.size(), 8u + 2u * 8u * 4u);
  const size_t rims = rimmed.size() - plain.size();
  // The label's alpha multiplies the rim's: 0.5 * 0.8 = 0.4. The red, green and blue of the rim
  // are not touched by the label's colour.
  for (size_t i = 0; i < rims; ++i)
    ASSERT_EQ(rimmed[i].color, (Color{0.1f, 0.0f, 0.3f, 0.4f})) << i;
  float reach = 0.0f;
  // The remainder by 4 pairs each rim vertex with the same corner of the plain first glyph, so the
  // difference is the pure offset of that copy.
  for (size_t i = 0; i < 8u * 4u; ++i)  // the first glyph's eight copies come first
    reach = std::max(reach, std::abs(rimmed[i].position.x - plain[i % 4].position.x));
  EXPECT_NEAR(reach, 3.0f, 0.01f) << "the first glyph's rims reach the outline's width";
  // Later quads cover earlier ones, so the glyphs have to come after all the rims, in the same
  // order as without an outline.
  for (size_t i = 0; i < plain.size(); ++i)
    EXPECT_EQ(rimmed[rims + i].position, plain[i].position) << "the glyphs stay on top, unmoved";
}

}  // namespace
}  // namespace sr::test
