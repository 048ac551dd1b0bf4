#include "engine/core/HookList.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "support/EngineTest.h"

namespace sr::test {
namespace {

using ::testing::ElementsAre;

// A member of the list under test; what it does when called is up to the test.
class Member final : public Behaviour {
 public:
  std::function<void(Member&)> onCall;
};

class HookListTest : public EngineTest {
 protected:
  // Members in creation order a, b, c, d, e; their object is inactive so the scene's own lists
  // never see them.
  HookListTest() : holder(Create("holder")) {
    holder.SetActive(false);
    for (int i = 0; i < 5; ++i)
      members.push_back(&Add<Member>(holder));
  }
  std::string NameOf(const Member& m) const {
    for (size_t i = 0; i < members.size(); ++i) {
      if (members[i] == &m) return std::string(1, static_cast<char>('a' + i));
    }
    return "?";
  }
  std::vector<std::string> Pass() {
    std::vector<std::string> called;
    list.ForEach([&](Behaviour& b) {
      auto& m = static_cast<Member&>(b);
      called.push_back(NameOf(m));
      if (m.onCall) m.onCall(m);
    });
    return called;
  }
  Member& M(char name) { return *members[static_cast<size_t>(name - 'a')]; }

  SceneObject& holder;
  std::vector<Member*> members;
  HookList list;
};

TEST_F(HookListTest, KeepsCreationOrderWhateverTheOrderOfAdding) {
  for (char name : {'d', 'b', 'e', 'a'})
    list.Add(M(name));
  EXPECT_THAT(Pass(), ElementsAre("a", "b", "d", "e"));
  // Taken out and put back, an old member returns to its place.
  list.Remove(M('b'));
  EXPECT_THAT(Pass(), ElementsAre("a", "d", "e"));
  list.Add(M('b'));
  EXPECT_THAT(Pass(), ElementsAre("a", "b", "d", "e"));
  EXPECT_EQ(list.Size(), 4u);
}

TEST_F(HookListTest, PassSurvivesRemovalOfTheCurrentAndLaterMembers) {
  for (char name : {'a', 'b', 'c', 'd', 'e'})
    list.Add(M(name));
  M('b').onCall = [&](Member& self) {
    list.Remove(self);
    list.Remove(M('d'));
    list.Remove(M('a'));  // already called in this pass
  };
  EXPECT_THAT(Pass(), ElementsAre("a", "b", "c", "e"));
  M('b').onCall = nullptr;
  EXPECT_THAT(Pass(), ElementsAre("c", "e"));
  EXPECT_EQ(list.Size(), 2u);
}

TEST_F(HookListTest, MembersAddedDuringAPassAreFirstCalledInTheNext) {
  list.Add(M('b'));
  list.Add(M('d'));
  M('b').onCall = [&](Member&) {
    list.Add(M('a'));  // before the current one
    list.Add(M('e'));  // after it
  };
  EXPECT_THAT(Pass(), ElementsAre("b", "d"));
  EXPECT_EQ(list.Size(), 4u);
  M('b').onCall = nullptr;
  EXPECT_THAT(Pass(), ElementsAre("a", "b", "d", "e"));
}

TEST_F(HookListTest, RemovedAndAddedAgainInOnePass) {
  for (char name : {'a', 'b', 'c'})
    list.Add(M(name));
  M('a').onCall = [&](Member&) {
    list.Remove(M('c'));
    list.Add(M('c'));  // back, but only from the next pass on
    list.Add(M('d'));
    list.Remove(M('d'));  // joined and left within the pass: never called
  };
  EXPECT_THAT(Pass(), ElementsAre("a", "b"));
  M('a').onCall = nullptr;
  EXPECT_THAT(Pass(), ElementsAre("a", "b", "c"));
}

TEST_F(HookListTest, ManyRemovalsOutsideAPassKeepOrder) {
  for (char name : {'a', 'b', 'c', 'd', 'e'})
    list.Add(M(name));
  for (char name : {'a', 'c', 'e'})
    list.Remove(M(name));
  list.Remove(M('a'));  // not a member any more: ignored
  EXPECT_EQ(list.Size(), 2u);
  list.Add(M('c'));
  EXPECT_THAT(Pass(), ElementsAre("b", "c", "d"));
}

// The scene's own lists: a behaviour re-enabled later is called at its creation place.
TEST_F(HookListTest, ReenabledBehaviourKeepsItsPlaceInTheFrame) {
  struct Recorder final : public Behaviour {
    std::vector<int>* out = nullptr;
    int id = 0;
    void OnFrame() override { out->push_back(id); }
  };
  std::vector<int> order;
  std::vector<Recorder*> recorders;
  for (int i = 0; i < 3; ++i) {
    auto& r = Add<Recorder>(Create("r"));
    r.out = &order;
    r.id = i;
    recorders.push_back(&r);
  }
  recorders[0]->SetEnabled(false);
  recorders[0]->SetEnabled(true);
  recorders[1]->GetObject().SetActive(false);
  recorders[1]->GetObject().SetActive(true);
  Step();
  EXPECT_THAT(order, ElementsAre(0, 1, 2));
}

}  // namespace
}  // namespace sr::test
