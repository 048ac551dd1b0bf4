/*
 * Checks how the fitting room dresses a body: the timed first outfit, stepping by method call and
 * by key, wrapping at the ends of a list, and incomplete setups. `Load` writes small templates and
 * a scene from a count per category, `LoadDressed` also waits for the first outfit, and `Worn` and
 * `WornOne` read the result back from the names of the body's children. Dressing starts at entry
 * 1, not 0, so the expected names count from there. Tests that loop over cases call `StartRun`
 * before each one to begin afresh.
 */
#include "dressing/FittingRoom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dressing/DressingScene.h"
#include "engine/core/Scene.h"
#include "engine/input/KeyCode.h"
#include "engine/render/Renderer.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

using sr::KeyCode;
using sr::SceneObject;

// Each category's templates are "<Prefix><i>"; the copy worn carries the template's name.
struct Category {
  // The key in the component's JSON, whose capitals differ between categories and must be kept.
  const char* field;
  // No prefix may begin another one, as `Worn` tells categories apart by the start of the name.
  const char* prefix;
};
constexpr Category kChests{"Chests", "Chest"};
constexpr Category kPants{"Pants", "Pant"};
constexpr Category kBoots{"Boots", "Boot"};
constexpr Category kFaces{"faces", "Face"};
constexpr Category kHairs{"hairs", "Hair"};
// The order fixes what each number passed to `Load` means: {3, 2, 2, 2, 1} is three chests, two
// each of pants, boots and faces, and one hair.
constexpr Category kCategories[] = {kChests, kPants, kBoots, kFaces, kHairs};

class FittingRoomTest : public sr::test::EngineTest {
 protected:
  // The renderers in the generated clothing name this material.
  FittingRoomTest() { WriteAsset("materials/Cloth.json", R"({"color": [0.9, 0.3, 0.3]})"); }

