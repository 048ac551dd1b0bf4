// The floating numbers: digit tags, the spawner, the rise cycle, the last phase, the theme list
// and the preview; then the shipped scene driven by taps, a drag and typing.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/SpriteSet.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiTexture.h"
#include "floating_text/FloatingTextManager.h"
#include "floating_text/FloatingTextSelfer.h"
#include "floating_text/NumberConverter.h"
#include "floating_text/NumberUIManager.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

using sr::SceneObject;
using sr::Vec2;
using sr::Vec3;

// Builds the expected text on its own: "42" becomes "<sprite=4><sprite=2>", ten characters for
// each digit.
std::string Tags(const std::string& digits) {
  std::string tags;
  for (char c : digits)
    tags += std::string("<sprite=") + c + ">";
  return tags;
}

TEST(NumberConverterTest, WritesOneTagPerDigitAndDropsTheSign) {
  // INT_MIN is the hard case, since its magnitude does not fit in an int and negating it would
  // overflow. Zero still has to give one digit.
  const std::pair<int, const char*> cases[] = {{305, "305"}, {-45, "45"}, {0, "0"},
                                               {-7, "7"},    {10, "10"},  {INT_MIN, "2147483648"}};
  for (const auto& [number, digits] : cases)
    EXPECT_EQ(NumberConverter::ConvertNumberToString(number), Tags(digits)) << number;
}

// Three code-made themes T0..T2, a theme list in the scene, and the floating-text template
// written to the test's assets.
class FloatingTextTest : public sr::test::EngineTest {
 protected:
  FloatingTextTest() {
    for (const char* name : {"T0", "T1", "T2"}) {
      // Sprite i is named after digit i, so the number in a tag is the digit it shows.
      std::vector<sr::Sprite> digits(10);
      for (int i = 0; i < 10; ++i)
        digits[static_cast<size_t>(i)].name = std::to_string(i);
      sr::SpriteSets::Add(
          std::make_shared<sr::SpriteSet>(name, sr::UiTexture::White(), std::move(digits)));
    }
    WriteAsset("templates/Entry.json", R"({"root": {"name": "Entry", "components": [
        {"type": "RectTransform"}, {"type": "Image"}, {"type": "ScrollItemManager"}],
      "children": [{"name": "numberText", "components": [
        {"type": "RectTransform"}, {"type": "RichText"}]}]}})");
    // Ranges with equal ends take the chance out of the sideways offset (0) and the growth (0.5).
    // A text rises for 0.5 seconds, pauses for 0.25, then fades for 1 while growing for 2, so it
    // lives about 2.75 seconds.
    WriteAsset("templates/Floater.json", R"({"root": {"name": "Floater", "components": [
        {"type": "RichText"},
        {"type": "FloatingTextSelfer", "fields": {"YPosRandomLimit": [100, 300],
          "XPosRandomLimit": [0, 0], "MotionDuration": 0.5, "ScalingRandomLimit": [0.5, 0.5],
          "ScalingDuration": 2, "FadingDuration": 1, "StoppingDuration": 0.25,
          "YIncrement": 100}}]}})");
    SceneObject& list = Create("List");
    SceneObject& output = Create("Output");
    preview = &Add<sr::RichText>(output);
    preview->text = "before";
    themeName = &Add<sr::RichText>(Create("ThemeName"));
    SceneObject& managerObject = Create("NumberUIManager");
    themes = &Add<NumberUIManager>(managerObject);
    themes->outputText = preview;
    themes->themeNameText = themeName;
    themes->itemTemplate.name = "Entry";
    // The position in this list is the index that ChangeNumberTheme takes, and also the order of
    // the entries under "List".
    themes->NumberSpriteAssets = {"T0", "T1", "T2"};
    themes->scrollContentsParent = &list.GetTransform();
    twoD = &Create("TwoD").GetTransform();
    twoD->SetPosition({300, 400, 0});
    threeD = &Create("ThreeD").GetTransform();
    threeD->SetPosition({1, 2, 3});
    worldParent = &Create("WorldParent").GetTransform();
    SceneObject& spawnerObject = Create("FloatingTextManager");
    spawner = &Add<FloatingTextManager>(spawnerObject);
    spawner->textFloaterTemplate.name = "Floater";
    spawner->TwoDObject = twoD;
    spawner->ThreeDObject = threeD;
    spawner->ThreeDParent = worldParent;
    // Runs the first frame only after all references and template names are set, so the tests find
    // the theme list already filled.
    Step();
  }
  // The floating text spawned last under `parent`.
  SceneObject* Last(sr::Transform& parent) {
    // Relies on new children being added at the end. The result is null when the parent has none.
    const auto& children = parent.Children();
    return children.empty() ? nullptr : &children.back()->GetObject();
  }
  std::vector<sr::Image*> EntryImages() {
    std::vector<sr::Image*> images;
    for (sr::Transform* child : GetScene().Find("List")->GetTransform().Children())
      images.push_back(child->GetObject().GetComponent<sr::Image>());
    return images;
  }

  sr::RichText* preview = nullptr;
  sr::RichText* themeName = nullptr;
  NumberUIManager* themes = nullptr;
  FloatingTextManager* spawner = nullptr;
  sr::Transform* twoD = nullptr;
  sr::Transform* threeD = nullptr;
  sr::Transform* worldParent = nullptr;
};

