/*
 * Checks how sprite sets described by JSON files under sprites/ are painted, found by name and
 * drawn from. SpriteSets::Get is the common way in: it serves a set painted earlier by PaintAhead
 * if the file still reads the same, and otherwise paints it for the current run. The tests
 * therefore depend on order: files are written or the shipped assets selected first, then painting
 * ahead, then Get, with StartRun marking the start of another run. The last test goes from sets to
 * text, where RichText picks sprites by index.
 */
#include "engine/ui/SpriteSet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/ui/Text.h"
#include "engine/ui/UiTestSupport.h"

namespace sr::test {
namespace {

class SpriteSetTest : public CanvasTest {};

TEST_F(SpriteSetTest, ShippedSetsPaintWithoutFaults) {
  UseShippedAssets();
  int sets = 0;
  for (const auto& entry : std::filesystem::directory_iterator(AssetsDir() / "sprites")) {
    if (entry.path().extension() != ".json") continue;
    const auto set = SpriteSets::Get(entry.path().stem().string());
    ASSERT_NE(set, nullptr) << entry.path();
    EXPECT_GT(set->Count(), 0);
    ++sets;
  }
  // Without this an empty folder would pass, since the loop would check nothing.
  EXPECT_GT(sets, 0);
  EXPECT_EQ(Log().Count(LogLevel::Warning), 0u);
  // Digit themes: sprites 0 to 9 are the digits.
  EXPECT_EQ(SpriteSets::Get("DigitsGold")->Find("7"), 7);
}

TEST_F(SpriteSetTest, AMissingOrBrokenSetIsReportedOncePerRun) {
  // The file exists but holds a number where a string belongs, while Nowhere has no file at all,
  // so both kinds of failure are covered.
  WriteAsset("sprites/Broken.json", R"({"glyphs": 5})");
  EXPECT_EQ(SpriteSets::Get("Broken"), nullptr);
  EXPECT_EQ(SpriteSets::Get("Broken"), nullptr);
  EXPECT_EQ(SpriteSets::Get("Nowhere"), nullptr);
  // Three calls give two errors: one for Broken, whose second Get stays silent, and one for
  // Nowhere.
  EXPECT_EQ(Log().Count(LogLevel::Error), 2u);
  EXPECT_TRUE(Log().Contains("glyphs: expected a string"));
  EXPECT_TRUE(Log().Contains("Nowhere"));
}

// Sets painted ahead serve every run while their files read the same: two runs get the very
// same set, which painting on demand (once per run) never gives.
TEST_F(SpriteSetTest, ASetPaintedAheadIsUsedOnlyWhileItsFileIsUnchanged) {
  const std::string one = R"({"cell": 16, "sprites": [{"name": "dot", "shape": "circle"}]})";
  const std::string two = R"({"cell": 16, "sprites": [{"name": "a", "shape": "circle"},
                                                       {"name": "b", "shape": "circle"}]})";
  WriteAsset("sprites/Kept.json", one);
  WriteAsset("sprites/Changed.json", one);
  // Both files must hold `one` at this point. Changed is rewritten only afterwards, so its painted
  // set has one sprite and the file has two.
  SpriteSets::PaintAhead(AssetsDir());
  const auto kept = SpriteSets::Get("Kept");
  ASSERT_NE(kept, nullptr);
  WriteAsset("sprites/Changed.json", two);
  const auto changed = SpriteSets::Get("Changed");
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->Count(), 2) << "the file as it is now, not as it was painted";
  StartRun();
  // Comparing pointers is sound because `kept` and `changed` still hold the first run's sets, so a
  // new set cannot reuse their addresses.
  EXPECT_EQ(SpriteSets::Get("Kept"), kept);
  EXPECT_NE(SpriteSets::Get("Changed"), changed) << "painted again in the new run";
  EXPECT_EQ(Log().Count(LogLevel::Warning), 0u);
}

// The thread that paints ahead takes its faces by file, not from the run: the pictures must
// come out as the run paints them itself, glyphs included (the coin's "$").
TEST_F(SpriteSetTest, ShippedSetsPaintedAheadAreThePicturesTheRunPaints) {
  UseShippedAssets();
  SpriteSets::PaintAhead(AssetsDir());
  for (const auto& entry : std::filesystem::directory_iterator(AssetsDir() / "sprites")) {
    if (entry.path().extension() != ".json") continue;
    const std::string name = entry.path().stem().string();
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    // Parses and paints directly, bypassing the sets painted ahead, and so gives an independent
    // picture. The two are different objects, hence the comparison by pixels.
    const auto own = SpriteSet::FromJson(name, text, error);
    const auto ahead = SpriteSets::Get(name);
    ASSERT_NE(own, nullptr) << name << ": " << error;
    ASSERT_NE(ahead, nullptr) << name;
    EXPECT_EQ(ahead->Texture()->Pixels(), own->Texture()->Pixels()) << name;
  }
  const SpriteSet::Faces none;
  std::string error;
  std::ifstream in(AssetsDir() / "sprites" / "Icons.json");
  const std::string icons((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(SpriteSet::FromJson("Icons", icons, error, &none)->Texture()->Pixels(),
            SpriteSets::Get("Icons")->Texture()->Pixels())
      << "without faces no glyph is painted, so the comparison above sees glyphs";
}

TEST_F(SpriteSetTest, RichTextDrawsFromTheSetItIsGivenAtRunTime) {
  // The sets differ only in their number of sprites, one against two, so the glyph count tells
  // which one the label used.
  std::vector<Sprite> one(1), two(2);
  auto small = std::make_shared<SpriteSet>("small", UiTexture::White(), one);
  auto large = std::make_shared<SpriteSet>("large", UiTexture::White(), two);
  // Only `small` is added for lookup by name; `large` reaches the label solely through
  // SetSpriteSet.
  SpriteSets::Add(small);
  RichText& label = Add<RichText>(
      Element(Layout{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {600, 200}, {0, 0}}).GetObject());
  label.spriteSet = "small";
  label.text = "<sprite=0><sprite=1>";
  // Index 1 is past the end of the one-sprite set, so that tag yields no glyph.
  EXPECT_EQ(label.Layout().glyphs.size(), 1u);
  label.SetSpriteSet(large);
  EXPECT_EQ(label.GetSpriteSet(), large);
  // The text is unchanged, so the second glyph shows that the layout was redone for the new set.
  EXPECT_EQ(label.Layout().glyphs.size(), 2u);
}

}  // namespace
}  // namespace sr::test
