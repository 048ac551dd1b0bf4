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

}  // namespace
}  // namespace sr::test
