#pragma once

#include <string_view>
#include <vector>

#include "engine/core/FrameSystem.h"
#include "engine/math/Math.h"
#include "engine/ui/Gui.h"

struct ImGuiContext;

namespace sr {

/// The immediate-mode GUI of a window or canvas: a Dear ImGui context over OpenGL (ES) 3 that
/// draws the game's Gui calls. During the frame's GUI pass it is the Gui backend; the pass's
/// first control opens an ImGui frame, and when the pass ends that frame is drawn over the
/// picture the renderer made. A pass without controls draws nothing and costs ImGui nothing.
///
/// The platform tells it the view's size (SetView) and hands it the pointer in view points, so
/// events pushed by tests and real ones behave alike on every platform. Every layout area becomes
/// one borderless ImGui window at its rectangle; a press inside an area drawn in the last pass,
/// or while ImGui holds the pointer, belongs to the GUI (see WantsPress).
class GuiLayer final : public FrameSystem, public GuiBackend {
 public:
  static constexpr float kDefaultFontSize = 16.0f;  ///< pixels, for a style with fontSize 0

  /// Sets up ImGui on the current GL context (`gles`: an OpenGL ES 3 or WebGL2 context).
  explicit GuiLayer(bool gles);
  /// Releases ImGui; the GL context must still be current.
  ~GuiLayer() override;
  GuiLayer(const GuiLayer&) = delete;
  GuiLayer& operator=(const GuiLayer&) = delete;

  /// False, having logged why, when ImGui could not start; the GUI then draws nothing.
  bool IsReady() const { return ready; }

  /// The view's size in points and its screen pixels per point (above 1 on dense displays).
  void SetView(Vec2 points, Vec2 pixelsPerPoint);
  /// The pointer moved to `point` (view points, origin top-left).
  void PointerMoved(Vec2 point);
  /// The primary button (or finger) went down or up at `point`.
  void PointerButton(Vec2 point, bool down);
  /// The pointer left the view; a held press keeps its last position.
  void PointerLeft();
  /// True when a press at `windowPoint` (view points, origin top-left) belongs to the GUI:
  /// it lies in an area drawn in the last pass, or ImGui wants the pointer.
  bool WantsPress(Vec2 windowPoint) const;

  /// The GUI pass: an ImGui frame around the behaviours' OnGui calls.
  void BeginGuiPass() override;
  void EndGuiPass() override;

  // GuiBackend, used by Gui during the pass.
  void BeginArea(const GuiRect& pixels) override;
  void EndArea() override;
  bool Button(std::string_view text, const GuiStyle& style, Color tint) override;
  void Label(std::string_view text, const GuiStyle& style, Color tint) override;

 private:
  struct Area {
    Vec2 min{0.0f}, max{0.0f};  // window points
  };
  void LoadFont();
  void ApplyStyle();
  void FeedPointer();
  void EnsureFrame();
  void EnsureArea();
  void CloseArea();
  void PrepareControl(const GuiStyle& style, Color tint, int colours);

  ImGuiContext* context = nullptr;
  bool ready = false;
  float fontBase = 13.0f;  // pixel size the font atlas was built at

  Vec2 viewPoints{1.0f};      // view size, points
  Vec2 pixelsPerPoint{1.0f};  // screen pixels per view point
  Vec2 pointer{-1.0e30f};     // last known pointer position, window points; far away = none
  bool pointerDown = false;
  bool pressLatched = false;  // a press came since the last pass: it lasts at least one pass
  bool framed = false;        // the running (or last) pass opened an ImGui frame

  int openAreas = 0;          // areas begun and not yet ended in this pass
  bool implicitArea = false;  // controls outside any area landed in a fitted default area
  int areaCount = 0;          // areas begun in this pass, for unique ImGui window names
  int controlCount = 0;       // controls drawn in this pass, for unique ImGui ids
  std::vector<Area> areas;    // areas drawn in the last (or the running) pass
};

}  // namespace sr
