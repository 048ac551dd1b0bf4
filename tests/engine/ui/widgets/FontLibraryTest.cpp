#include <gtest/gtest.h>

#include "engine/ui/Font.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

class FontLibraryTest : public EngineTest {};

// Faces baked ahead serve Get; a face that cannot be baked is still reported once, by Get on
// the main thread, and not by the thread that baked ahead.
TEST_F(FontLibraryTest, FacesBakedAheadServeGetAndFaultsAreReportedByGet) {
  WriteAsset("fonts/fonts.json", R"({"regular": "Nowhere.ttf", "bold": "DejaVuSans-Bold.ttf"})");
  FontLibrary::BakeAhead();
  FontLibrary::BakeAhead();  // waits for the first to finish
  EXPECT_EQ(Log().Count(LogLevel::Warning), 0u);
  const std::shared_ptr<const Font> bold = FontLibrary::Get(true);
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(FontLibrary::Get(true), bold);
  EXPECT_EQ(FontLibrary::Get(false), nullptr);
  EXPECT_EQ(FontLibrary::Get(false), nullptr);
  EXPECT_EQ(Log().Count(LogLevel::Error), 1u);
  EXPECT_TRUE(Log().Contains("Nowhere.ttf"));
  StartRun();  // a fresh run forgets these faces, for the tests after this one in the process
}

// Both faces bake at once; one that is there but cannot be baked fails on its baking thread,
// and is still reported once, by Get, while the other face serves.
TEST_F(FontLibraryTest, AFaceThatFailsToBakeAheadIsReportedOnceByGet) {
  WriteAsset("fonts/Damaged.ttf", "not a TrueType file at all");
  WriteAsset("fonts/fonts.json", R"({"regular": "DejaVuSans.ttf", "bold": "Damaged.ttf"})");
  FontLibrary::BakeAhead();
  FontLibrary::BakeAhead();
  EXPECT_EQ(Log().Count(LogLevel::Error), 0u) << "baking threads report nothing";
  EXPECT_NE(FontLibrary::Get(false), nullptr);
  EXPECT_EQ(FontLibrary::Get(true), nullptr);
  EXPECT_EQ(FontLibrary::Get(true), nullptr);
  EXPECT_EQ(Log().Count(LogLevel::Error), 1u);
  EXPECT_TRUE(Log().Contains("Damaged.ttf"));
  StartRun();
}

}  // namespace
}  // namespace sr::test
