/*
 * Loads UI scenes from JSON text and checks that the field values end up in working components.
 * The first test follows one canvas from its data through layout and projection to a pointer hit,
 * so a field that is read but not applied shows up as a wrong size, corner or hit. The second
 * feeds in a malformed field and looks for the refusal in the log.
 */
#include "engine/ui/UiTypes.h"

#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/UiEventSystem.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

class UiTypesTest : public EngineTest {
 protected:
  // The scenes below name their components by type string, so the UI types are registered before a
  // test body loads one.
  UiTypesTest() { RegisterUiTypes(); }
};

TEST_F(UiTypesTest, AUiSceneLoadsFromDataLaidOutAndHittable) {
  ASSERT_TRUE(LoadSceneJson(R"({"objects": [
    {"id": 1, "name": "Main Camera", "tag": "MainCamera", "position": [0, 1, -10],
     "components": [{"type": "Camera", "fields": {"fieldOfView": 50}}]},
    {"id": 2, "name": "Canvas", "components": [
       {"type": "Canvas", "fields": {"renderMode": 1, "worldCamera": 1, "planeDistance": 5,
                                      "sortOrder": 3, "scaleMode": 0, "scaleFactor": 2}},
       {"type": "RectTransform"}],
     "children": [
       {"id": 3, "name": "Zone", "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 0.5],
                                               "pivot": [0, 0], "sizeDelta": [0, 0],
                                               "anchoredPosition": [0, 0]}},
          {"type": "RaycastTarget", "fields": {"raycastTarget": true}}]}]}
  ]})"))
      << (Log().Lines().empty() ? "" : Log().Lines().front().text);

  Canvas* canvas = GetScene().Find("Canvas")->GetComponent<Canvas>();
  ASSERT_NE(canvas, nullptr);
  // The data gives worldCamera as 1, the id of the camera's object, so this checks that the
  // reference resolved to that object's Camera.
  EXPECT_EQ(canvas->RenderCamera(), Camera::Main());
  EXPECT_EQ(canvas->sortOrder, 3);
  EXPECT_EQ(canvas->ScaleFactor(), 2.0f);
  EXPECT_EQ(Camera::Main()->fieldOfView, 50.0f);

  const RectTransform& zone = *GetScene().Find("Zone")->GetComponent<RectTransform>();
  // With a zero sizeDelta the anchors alone set the size: 1080x1920 pixels at scale 2 is 540x960
  // units, and half the height is 480.
  EXPECT_EQ(zone.Size(), Vec2(540, 480)) << "the lower half of a 540x960 canvas";
  const Vec2 topRight =
      RectTransformUtility::WorldToScreenPoint(Camera::Main(), zone.GetWorldCorners()[2]);
  // Corner 2 is the top right: 540 and 480 units times the scale of 2 give pixel (1080, 960). The
  // tolerance absorbs rounding in the camera projection.
  EXPECT_NEAR(topRight.x, 1080.0f, 0.05f);
  EXPECT_NEAR(topRight.y, 960.0f, 0.05f);

  UiEventSystem system(GetScene());
  // The two points lie on either side of the zone's top edge at y 960.
  EXPECT_EQ(system.Raycast({500, 900}).object, &zone.GetObject());
  EXPECT_EQ(system.Raycast({500, 1000}).object, nullptr);
}

TEST_F(UiTypesTest, BadUiFieldsAreRefusedWithTheirPath) {
  // A pivot needs two numbers and gets one. The second argument names the scene, which is how the
  // log comes to say scenes/Bad.json.
  EXPECT_FALSE(LoadSceneJson(R"({"objects": [{"name": "Canvas", "components": [
      {"type": "RectTransform", "fields": {"pivot": [0.5]}}]}]})",
                             "Bad"));
  EXPECT_TRUE(Log().Contains("scenes/Bad.json")) << Log().Lines().size();
  EXPECT_TRUE(Log().Contains("pivot"));
}

}  // namespace
}  // namespace sr::test
