/*
 * Checks the hash that tells whether two runs ended in the same state: first the byte hash against
 * known values, then the hashes of a scene and of the stored settings. The scene tests build the
 * same small hierarchy in a new run and expect the same hash, then make one change and expect
 * another. The settings test expects the values to count but not the order of writing.
 */
#include "engine/platform/StateHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/storage/StoredSettings.h"
#include "support/EngineTest.h"

namespace sr {
namespace {

using test::EngineTest;

TEST(StateHashTest, IsFnv1aOverTheBytes) {
  // Published FNV-1a 64 test vectors.
  StateHash empty;
  // With no bytes added, the value is still the FNV-1a offset basis.
  EXPECT_EQ(empty.Value(), 0xcbf29ce484222325ull);
  StateHash a;
  a.Bytes("a", 1);
  EXPECT_EQ(a.Value(), 0xaf63dc4c8601ec8cull);
  StateHash foobar;
  foobar.Bytes("foobar", 6);
  EXPECT_EQ(foobar.Value(), 0x85944171f73967e8ull);
  EXPECT_EQ(StateHash::Format(0xaf63dc4c8601ec8cull), "af63dc4c8601ec8c");
  // Small values are padded with zeros to 16 hex digits.
  EXPECT_EQ(StateHash::Format(0x1ull), "0000000000000001");
}

class StateHashSceneTest : public EngineTest {
 protected:
  // Root "A" with children "B" and "C", and a root "D".
  void Build() {
    SceneObject& a = Create("A");
    a.GetTransform().SetPosition({1.0f, 2.0f, 3.0f});
    Create("B", &a.GetTransform()).GetTransform().SetLocalPosition({0.5f, 0.0f, 0.0f});
    Create("C", &a.GetTransform());
    Create("D");
  }
  uint64_t Hash() { return StateHash::OfScene(GetScene()); }
};

TEST_F(StateHashSceneTest, EqualScenesHashEquallyAndEveryDifferenceShows) {
  Build();
  const uint64_t baseline = Hash();
  StartRun();
  Build();
  // An assertion, because if equal scenes hashed differently, every inequality below would pass
  // without proving anything.
  ASSERT_EQ(Hash(), baseline) << "the same scene in another run";

  const std::pair<const char*, std::function<void(Scene&)>> cases[] = {
      {"one ulp of a position",
       [](Scene& s) {
         Transform& t = s.Find("D")->GetTransform();
         // The smallest step up from 0, about 1.4e-45, so a hash of rounded or printed positions
         // would miss it.
         t.SetPosition({0.0f, std::nextafter(0.0f, 1.0f), 0.0f});
       }},
      {"a name", [](Scene& s) { s.Find("D")->SetName("E"); }},
      {"a child moved to the root, keeping its world placement",
       [](Scene& s) { s.Find("C")->GetTransform().SetParent(nullptr); }},
      {"the children's order",
       [](Scene& s) {
         Transform& b = s.Find("B")->GetTransform();
         // Detaching B and attaching it again puts it behind C, so A's children change from B, C
         // to C, B.
         b.SetParent(nullptr);
         b.SetParent(&s.Find("A")->GetTransform());
       }},
      {"a rotation",
       [](Scene& s) {
         s.Find("D")->GetTransform().SetRotation(EulerDegrees({0, 1, 0}));
       }},
      {"a scale",
       [](Scene& s) {
         s.Find("A")->GetTransform().SetLocalScale({1.0f, 1.0f, 2.0f});
       }},
      {"an object made inactive", [](Scene& s) { s.Find("D")->SetActive(false); }},
  };
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    // Each case starts from a newly built scene, so the changes do not add up and each must show
    // by itself.
    StartRun();
    Build();
    change(GetScene());
    EXPECT_NE(Hash(), baseline);
  }
}

TEST_F(StateHashSceneTest, TheSettingsContentsCountAndNotTheOrderTheyWereWritten) {
  StoredSettings& settings = GetRuntime().Settings();
  settings.SetInt("Gold", 5);
  settings.SetFloat("Volume", 0.5f);
  const uint64_t first = StateHash::OfSettings(settings);
  settings.SetInt("Gold", 6);
  EXPECT_NE(StateHash::OfSettings(settings), first);

  StartRun();
  // Both keys are removed first, so the writes below enter them anew in the opposite order, Volume
  // before Gold.
  GetRuntime().Settings().DeleteKey("Gold");
  GetRuntime().Settings().DeleteKey("Volume");
  GetRuntime().Settings().SetFloat("Volume", 0.5f);
  GetRuntime().Settings().SetInt("Gold", 5);
  EXPECT_EQ(StateHash::OfSettings(GetRuntime().Settings()), first);
  // The run's hash takes in the settings too, so it must differ from that of the scene alone.
  EXPECT_NE(StateHash::OfRun(GetScene(), GetRuntime().Settings()), StateHash::OfScene(GetScene()));
}

}  // namespace
}  // namespace sr
