/*
 * Checks that values parsed while an arena lives can exist beside values from outside it and from
 * a nested arena, and that rewinding to a mark hands the same memory out again. Each test declares
 * an arena before the values made under it, so those values are destroyed first.
 */
#include "engine/data/JsonArena.h"

#include <gtest/gtest.h>

#include "engine/data/Json.h"

namespace sr::test {
namespace {

const std::string kLong(100, 'x');  // longer than any std::string keeps inline

TEST(JsonArenaTest, ValuesMadeWithoutAnArenaMayBeFreedWhileOneLives) {
  auto before =
      std::make_unique<Json>(Json::parse(R"({"list": [1, 2, {"text": ")" + kLong + R"("}]})"));
  JsonArena arena;
  EXPECT_EQ((*before)["list"][2]["text"], kLong);
  before.reset();
  Json during = Json::parse(R"({"list": [1, 2, 3]})");
  EXPECT_EQ(during["list"].size(), 3u);
}

// A file loaded while another is being read (a template the scene names) has an arena of its
// own inside the scene's.
TEST(JsonArenaTest, AnInnerArenaLeavesTheOuterArenasValuesAlone) {
  JsonArena outer;
  Json kept = Json::parse(R"({"name": ")" + kLong + R"(", "values": [1, 2, 3]})");
  auto dropped = std::make_unique<Json>(Json::parse(R"({"values": [4, 5, 6]})"));
  {
    JsonArena inner;
    Json scratch = Json::array();
    for (int i = 0; i < 2000; ++i)
      scratch.push_back(Json{{"i", i}});
    EXPECT_EQ(scratch[1999]["i"], 1999);
    EXPECT_EQ((*dropped)["values"][2], 6);
    dropped.reset();
  }
  EXPECT_EQ(kept["name"], kLong);
  EXPECT_EQ(kept["values"], Json::parse("[1, 2, 3]"));
}

TEST(JsonArenaTest, RewindingReusesTheMemoryForTheNextValues) {
  JsonArena arena;
  Json first = Json::parse("[1, 2, 3]");
  const JsonArena::Mark mark = arena.Position();
  const void* used = nullptr;
  for (int round = 0; round < 3; ++round) {
    Json element = Json::parse(R"({"position": [1, 2, 3], "name": ")" + kLong + R"("})");
    const void* now = &element["position"].get_ref<const Json::array_t&>()[0];
    if (used != nullptr) {
      EXPECT_EQ(now, used) << "round " << round;
    }
    used = now;
    // The value gives up its contents before the rewind. Otherwise the destructor at the end of
    // the round would walk memory already handed back. `first` was made before the mark, so it
    // must outlast all three rounds.
    element = nullptr;
    arena.Rewind(mark);
  }
  EXPECT_EQ(first, Json::parse("[1, 2, 3]"));
}

}  // namespace
}  // namespace sr::test
