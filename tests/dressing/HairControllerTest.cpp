/*
 * Checks that hair and face are swapped independently of each other on one head object. Each test
 * loads a scene with a single controller, calls its change methods directly and reads the head's
 * children by name, with no frame run between a change and its check.
 */
#include "dressing/HairController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/EngineTest.h"

namespace spellrun {
namespace {

class HairControllerTest : public sr::test::EngineTest {
 protected:
  void Load(const std::string& fields) {
    // Bare roots without meshes are enough, since the tests look at names, order and position.
    WriteAsset("templates/Curls.json", R"({"root": {"name": "Curls"}})");
    WriteAsset("templates/Grin.json", R"({"root": {"name": "Grin"}})");
    ASSERT_TRUE(LoadSceneJson(R"({"objects": [{"id": 1, "name": "Head", "position": [0, 1.5, 0],
      "components": [{"type": "HairController", "fields": {)" +
                              fields + "}}]}]}"));
    Step();
  }

  HairController& Controller() { return *FindAnywhere("Head")->GetComponent<HairController>(); }
  // Child order shows which copy was attached last.
  std::vector<std::string> OnHead() {
    std::vector<std::string> names;
    for (const sr::Transform* child : FindAnywhere("Head")->GetTransform().Children()) {
      names.push_back(child->GetObject().Name());
    }
    return names;
  }
};

TEST_F(HairControllerTest, EachChangeReplacesItsOwnCopyAndLeavesTheOtherAlone) {
  Load(R"("head": 1, "hair": "Curls", "face": "Grin")");
  Controller().ChangeHair();
  Controller().ChangeFace();
  EXPECT_EQ(OnHead(), (std::vector<std::string>{"Curls", "Grin"}));
  // The head stands at y = 1.5, so the copy must sit at the head's place and not at the world's
  // origin.
  EXPECT_EQ(FindAnywhere("Curls")->GetTransform().Position(), sr::Vec3(0, 1.5f, 0));
  Controller().ChangeHair();  // the first copy goes at once, before the new one comes
  Controller().ChangeHair();
  // The new hair joins at the end, so "Grin" moves to the front, and two changes in a row still
  // leave one "Curls".
  EXPECT_EQ(OnHead(), (std::vector<std::string>{"Grin", "Curls"}));
}

TEST_F(HairControllerTest, WithoutAHeadAChangeIsReportedAndMakesNothing) {
  // The "head" field is left out, though the controller itself sits on an object named "Head": it
  // must not fall back to that object.
  Load(R"("hair": "Curls")");
  Controller().ChangeHair();
  EXPECT_TRUE(Log().Contains("needs a head"));
  EXPECT_EQ(FindAnywhere("Curls"), nullptr);
}

}  // namespace
}  // namespace spellrun
