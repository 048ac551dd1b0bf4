/*
 * Checks which profile a PostProcessVolume reports as active: its own before the shared one, or a
 * mix while a blend is set. Most tests put a volume on a fresh object, write its public fields or
 * call SelectProfile and SetBlend, then read the result back. One goes through scene JSON instead,
 * to cover profiles named by file, profiles written inline and the path logged for a bad key.
 */
#include <gtest/gtest.h>

#include "engine/render/PostProcessVolume.h"
#include "engine/render/RenderTypes.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

class PostProcessVolumeTest : public EngineTest {
 protected:
  // The JSON test names its component type as a string, so the render types are registered before
  // any test body runs.
  PostProcessVolumeTest() { RegisterRenderTypes(); }
};

TEST_F(PostProcessVolumeTest, OwnProfileOverridesTheSharedOne) {
  PostProcessVolume& volume = Add<PostProcessVolume>(Create("volume"));
  // With neither field set the answer is null, so callers must cope with having no profile.
  EXPECT_EQ(volume.ActiveProfile(), nullptr);
  volume.sharedProfile = std::make_shared<PostProcessProfile>();
  EXPECT_EQ(volume.ActiveProfile(), volume.sharedProfile.get());
  volume.profile = std::make_shared<PostProcessProfile>();
  EXPECT_EQ(volume.ActiveProfile(), volume.profile.get());
}

TEST_F(PostProcessVolumeTest, SelectingAnIndexClampsToTheList) {
  PostProcessVolume& volume = Add<PostProcessVolume>(Create("volume"));
  volume.SelectProfile(2);  // no profiles: nothing to pick
  EXPECT_EQ(volume.profile, nullptr);
  for (int i = 0; i < 4; ++i)
    volume.profiles.push_back(std::make_shared<PostProcessProfile>());
  // Each pair is the requested index and the one expected. Four profiles give a valid range of 0
  // to 3, so 7 lands on 3 and -1 on 0.
  const std::pair<int, int> cases[] = {{0, 0}, {2, 2}, {3, 3}, {7, 3}, {-1, 0}};
  for (auto [index, expected] : cases) {
    volume.SelectProfile(index);
    EXPECT_EQ(volume.profile, volume.profiles[static_cast<size_t>(expected)]) << index;
  }
  EXPECT_EQ(volume.sharedProfile, nullptr);  // the shared choice is left alone
}

TEST_F(PostProcessVolumeTest, ProfilesLoadFromFilesAndInline) {
  // Written before the scene loads, because the scene refers to it by its bare name, without
  // folder or extension.
  WriteAsset("profiles/Warm.json",
             R"({"exposure": 0.5, "contrast": 1.2, "saturation": 1.1, "tint": [1, 0.9, 0.8],
                 "vignette": 0.3})");
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [{"id": 1, "name": "Volume", "components": [
      {"type": "PostProcessVolume", "fields": {"sharedProfile": "Warm",
       "profiles": ["Warm", {"saturation": 0}]}}]}]})"));
  const PostProcessVolume* volume = GetScene().FindComponent<PostProcessVolume>();
  ASSERT_NE(volume, nullptr);
  ASSERT_NE(volume->sharedProfile, nullptr);
  EXPECT_EQ(volume->sharedProfile->name, "Warm");
  EXPECT_FLOAT_EQ(volume->sharedProfile->exposure, 0.5f);
  EXPECT_FLOAT_EQ(volume->sharedProfile->vignette, 0.3f);
  // The file gives three tint numbers; the missing alpha reads as 1.
  EXPECT_EQ(volume->sharedProfile->tint, (Color{1.0f, 0.9f, 0.8f, 1.0f}));
  ASSERT_EQ(volume->profiles.size(), 2u);
  EXPECT_FLOAT_EQ(volume->profiles[1]->saturation, 0.0f);
  EXPECT_FLOAT_EQ(volume->profiles[1]->contrast, 1.0f);  // defaults where unset

  // Cleared so that the path found below can only come from the second load.
  Log().Clear();
  LoadSceneJson(R"({"objects": [{"id": 1, "name": "Volume", "components": [
      {"type": "PostProcessVolume", "fields": {"profile": {"bloom": 1}}}]}]})",
                "Broken");
  EXPECT_TRUE(Log().Contains("/objects/0/components/0/fields/profile/bloom"));
}

TEST_F(PostProcessVolumeTest, ABlendMixesEveryValueOverTheChosenProfileAndEndsCleanly) {
  PostProcessVolume& volume = Add<PostProcessVolume>(Create("volume"));
  auto chosen = std::make_shared<PostProcessProfile>();
  chosen->saturation = 1.2f;
  chosen->vignette = 0.2f;
  volume.sharedProfile = chosen;
  auto slow = std::make_shared<PostProcessProfile>();
  slow->exposure = -1.0f;
  slow->contrast = 2.0f;
  slow->saturation = 0.2f;
  slow->tint = {0.5f, 1.0f, 1.5f, 1.0f};
  slow->vignette = 0.6f;

  volume.SetBlend(slow, 0.5f);
  const PostProcessProfile* mixed = volume.ActiveProfile();
  ASSERT_NE(mixed, nullptr);
  // The chosen profile leaves exposure and contrast at their defaults, 0 and 1, so halfway gives
  // -0.5 and 1.5. Saturation goes from 1.2 to 0.2, halfway 0.7.
  EXPECT_FLOAT_EQ(mixed->exposure, -0.5f);
  EXPECT_FLOAT_EQ(mixed->contrast, 1.5f);
  EXPECT_FLOAT_EQ(mixed->saturation, 0.7f);
  EXPECT_FLOAT_EQ(mixed->tint.r, 0.75f);
  EXPECT_FLOAT_EQ(mixed->tint.b, 1.25f);
  EXPECT_FLOAT_EQ(mixed->vignette, 0.4f);
  EXPECT_FLOAT_EQ(chosen->saturation, 1.2f) << "the chosen profile itself is left alone";

  volume.SetBlend(slow, 7.0f);
  EXPECT_FLOAT_EQ(volume.ActiveProfile()->saturation, 0.2f) << "weights past 1 are all of it";
  // A zero weight or a null target ends the mix: the chosen profile itself comes back, compared by
  // address.
  volume.SetBlend(slow, 0.0f);
  EXPECT_EQ(volume.ActiveProfile(), chosen.get());
  volume.SetBlend(nullptr, 1.0f);
  EXPECT_EQ(volume.ActiveProfile(), chosen.get());

  volume.sharedProfile = nullptr;  // no choice: the blend starts from the neutral look
  volume.SetBlend(slow, 0.25f);
  ASSERT_NE(volume.ActiveProfile(), nullptr);
  // The neutral contrast is 1 and the target 2, so a quarter of the way is 1.25.
  EXPECT_FLOAT_EQ(volume.ActiveProfile()->contrast, 1.25f);
}

}  // namespace
}  // namespace sr::test
