/*
 * Moves a body carrying OnEndpointTriggerDestroyer into a trigger under several tags and checks
 * whether the body vanishes, and with which sound and effect, while the trigger itself stays.
 */
#include "hazards/OnEndpointTriggerDestroyer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "hazards/HazardTestScene.h"
#include "presentation/GameObjectPool.h"

namespace spellrun {
namespace {

using sr::Ref;
using sr::SceneObject;
using sr::Vec3;

class OnEndpointTriggerDestroyerTest : public test::HazardTest {};

TEST_F(OnEndpointTriggerDestroyerTest, OnlyTheEndPointRemovesTheObjectInAPuff) {
  struct Case {
    const char* tag;
    bool vanishes;
  };
  for (const Case& c : {Case{"Endpoint", true}, Case{"Trap", false}, Case{"Player", false},
                        Case{"endpoint", false}, Case{"", false}}) {
    SCOPED_TRACE(c.tag);
    StartRun();
    LoadScene();
    const Vec3 finish(2.0f, 0.5f, 80.0f);
    CreateTrigger("Finish", c.tag, finish, Vec3(12.0f, 2.0f, 1.0f));
    SceneObject& carried = CreateBody("Cow", Vec3(2.0f, 0.5f, 70.0f));
    Add<OnEndpointTriggerDestroyer>(carried);
    // A Ref equals nullptr once its object is destroyed, whereas the plain reference would dangle,
    // so the check after the move goes through the Ref.
    const Ref<SceneObject> ref(carried);
    Step(2);
    MoveTo(carried, finish);

    EXPECT_EQ(ref == nullptr, c.vanishes);
    EXPECT_NE(GetScene().Find("Finish"), nullptr);
    EXPECT_EQ(Sounds(), c.vanishes ? std::vector<std::string>{"poof"} : std::vector<std::string>{});
    EXPECT_EQ(PlayingEffects(GameObjectPool::POOF_PS_INDEX), c.vanishes ? 1 : 0);
    if (const SceneObject* puff = PlayingEffect(GameObjectPool::POOF_PS_INDEX)) {
      // With finish at (2, 0.5, 80) the puff is expected at (2, 3.5, 80).
      EXPECT_EQ(puff->GetTransform().Position(), finish + Vec3(0.0f, 3.0f, 0.0f));
    }
  }
}

}  // namespace
}  // namespace spellrun
