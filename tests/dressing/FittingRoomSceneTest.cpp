/*
 * Loads the shipped "FittingRoom" scene and checks it as a player would meet it: the dressed body,
 * the buttons, the blinking face and the way out. Each test begins after the opening outfit has
 * gone on, clicks buttons by invoking their handlers, and reads the result from the children of
 * "Body". The expected piece names depend on the contents and order of the shipped catalogues, so
 * changing those means changing these tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "support/EngineTest.h"

namespace spellrun {
namespace {

using sr::SceneObject;
using sr::SkinnedMeshRenderer;

// The shipped fitting room: the body on its turntable, five catalogues, their buttons and the
// way back to the game.
class FittingRoomSceneTest : public sr::test::EngineTest {
 protected:
  FittingRoomSceneTest() {
    UseShippedAssets();
    // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(GetScene().LoadSceneNow("FittingRoom"));
    Simulate(0.3);  // every category put on once
  }

  SceneObject& Body() { return *GetScene().Find("Body"); }

  /// The worn copies: the body's children that came from a template, by name.
  std::vector<std::string> Worn() {
    std::vector<std::string> names;
    for (const sr::Transform* child : Body().GetTransform().Children()) {
      const std::string& name = child->GetObject().Name();
      // Everything except the body's own two children counts as worn, so a new permanent child of
      // the body must be added here. Sorting frees the tests from the order in which pieces went
      // on.
      if (name != "Hips" && name != "BodyMesh") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  void Click(const char* button) {
    // Calls the button's handlers directly, without a pointer event, then runs a frame so the
    // change can settle before a test looks.
    GetScene().Find(button)->GetComponent<sr::Button>()->onClick.Invoke();
    Step();
  }
};

TEST_F(FittingRoomSceneTest, TheBodyWearsOnePieceOfEachCategoryOnItsOwnBones) {
  EXPECT_EQ(Worn(), (std::vector<std::string>{"BootsTall", "ChestHoodie", "FaceWide",
                                              "HairPonytail", "PantsShorts"}));
  const sr::Transform& skeleton = *Body().GetTransform().Find("Hips");
  for (const sr::Transform* piece : Body().GetTransform().Children()) {
    if (piece == &skeleton || piece->GetObject().Name() == "BodyMesh") continue;
    std::vector<SkinnedMeshRenderer*> renderers;
    piece->GetObject().GetComponentsInChildren(renderers, true);
    ASSERT_EQ(renderers.size(), 1u) << piece->GetObject().Name();
    ASSERT_FALSE(renderers[0]->bones.empty());
    for (const auto& bone : renderers[0]->bones) {
      ASSERT_NE(bone.Get(), nullptr) << piece->GetObject().Name();
      // A bone has to belong to the body's skeleton: a piece still bound to bones of its own would
      // not follow the body.
      EXPECT_TRUE(bone->IsChildOf(skeleton)) << piece->GetObject().Name();
    }
  }
}

TEST_F(FittingRoomSceneTest, EachButtonStepsItsCategory) {
  struct Case {
    const char* button;
    const char* before;
    const char* after;
  };
  // The cases share one scene and run in order, so each starts where the last one left its
  // category: the second chest case goes back from the jersey that the first put on.
  const Case cases[] = {
      {"NextChest", "ChestHoodie", "ChestJersey"}, {"PreviousChest", "ChestJersey", "ChestHoodie"},
      {"NextPants", "PantsShorts", "PantsJeans"},  {"PreviousBoots", "BootsTall", "BootsSneakers"},
      {"NextFace", "FaceWide", "FaceSmile"},       {"PreviousHair", "HairPonytail", "HairSpiky"},
  };
  for (const Case& c : cases) {
    Click(c.button);
    const std::vector<std::string> worn = Worn();
    EXPECT_EQ(std::count(worn.begin(), worn.end(), c.before), 0) << c.button;
    EXPECT_EQ(std::count(worn.begin(), worn.end(), c.after), 1) << c.button;
    // Still five pieces in all: the new one replaced the old one and the other categories kept
    // theirs.
    EXPECT_EQ(worn.size(), 5u) << c.button;
  }
}

TEST_F(FittingRoomSceneTest, TheWornFaceBlinks) {
  float closest = 0.0f;
  // Keeps the highest weight seen over 180 frames, since the blink may peak on any of them.
  for (int frame = 0; frame < 3 * 60; ++frame) {
    Step();
    for (const sr::Transform* piece : Body().GetTransform().Children()) {
      // Matches by prefix, so the test holds for whichever face is worn.
      if (piece->GetObject().Name().rfind("Face", 0) != 0) continue;
      const auto* face = piece->GetObject().GetComponentInChildren<SkinnedMeshRenderer>();
      ASSERT_NE(face, nullptr);
      closest = std::max(closest, face->GetBlendShapeWeight(0));
    }
  }
  EXPECT_GT(closest, 90.0f);
}

TEST_F(FittingRoomSceneTest, BackToGameLoadsTheMainScene) {
  Click("BackToGame");
  // `Click` has already run one frame; this second one gives the scene change time to take effect.
  Step();
  EXPECT_EQ(GetScene().Name(), "MainScene");
  EXPECT_NE(GetScene().Find("GameController"), nullptr);
}

}  // namespace
}  // namespace spellrun