TEST_F(FloatingTextTest, SpawnsARandomNumberAtTheScreenOrTheWorldPointInTheChosenTheme) {
  themes->ChangeNumberTheme(1);
  // Kind 2 spawns under the spawner at the TwoD point; the loop below uses 3 and 0, and both go to
  // the world parent at the ThreeD point.
  spawner->CreateFloater(2);
  SceneObject* screen = Last(spawner->GetTransform());
  ASSERT_NE(screen, nullptr);
  EXPECT_FLOAT_EQ(screen->GetTransform().Position().x, 300.0f);
  auto* label = screen->GetComponent<sr::RichText>();
  EXPECT_EQ(label->GetSpriteSet()->Name(), "T1");
  themes->ChangeNumberTheme(2);
  // The theme is taken when the text is spawned, so a later choice affects new texts only.
  EXPECT_EQ(label->GetSpriteSet()->Name(), "T1") << "a floating text keeps its theme";
  for (int i = 0; i < 40; ++i)
    spawner->CreateFloater(i % 2 == 0 ? 3 : 0);
  ASSERT_EQ(worldParent->Children().size(), 40u);
  for (sr::Transform* text : worldParent->Children()) {
    const auto* world = text->GetObject().GetComponent<sr::RichText>();
    EXPECT_EQ(world->GetSpriteSet()->Name(), "T2");
    // 11..998: two or three digits, never 999 or a single digit.
    const std::string& tags = world->text;
    // Ten characters per digit: 20 stands for two digits and 30 for three.
    EXPECT_TRUE(tags.size() == 20u || tags.size() == 30u) << tags;
    EXPECT_NE(tags, Tags("999"));
    EXPECT_FLOAT_EQ(text->Position().x, 1.0f);
    EXPECT_FLOAT_EQ(text->Position().z, 3.0f);
  }
}

TEST_F(FloatingTextTest, TextsRisingOneAfterAnotherClimbOneHundredThenTwoHundredAndWrap) {
  std::vector<float> rises;
  // Each text is gone before the next one starts, so the cycle moves on every time. From 100 it
  // adds the YIncrement of 100 to reach 200; a further step would reach the upper limit of 300,
  // and it goes back to 100.
  for (int i = 0; i < 5; ++i) {
    spawner->CreateFloater(3);
    SceneObject* text = Last(*worldParent);
    // Read after the spawn, which has already taken the first of about 30 steps. The measured rise
    // is therefore short by a thirtieth, which the tolerance below allows for.
    const float start = text->GetTransform().Position().y;
    Simulate(0.5);  // the rise
    rises.push_back(text->GetTransform().Position().y - start);
    // Longer than the 0.25 pause and the 2 second growth together, so the text has destroyed
    // itself by then.
    Simulate(4.0);  // pause, fade, gone
  }
  const float expected[] = {100, 200, 100, 200, 100};
  ASSERT_EQ(rises.size(), 5u);
  for (size_t i = 0; i < rises.size(); ++i)
    EXPECT_NEAR(rises[i], expected[i], expected[i] / 30.0f + 0.01f) << "text " << i;
  EXPECT_TRUE(worldParent->Children().empty()) << "each destroyed itself";
}

TEST_F(FloatingTextTest, TextsStartedBeforeTheFirstFinishesRisingShareItsHeight) {
  spawner->CreateFloater(3);
  SceneObject* first = Last(*worldParent);
  // Each rise takes its first step at the spawn: one frame's worth, 100 / 30, already done.
  const float a = first->GetTransform().Position().y - 100.0f / 30.0f;
  Step();
  // One frame after the first, which is still rising. The height moves on only when a rise
  // finishes, so this text gets 100 too, not 200.
  spawner->CreateFloater(3);
  SceneObject* second = Last(*worldParent);
  const float b = second->GetTransform().Position().y - 100.0f / 30.0f;
  // Covers the half second of both rises, including the later start of the second, and ends within
  // the pause, when neither text moves.
  Simulate(0.6);
  EXPECT_NEAR(first->GetTransform().Position().y - a, 100.0f, 4.0f);
  EXPECT_NEAR(second->GetTransform().Position().y - b, 100.0f, 4.0f);
}

