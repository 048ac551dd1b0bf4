#pragma once

#include <string_view>
#include <vector>

#include "engine/core/FrameSystem.h"
#include "engine/math/Math.h"
#include "engine/ui/Gui.h"

struct SDL_Window;
union SDL_Event;
struct ImGuiContext;

namespace sr {

/// The immediate-mode GUI of the desktop window: a Dear ImGui context over SDL2 and OpenGL that
/// draws the game's Gui calls. When the frame's GUI pass begins it opens an ImGui frame and
/// installs itself as the Gui backend; when the pass ends it draws the result over the picture
/// the renderer made.
///
/// The pointer reaches ImGui from the SDL events the platform hands over (not from SDL's global
/// mouse state), so events pushed by tests and real ones behave alike. Every layout area becomes
/// one borderless ImGui window at its rectangle; a press inside an area drawn in the last pass,
/// or while ImGui holds the pointer, belongs to the GUI (see WantsPress).
class GuiLayer final : public FrameSystem, public GuiBackend {
 public:
  static constexpr float kDefaultFontSize = 16.0f;  ///< pixels, for a style with fontSize 0

  /// Sets up ImGui on the window's current GL context (`gles`: an OpenGL ES 3 context).
  GuiLayer(SDL_Window* window, void* glContext, bool gles);
  /// Releases ImGui; the GL context must still be current.
  ~GuiLayer() override;
  GuiLayer(const GuiLayer&) = delete;
  GuiLayer& operator=(const GuiLayer&) = delete;

  /// False, having logged why, when ImGui could not start; the GUI then draws nothing.
  bool IsReady() const { return ready; }

  /// Feeds one SDL event to the GUI (keys, text, wheel, and the pointer in window points).
  void ProcessEvent(const SDL_Event& event);
  /// True when a press at `windowPoint` (window points, origin top-left) belongs to the GUI:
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
  void EnsureArea();
  void CloseArea();
  void PrepareControl(const GuiStyle& style, Color tint, int colours);

  SDL_Window* window = nullptr;
  ImGuiContext* context = nullptr;
  bool ready = false;
  float fontBase = 13.0f;  // pixel size the font atlas was built at

  Vec2 pointer{-1.0e30f};  // last known pointer position, window points; far away = none
  bool pointerDown = false;
  bool pressLatched = false;  // a press came since the last pass: it lasts at least one pass

  int openAreas = 0;          // areas begun and not yet ended in this pass
  bool implicitArea = false;  // controls outside any area landed in a fitted default area
  int areaCount = 0;          // areas begun in this pass, for unique ImGui window names
  int controlCount = 0;       // controls drawn in this pass, for unique ImGui ids
  std::vector<Area> areas;    // areas drawn in the last (or the running) pass
};

}  // namespace sr
