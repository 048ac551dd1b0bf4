/*
 * Checks how a camera maps between world points and screen pixels, how it builds a ray through a
 * pixel, and which camera counts as the main one. Expected pixels are worked out from the field of
 * view and the screen size, or a point is sent through one mapping and back and must return
 * unchanged. A screen point holds pixels from the bottom left corner in x and y, and in z the
 * depth along the camera's forward axis. The mapping tests share the fixture's camera and the
 * static screen size.
 */
#include "engine/render/Camera.h"

#include <cmath>

#include "engine/core/Screen.h"
#include "support/EngineTest.h"

namespace sr::test {
namespace {

// Compares axis by axis, so the tolerance applies to each component and not to the distance.
// EXPECT lets all three axes report in one run.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

class CameraTest : public EngineTest {
 protected:
  CameraTest() : camera(Add<Camera>(Create("camera"))) {}
  // The screen size is static and outlives a test. AspectFollowsTheScreen changes it and leaves it
  // changed, so the reset belongs here.
  ~CameraTest() override { Screen::Reset(); }

  Camera& camera;
};

TEST_F(CameraTest, WorldPointsLandWhereTheCameraSeesThem) {
  // Default screen 1080x1920, vertical field of view 60 degrees, camera at the origin facing +z.
  const float halfHeight = 10.0f * std::tan(glm::radians(30.0f));
  // At depth 10 the half height is 10 · tan 30° ≈ 5.77, and the half width 5.77 · 1080 / 1920 ≈
  // 3.25.
  const float halfWidth = halfHeight * 1080.0f / 1920.0f;
  // In the last case the depth doubles to 20, so the view is twice as wide there: halfWidth
  // reaches half of the way from the centre 540 to the edge 1080, which is 810.
  struct Case {
    const char* what;
    Vec3 world;
    Vec3 screen;
  } cases[] = {
      {"straight ahead", {0, 0, 10}, {540, 960, 10}},
      {"top edge of the view", {0, halfHeight, 10}, {540, 1920, 10}},
      {"bottom edge", {0, -halfHeight, 10}, {540, 0, 10}},
      {"right edge", {halfWidth, 0, 10}, {1080, 960, 10}},
      {"left edge", {-halfWidth, 0, 10}, {0, 960, 10}},
      {"half way right, further away", {halfWidth, 0, 20}, {810, 960, 20}},
  };
  for (const Case& c : cases)
    ExpectNear(camera.WorldToScreenPoint(c.world), c.screen, 1e-2f, c.what);
  EXPECT_LT(camera.WorldToScreenPoint({0, 0, -5}).z, 0.0f) << "behind the camera";
}

TEST_F(CameraTest, ScreenSidesFollowTheCameraTurn) {
  // Turned to face +x: its right is world -z, its up stays +y.
  Transform& t = camera.GetTransform();
  t.SetLocalEulerAngles({0, 90, 0});
  // Raised to y = 5, the camera has points at y = 5 on its centre line, so position and turn are
  // tested together.
  t.SetLocalPosition({0, 5, 0});
  const Vec3 ahead = camera.WorldToScreenPoint({10, 5, 0});
  EXPECT_NEAR(ahead.x, 540.0f, 1e-2f);
  EXPECT_NEAR(ahead.y, 960.0f, 1e-2f);
  EXPECT_GT(camera.WorldToScreenPoint({10, 5, -1}).x, 540.0f) << "camera's right";
  EXPECT_LT(camera.WorldToScreenPoint({10, 5, 1}).x, 540.0f) << "camera's left";
  EXPECT_GT(camera.WorldToScreenPoint({10, 6, 0}).y, 960.0f) << "above";
}

TEST_F(CameraTest, AspectFollowsTheScreen) {
  Screen::width = 1920;
  Screen::height = 1080;
  // The vertical angle stays at 60 degrees and the width follows the screen: 5.77 · 1920 / 1080 ≈
  // 10.26 is now the right edge.
  const float halfWidth = 10.0f * std::tan(glm::radians(30.0f)) * 1920.0f / 1080.0f;
  ExpectNear(camera.WorldToScreenPoint({halfWidth, 0, 10}), {1920, 540, 10}, 1e-2f, "landscape");
  // A plain quotient would give 0 here; the camera must fall back to a square aspect of 1.
  Screen::width = 0;
  EXPECT_EQ(camera.Aspect(), 1.0f) << "an empty screen does not divide by zero";
}

TEST_F(CameraTest, ScreenAndWorldPointsRoundTrip) {
  Transform& t = camera.GetTransform();
  t.SetLocalPosition({3, -2, 7});
  t.SetLocalEulerAngles({25, 140, 10});
  camera.fieldOfView = 45.0f;
  const Vec3 screens[] = {{540, 960, 5}, {0, 0, 0.3f}, {1080, 1920, 250}, {100, 1500, 42}};
  for (const Vec3& screen : screens) {
    const Vec3 world = camera.ScreenToWorldPoint(screen);
    ExpectNear(camera.WorldToScreenPoint(world), screen, 1e-2f, "screen -> world -> screen");
  }
  const Vec3 world(-4, 6, 30);
  ExpectNear(camera.ScreenToWorldPoint(camera.WorldToScreenPoint(world)), world, 1e-3f,
             "world -> screen -> world");
}

TEST_F(CameraTest, ScreenRaysStartOnTheNearPlaneAndPassThroughTheirPixel) {
  Transform& t = camera.GetTransform();
  t.SetLocalPosition({1, 2, 3});
  t.SetLocalEulerAngles({-15, 30, 0});
  const Ray centre = camera.ScreenPointToRay({540, 960});
  ExpectNear(centre.direction, t.Forward(), 1e-5f, "centre ray looks forward");
  ExpectNear(centre.origin, t.Position() + t.Forward() * camera.nearClipPlane, 1e-4f, "near plane");

  const Vec2 pixel(200, 1700);
  const Ray ray = camera.ScreenPointToRay(pixel);
  EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
  const Vec3 far = camera.ScreenToWorldPoint(Vec3(pixel, 80));
  // The direction has length 1, so the dot product is the distance along the ray to the point
  // nearest to far. GetPoint there equals far only if far lies on the ray. The distance is not 80,
  // because the ray leans away from forward and starts on the near plane.
  const float along = glm::dot(far - ray.origin, ray.direction);
  ExpectNear(ray.GetPoint(along), far, 1e-3f, "the ray meets the pixel's point at depth 80");
}

TEST_F(CameraTest, MainIsTheFirstActiveTaggedCameraAndIsFoundAgainWhenGone) {
  // The fixture's camera exists and is active, but it has no tag, so the lookup must go by tag.
  EXPECT_EQ(Camera::Main(), nullptr) << "no camera is tagged yet";
  Camera& first = Add<Camera>(Create("first"));
  Camera& second = Add<Camera>(Create("second"));
  first.GetObject().SetTag("MainCamera");
  second.GetObject().SetTag("MainCamera");
  EXPECT_EQ(Camera::Main(), &first);

  first.GetObject().SetActive(false);
  EXPECT_EQ(Camera::Main(), &second) << "a deactivated main camera is replaced";
  first.GetObject().SetActive(true);
  EXPECT_EQ(Camera::Main(), &second) << "the kept camera stays while it lives";

  // The first camera is active again by now, so it can take over.
  GetScene().DestroyImmediate(second.GetObject());
  EXPECT_EQ(Camera::Main(), &first) << "a destroyed main camera is replaced";
}

}  // namespace
}  // namespace sr::test