TEST_F(FloatingTextTest, TheLastPhaseFadesForOneSecondGrowsForTwoAndThenDestroys) {
  spawner->CreateFloater(3);
  // A Ref reads as null once its object is destroyed, which the last check needs; a plain pointer
  // would be left dangling.
  sr::Ref<SceneObject> text = Last(*worldParent);
  auto* label = text->GetComponent<sr::RichText>();
  Simulate(0.5 + 0.25);  // rise and pause
  const Vec3 place = text->GetTransform().Position();
  const float alphaAtStart = label->color.a;
  EXPECT_GT(alphaAtStart, 0.95f);
  Simulate(1.0);
  EXPECT_NEAR(alphaAtStart - label->color.a, 1.0f, 0.04f) << "lost 1 of alpha in a second";
  const float alphaAfterFade = label->color.a;
  // Now 1.8 seconds into the last phase. The fade ended after the first second, so the alpha has
  // to hold still while the growth goes on.
  Simulate(0.8);
  ASSERT_NE(text, nullptr) << "the growth timer runs on";
  EXPECT_FLOAT_EQ(label->color.a, alphaAfterFade);
  EXPECT_EQ(text->GetTransform().Position(), place) << "it stays in place";
  // The growth drawn (0.5) is applied uniformly over the two seconds.
  const Vec3 scale = text->GetTransform().LocalScale();
  // 1 + 0.5 * 1.8 / 2 = 1.45, the starting scale plus nine tenths of the growth.
  EXPECT_NEAR(scale.x, 1.45f, 0.03f);
  EXPECT_EQ(scale.x, scale.y);
  EXPECT_EQ(scale.x, scale.z);
  // Brings the phase to 2.1 seconds, just past the end of the growth that decides when the text
  // goes.
  Simulate(0.3);
  EXPECT_EQ(text, nullptr) << "destroyed after two seconds";
}

TEST_F(FloatingTextTest, ChoosingThemeTwoAfterThemeOneLeavesOnlyEntryTwoSelected) {
  std::vector<sr::Image*> images = EntryImages();
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(themeName->text, "Theme Name: T0") << "the list starts on the first theme";
  const std::string zero = GetScene()
                               .Find("List")
                               ->GetTransform()
                               .Children()[2]
                               ->Find("numberText")
                               ->GetObject()
                               .GetComponent<sr::RichText>()
                               ->text;
  EXPECT_EQ(zero, "<sprite=0>");
  // Goes through theme 1 first, so that the entry left behind has to lose its highlight.
  themes->ChangeNumberTheme(1);
  themes->ChangeNumberTheme(2);
  EXPECT_EQ(images[0]->color, themes->unSelectedColor);
  EXPECT_EQ(images[1]->color, themes->unSelectedColor);
  EXPECT_EQ(images[2]->color, themes->selectedColor);
  EXPECT_EQ(themeName->text, "Theme Name: T2");
  EXPECT_EQ(preview->GetSpriteSet()->Name(), "T2");
  EXPECT_EQ(themes->CurrentChosenTheme->Name(), "T2");
  // The indices on either side of the valid 0 to 2. A refused choice leaves the highlight, the
  // name and the current theme alone and writes a log line.
  for (int outside : {-1, 3}) {
    themes->ChangeNumberTheme(outside);
    EXPECT_EQ(images[2]->color, themes->selectedColor) << outside;
    EXPECT_EQ(themeName->text, "Theme Name: T2") << outside;
    EXPECT_EQ(themes->CurrentChosenTheme->Name(), "T2") << outside;
  }
  EXPECT_TRUE(Log().Contains("theme 3 refused"));
}

TEST_F(FloatingTextTest, ThePreviewShowsWholeNumbersAndKeepsWhatItShowedOnAnythingElse) {
  // A null second value marks input that has to be refused. Spaces around the number and one sign
  // are accepted, and leading zeros vanish. The limits are those of int, so "-2147483648" passes
  // while "2147483648" does not; numbers that only start well, such as "12a" or "1.5", are refused
  // whole.
  const std::pair<const char*, const char*> cases[] = {
      {"305", "305"},
      {"  42 ", "42"},
      {"+7", "7"},
      {"-7", "7"},
      {"-2147483648", "2147483648"},
      {"2147483647", "2147483647"},
      {"007", "7"},
      {"", nullptr},
      {"   ", nullptr},
      {"abc", nullptr},
      {"12a", nullptr},
      {"1 2", nullptr},
      {"--5", nullptr},
      {"+-5", nullptr},
      {"-", nullptr},
      {"2147483648", nullptr},
      {"-2147483649", nullptr},
      {"99999999999999999999", nullptr},
      {"0x10", nullptr},
      {"1.5", nullptr},
  };
  for (const auto& [typed, digits] : cases) {
    // Set anew for each row, so that a refused input can be told apart from one that repeats an
    // earlier result.
    preview->text = "before";
    themes->OnInputChange(typed);
    EXPECT_EQ(preview->text, digits != nullptr ? Tags(digits) : "before") << "'" << typed << "'";
  }
}

