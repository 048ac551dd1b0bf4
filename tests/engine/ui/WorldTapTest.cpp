// Taps that no UI element takes reach the objects under the pointer through their colliders.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/RunStatic.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiTestSupport.h"

namespace sr::test {
namespace {

/// Records the clicks its object receives.
class TapSpy final : public Behaviour, public IPointerClickHandler {
 public:
  static inline RunStatic<std::vector<std::string>> taps;
  void OnPointerClick(const PointerEvent&) override { taps->push_back(GetObject().Name()); }
};

// The main camera at the origin looks along +z at a crate 10 units ahead (in the middle of the
// screen); a button covers the screen's lower half.
class WorldTapTest : public CanvasTest {
 protected:
  WorldTapTest() {
    Use(RenderMode::Overlay, 1.0f);
    if (PhysicsWorld::Current() == nullptr) {
      ownWorld = std::make_unique<PhysicsWorld>();
      GetScene().AddSystem(*ownWorld);
    }
    SceneObject& eye = Create("eye");
    eye.SetTag(Camera::kMainCameraTag);
    Add<Camera>(eye);
    SceneObject& crate = Create("crate");
    crate.GetTransform().SetLocalPosition({0.0f, 0.0f, 10.0f});
    Add<TapSpy>(crate);
    collider = &Add<BoxCollider>(crate);
    collider->SetSize(Vec3(4.0f));
    RectTransform& lower = Element(Layout{{0, 0}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    Add<Image>(lower.GetObject());
    Add<Button>(lower.GetObject()).onClick.AddListener([] { TapSpy::taps->push_back("button"); });
    Step();
  }
  ~WorldTapTest() override {
    if (ownWorld) GetScene().RemoveSystem(*ownWorld);
  }
  void Tap(Vec2 at) {
    PushTouchDown(at);
    Step();
    PushTouchUp(at);
    Step();
  }
  std::unique_ptr<PhysicsWorld> ownWorld;
  BoxCollider* collider = nullptr;
};

TEST_F(WorldTapTest, ATapOnTheObjectReachesItButATapOnAButtonAboveItDoesNot) {
  // The crate fills about 200 pixels around the middle (960, y 960) of the 1080×1920 screen.
  Tap({540.0f, 1000.0f});
  EXPECT_EQ(*TapSpy::taps, (std::vector<std::string>{"crate"}));
  Tap({540.0f, 940.0f});  // the crate is there too, under the button
  EXPECT_EQ(*TapSpy::taps, (std::vector<std::string>{"crate", "button"}));
  Tap({540.0f, 1800.0f});  // sky
  EXPECT_EQ(TapSpy::taps->size(), 2u);
  EXPECT_FALSE(GetRuntime().GetUi().IsPointerOverUi()) << "a world tap is not over the UI";
}

TEST_F(WorldTapTest, ATriggerTakesTapsAndPressAndReleaseMustLandOnTheSameObject) {
  collider->SetTrigger(true);
  Tap({540.0f, 1000.0f});
  EXPECT_EQ(TapSpy::taps->size(), 1u);
  PushTouchDown({540.0f, 1000.0f});
  Step();
  PushTouchUp({540.0f, 1800.0f});  // slid off the crate
  Step();
  EXPECT_EQ(TapSpy::taps->size(), 1u);
  collider->SetEnabled(false);
  Tap({540.0f, 1000.0f});
  EXPECT_EQ(TapSpy::taps->size(), 1u) << "no collider, no taps";
}

}  // namespace
}  // namespace sr::test
