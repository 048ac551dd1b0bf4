#pragma once

#include <string>

#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "support/EngineTest.h"

namespace sr::test {

/// The five layout values of a rect.
struct Layout {
  Vec2 anchorMin{0.5f};
  Vec2 anchorMax{0.5f};
  Vec2 pivot{0.5f};
  Vec2 sizeDelta{100.0f};
  Vec2 anchoredPosition{0.0f};
};

/// A root canvas (overlay, or 10 units in front of a turned camera) with a helper that adds
/// laid-out elements below it.
class CanvasTest : public EngineTest {
 protected:
  CanvasTest()
      : canvasObject(Create("canvas")),
        canvas(Add<Canvas>(canvasObject)),
        root(Add<RectTransform>(canvasObject)),
        camera(Add<Camera>(Create("camera"))) {
    camera.GetTransform().SetLocalPosition({1.0f, 2.0f, -3.0f});
    camera.GetTransform().SetLocalEulerAngles({10.0f, 20.0f, 0.0f});
    canvas.worldCamera = &camera;
    canvas.planeDistance = 10.0f;
  }

  /// Switches the canvas to `mode` with a constant scale factor, laid out at once.
  void Use(RenderMode mode, float scale) {
    canvas.renderMode = mode;
    canvas.SetScaleFactor(scale);
  }

  /// A new element with `layout`, under `parent` (default: the canvas).
  RectTransform& Element(const Layout& layout, Transform* parent = nullptr,
                         const std::string& name = "element") {
    SceneObject& object = Create(name, parent != nullptr ? parent : &canvasObject.GetTransform());
    RectTransform& rect = Add<RectTransform>(object);
    rect.SetAnchorMin(layout.anchorMin);
    rect.SetAnchorMax(layout.anchorMax);
    rect.SetPivot(layout.pivot);
    rect.SetSizeDelta(layout.sizeDelta);
    rect.SetAnchoredPosition(layout.anchoredPosition);
    return rect;
  }

  const Camera* Cam() const { return canvas.RenderCamera(); }
  Vec2 ToScreen(Vec3 world) const { return RectTransformUtility::WorldToScreenPoint(Cam(), world); }

  SceneObject& canvasObject;
  Canvas& canvas;
  RectTransform& root;
  Camera& camera;
};

inline const char* ModeName(RenderMode mode) {
  return mode == RenderMode::Overlay ? "overlay" : "camera space";
}

}  // namespace sr::test