// The shipped scene at the headless 1080×1920 view.
class FloatingTextSceneTest : public sr::test::EngineTest {
 protected:
  // The scene is loaded here and not in a constructor because ASSERT_TRUE returns from the
  // function, which a constructor does not allow.
  void SetUp() override {
    UseShippedAssets();
    ASSERT_TRUE(GetScene().LoadSceneNow("FloatingText"));
    Step(2);
  }
  // Press and release fall in separate frames, so the scene sees a press that is held and then let
  // go.
  void Tap(Vec2 at) {
    PushTouchDown(at);
    Step();
    PushTouchUp(at);
    Step();
  }
  static Vec2 Middle(const SceneObject& object) {
    // Corners 0 and 2 are diagonal, so their mean is the centre. The result is used directly as a
    // touch position.
    const auto corners = object.GetComponent<sr::RectTransform>()->GetWorldCorners();
    return Vec2(corners[0] + corners[2]) * 0.5f;
  }
  Vec2 Middle(const char* name) { return Middle(*GetScene().Find(name)); }
  size_t Children(const char* name) {
    return GetScene().Find(name)->GetTransform().Children().size();
  }
};

TEST_F(FloatingTextSceneTest, TapsSpawnNumbersTheListScrollsAndTypingPreviews) {
  // The crate stands in the world, so its position has to be projected by the main camera before a
  // finger can hit it.
  const Vec3 crate =
      sr::Camera::Main()->WorldToScreenPoint(GetScene().Find("Crate")->GetTransform().Position());
  // The world canvas may hold children of its own, so the later checks count from here.
  const size_t worldBefore = Children("WorldCanvas");
  Tap(Vec2(crate));
  EXPECT_EQ(Children("WorldCanvas"), worldBefore + 1) << "the crate spawned a world number";
  Tap(Middle("SpawnButton"));
  EXPECT_EQ(Children("FloatingTextManager"), 1u) << "the button spawned a screen number";
  EXPECT_EQ(Children("WorldCanvas"), worldBefore + 1) << "the button is not the crate";

  // The list holds every theme, more than its viewport shows; a drag up scrolls it.
  EXPECT_EQ(Children("ThemeListContent"), 5u);
  const auto* content = GetScene().Find("ThemeListContent")->GetComponent<sr::RectTransform>();
  const Vec2 list = Middle("ThemeList");
  PushTouchDown(list);
  Step();
  // Ten moves of 20 pixels, one per frame, make a gradual drag of 200 pixels and not a single
  // jump.
  for (int i = 1; i <= 10; ++i) {
    PushTouchMove(list + Vec2(0.0f, 20.0f * static_cast<float>(i)));
    Step();
  }
  PushTouchUp(list + Vec2(0.0f, 200.0f));
  // Gives the list time to come to rest after the release, so that its final offset can be
  // checked.
  Simulate(2.0);
  EXPECT_GT(content->AnchoredPosition().y, 100.0f);
  const auto* names = GetScene().Find("ThemeName")->GetComponent<sr::RichText>();
  EXPECT_EQ(names->text, "Theme Name: DigitsGold") << "a drag chooses nothing";

  // Scrolled to its end, the list shows its last entry; a tap on it chooses it.
  EXPECT_NEAR(content->AnchoredPosition().y, content->Size().y - 640.0f, 0.5f);
  // Entry 4 is the last of the five, and scrolling to the end has brought it under a tap. Its
  // position is read now, since the drag moved it.
  Tap(Middle(GetScene().Find("ThemeListContent")->GetTransform().Children()[4]->GetObject()));
  EXPECT_EQ(names->text, "Theme Name: DigitsStamp");

  // The tap gives the field the focus, without which the keys below would be ignored. They spell
  // "-42", and the preview drops the sign.
  Tap(Middle("NumberInput"));
  for (sr::KeyCode key : {sr::KeyCode::Minus, sr::KeyCode::Alpha4, sr::KeyCode::Alpha2}) {
    PushKeyDown(key);
    Step();
    PushKeyUp(key);
    Step();
  }
  EXPECT_EQ(GetScene().Find("Preview")->GetComponent<sr::RichText>()->text, Tags("42"));
}

}  // namespace
}  // namespace spellrun