  /// A fitting room over the body with `counts[c]` templates in category c (kCategories order).
  void Load(const std::vector<int>& counts) {
    std::string fields = R"("mainBody": 1)";
    // A count of 0 still writes the field, as an empty list. There may be at most five counts,
    // since each one indexes `kCategories`.
    for (size_t c = 0; c < counts.size(); ++c) {
      std::string list;
      for (int i = 0; i < counts[c]; ++i) {
        const std::string name = kCategories[c].prefix + std::to_string(i);
        WriteAsset("templates/" + name + ".json", test::SimplePiece(name));
        list += (i == 0 ? "\"" : ", \"") + name + "\"";
      }
      fields += std::string(R"(, ")") + kCategories[c].field + R"(": [)" + list + "]";
    }
    // The body uses ids 1 to 4, so the room starts at 20; "mainBody": 1 points at the body.
    ASSERT_TRUE(LoadSceneJson(R"({"objects": [)" + test::BodyObject() +
                              R"(, {"id": 20, "name": "Room", "components": [
        {"id": 21, "type": "FittingRoom", "fields": {)" +
                              fields + "}}]}]}"));
  }

  FittingRoom& Room() { return *FindAnywhere("Room")->GetComponent<FittingRoom>(); }

  /// Loads and lets WaitAndWear put on every category (4 × 0.05 s).
  void LoadDressed(const std::vector<int>& counts) {
    Load(counts);
    // The waits add up to 0.2 s, so 0.3 s leaves some room.
    Simulate(0.3);
  }

  /// The names of the body's worn copies of one category, in child order.
  std::vector<std::string> Worn(const Category& category) {
    std::vector<std::string> names;
    for (const sr::Transform* child : FindAnywhere("Body")->GetTransform().Children()) {
      const std::string& name = child->GetObject().Name();
      if (name.rfind(category.prefix, 0) == 0) names.push_back(name);
    }
    return names;
  }

  // Anything but exactly one copy gives a text such as "(2 worn)", which matches no template name.
  // A leftover copy therefore fails the comparison and shows in its message.
  std::string WornOne(const Category& category) {
    const std::vector<std::string> names = Worn(category);
    return names.size() == 1 ? names[0] : "(" + std::to_string(names.size()) + " worn)";
  }

  // All keys go down before a single frame, so the room sees them together. The second frame comes
  // after their release, which leaves the input clear for the next press.
  void Press(std::initializer_list<KeyCode> keys) {
    for (KeyCode key : keys)
      PushKeyDown(key);
    Step();
    for (KeyCode key : keys)
      PushKeyUp(key);
    Step();
  }
};

TEST_F(FittingRoomTest, EnablingWearsEntryOneOfEveryCategoryOneAfterAnother) {
  Load({3, 2, 2, 2, 1});
  Step();  // the chest goes on at once; each next category 0.05 s later
  EXPECT_EQ(WornOne(kChests), "Chest1");
  EXPECT_TRUE(Worn(kPants).empty());
  Simulate(0.05);
  EXPECT_EQ(WornOne(kPants), "Pant1");
  EXPECT_TRUE(Worn(kBoots).empty());
  Simulate(0.2);
  EXPECT_EQ(WornOne(kBoots), "Boot1");
  EXPECT_EQ(WornOne(kFaces), "Face1");
  EXPECT_EQ(WornOne(kHairs), "Hair0");  // a one-entry list wraps straight back to 0
}

TEST_F(FittingRoomTest, StepsWrapRoundEitherEnd) {
  struct Case {
    std::vector<int> steps;  // from entry 1 of 3
    const char* worn;
  };
  // Wrapping is not a modulo: a step past either end lands on the nearest entry beyond it. From 1,
  // {-1, -2} goes to 0 and then to -2, which gives the last entry, 2; a modulo of 3 would give 1.
  // {5} reaches 6 and gives 0.
  const Case cases[] = {
      {{1}, "Chest2"}, {{1, 1}, "Chest0"}, {{-1}, "Chest0"},     {{-1, -1}, "Chest2"},
      {{2}, "Chest0"}, {{5}, "Chest0"},    {{-1, -2}, "Chest2"}, {{1, 1, 1}, "Chest1"},
  };
  for (const Case& c : cases) {
    StartRun();
    LoadDressed({3, 1, 1, 1, 1});
    for (int step : c.steps)
      Room().ChangeChestButton(step);
    Step();
    std::string steps;
    for (int step : c.steps)
      steps += std::to_string(step) + " ";
    EXPECT_EQ(WornOne(kChests), c.worn) << "steps " << steps;
  }
}

TEST_F(FittingRoomTest, EachKeyStepsItsCategoryForwardOrBack) {
  struct Case {
    KeyCode key;
    Category category;
    const char* worn;  // from entry 1 of 3
  };
  // The keys come in pairs, the first stepping forward from 1 to 2 and the second back from 1 to
  // 0.
  const Case cases[] = {
      {KeyCode::Q, kChests, "Chest2"}, {KeyCode::W, kChests, "Chest0"},
      {KeyCode::A, kPants, "Pant2"},   {KeyCode::S, kPants, "Pant0"},
      {KeyCode::Z, kBoots, "Boot2"},   {KeyCode::X, kBoots, "Boot0"},
      {KeyCode::E, kFaces, "Face2"},   {KeyCode::R, kFaces, "Face0"},
      {KeyCode::D, kHairs, "Hair2"},   {KeyCode::F, kHairs, "Hair0"},
  };
  for (const Case& c : cases) {
    StartRun();
    LoadDressed({3, 3, 3, 3, 3});
    Press({c.key});
    for (const Category& other : kCategories) {
      // Compared as strings, because comparing the two `const char*` values would compare
      // addresses. Categories that were not stepped must still wear entry 1.
      const bool stepped = std::string(other.prefix) == c.category.prefix;
      EXPECT_EQ(WornOne(other), stepped ? c.worn : std::string(other.prefix) + "1")
          << "key " << static_cast<int>(c.key) << ", category " << other.field;
    }
  }
}

TEST_F(FittingRoomTest, ForwardAndBackInOneFrameEndWhereTheyStartedWithOneCopyLeft) {
  LoadDressed({3, 2, 2, 2, 2});
  // The index goes from 1 to 2 and back to 1, so two changes fall in one frame and just one copy
  // may remain.
  Press({KeyCode::Q, KeyCode::W});
  EXPECT_EQ(Worn(kChests), std::vector<std::string>{"Chest1"});
  EXPECT_EQ(FindAnywhere("Chest2"), nullptr);  // made and destroyed within the frame
}

TEST_F(FittingRoomTest, KeysOfSeveralCategoriesInOneFrameDressTheBodyOnItsOwnBones) {
  LoadDressed({3, 3, 2, 2, 2});
  Press({KeyCode::Q, KeyCode::A});
  EXPECT_EQ(WornOne(kChests), "Chest2");
  EXPECT_EQ(WornOne(kPants), "Pant2");
  const SceneObject& body = *FindAnywhere("Body");
  std::vector<sr::SkinnedMeshRenderer*> renderers;
  body.GetComponentsInChildren(renderers);
  ASSERT_FALSE(renderers.empty());
  // In the order in which `SimplePiece` lists its bones, so index k means the same bone on both
  // sides.
  const sr::Transform* own[] = {body.GetTransform().Find("Hips"),
                                body.GetTransform().Find("Hips/Spine"),
                                body.GetTransform().Find("Hips/Spine/Head")};
  for (const sr::SkinnedMeshRenderer* renderer : renderers) {
    ASSERT_EQ(renderer->bones.size(), 3u) << renderer->GetObject().Name();
    for (size_t k = 0; k < 3; ++k) {
      // Compares the transforms themselves, not their names: each piece comes with a skeleton of
      // the same names, so a name check would pass without any rebinding.
      EXPECT_EQ(renderer->bones[k].Get(), own[k]) << renderer->GetObject().Name() << " bone " << k;
    }
  }
}

TEST_F(FittingRoomTest, CategoriesOfDifferentLengthsEachCycleThroughTheirOwnEntries) {
  LoadDressed({4, 2, 1, 1, 1});
  std::vector<std::string> chests, pants;
  // Five steps take the four chests once round and one further, while the two pants alternate from
  // 1 to 0 and back. An index or length shared between them would break one of the sequences.
  for (int i = 0; i < 5; ++i) {
    Room().ChangeChestButton(1);
    Room().ChangePantsButton(1);
    Step();
    chests.push_back(WornOne(kChests));
    pants.push_back(WornOne(kPants));
  }
  EXPECT_EQ(chests, (std::vector<std::string>{"Chest2", "Chest3", "Chest0", "Chest1", "Chest2"}));
  EXPECT_EQ(pants, (std::vector<std::string>{"Pant0", "Pant1", "Pant0", "Pant1", "Pant0"}));
}

TEST_F(FittingRoomTest, DisablingStopsTheDressingHalfway) {
  Load({2, 2, 2, 2, 2});
  Step();
  // Switched off after the chest and before the pants are due. The 0.5 s that follow would be
  // enough for the whole outfit if the waiting went on.
  Room().SetEnabled(false);
  Simulate(0.5);
  EXPECT_EQ(WornOne(kChests), "Chest1");
  EXPECT_TRUE(Worn(kPants).empty());
  EXPECT_TRUE(Worn(kHairs).empty());
}

TEST_F(FittingRoomTest, AnEmptyCategoryOrAMissingWardrobeIsReportedAndNothingBreaks) {
  // The second count is the pants. Boots come after them, so "Boot1" shows that dressing goes on
  // past the empty list.
  Load({2, 0, 2, 2, 2});
  Simulate(0.3);
  EXPECT_TRUE(Log().Contains("Pants is empty"));
  EXPECT_EQ(WornOne(kBoots), "Boot1");

  StartRun();
  // "mainBody" points at an object that exists but has no Wardrobe component.
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [{"id": 1, "name": "Body"},
    {"id": 20, "name": "Room", "components": [{"type": "FittingRoom", "fields": {
      "mainBody": 1, "Chests": ["Chest0"]}}]}]})"));
  Simulate(0.3);
  EXPECT_TRUE(Log().Contains("no Wardrobe"));
}

}  // namespace
}  // namespace spellrun
