#pragma once

#include <cstdint>

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/RunStatic.h"
#include "engine/data/FieldCodecFwd.h"
#include "engine/math/Math.h"

namespace sr {

class Camera;

/// How a canvas reaches the screen.
enum class RenderMode : int32_t {
  Overlay = 0,      ///< drawn over everything; world units of its elements are screen pixels
  CameraSpace = 1,  ///< on a plane planeDistance in front of worldCamera, filling its view
};

/// How a canvas picks its scale factor.
enum class ScaleMode : int32_t {
  ConstantPixelSize = 0,    ///< scaleFactor as set
  ScaleWithScreenSize = 1,  ///< from the screen against referenceResolution (see ScaleFactor)
};

/// How a ScaleWithScreenSize canvas weighs the screen's width and height against its reference.
enum class ScreenMatchMode : int32_t {
  MatchWidthOrHeight = 0,  ///< the two ratios blended by matchWidthOrHeight
  Expand = 1,              ///< the smaller ratio: the whole reference rect fits on any screen shape
};

/// The root of a tree of UI elements. Its object should also hold a RectTransform, which the
/// canvas drives to cover the whole screen: Screen / ScaleFactor() canvas units, so that one
/// canvas unit is ScaleFactor() pixels on screen in either render mode. A canvas below another
/// canvas is laid out as a plain rect and draws and sorts with the root canvas above it, unless
/// it sets overrideSorting: then it is a layer of its own, placed among all canvases by its own
/// sortOrder (and still seen through its root's camera and cut by the masks above it).
///
/// Root canvases are laid out again at the start of every UI event stage, so screen resizes and
/// camera moves are followed; UpdateLayout() does it at once.
class Canvas final : public Behaviour {
 public:
  RenderMode renderMode = RenderMode::Overlay;  ///< overlay, or through worldCamera
  Ref<Camera> worldCamera;                      ///< CameraSpace: the camera; none: as Overlay
  float planeDistance = 100.0f;  ///< CameraSpace: distance from the camera, world units
  int sortOrder = 0;  ///< higher draws on top and is hit first (overlay canvases above all others)
  bool overrideSorting = false;  ///< nested: draws and sorts by its own sortOrder, not its root's
  ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;  ///< where the scale factor comes from
  Vec2 referenceResolution{1080.0f, 1920.0f};  ///< the screen size the layout was made for, pixels
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;  ///< ratio to scale by
  float matchWidthOrHeight = 0.0f;  ///< 0: scale by width, 1: by height, between: blended
  float scaleFactor = 1.0f;         ///< ConstantPixelSize: pixels per canvas unit

  static void Describe(TypeBuilder<Canvas>& type);
  /// Lays out the loaded canvas.
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  /// Every enabled canvas on an active object, in the order they were enabled. The UI event
  /// system reads it instead of walking the whole scene each frame.
  static const std::vector<Canvas*>& Enabled() { return *enabled; }

  /// Pixels per canvas unit. ScaleWithScreenSize: the width ratio (Screen::width /
  /// referenceResolution.x) and the height ratio blended in log space by matchWidthOrHeight, so
  /// that 0.5 between a ratio of 2 and of 0.5 gives 1; with Expand the smaller of the two, so the
  /// canvas is at least the reference in both directions and the extra room goes to the longer
  /// side. A degenerate result (empty screen or reference) gives 1.
  float ScaleFactor() const;
  /// Sets a constant scale factor (switches scaleMode to ConstantPixelSize); values <= 0 are
  /// refused with a warning.
  void SetScaleFactor(float pixelsPerUnit);
  /// The camera events and conversions go through: worldCamera for a CameraSpace canvas that has
  /// one, else nullptr (overlay).
  Camera* RenderCamera() const;
  /// True when no ancestor holds a canvas.
  bool IsRootCanvas() const;
  /// The topmost canvas at or above this one.
  Canvas& RootCanvas();
  /// The size of the root rect: the screen in canvas units.
  Vec2 CanvasSize() const;
  /// Places a root canvas's transform (overlay: in pixel space, its pivot at the matching screen
  /// point; camera space: on its plane) and lays out the rects below it.
  void UpdateLayout();

 private:
  static inline RunStatic<std::vector<Canvas*>> enabled;
  // Places a root canvas's transform (the rects below are left as they are).
  void PlaceRoot();
  void PlaceOverlay(Vec2 pivot, float scale);
  void PlaceInFrontOf(const Camera& camera, Vec2 pivot, float scale);
};

}  // namespace sr
