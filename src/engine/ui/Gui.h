#pragma once

#include <string_view>

#include "engine/math/Math.h"

namespace sr {

/// A rectangle in GUI space: screen pixels with the origin at the top-left corner and y down,
/// the way layout code thinks about a panel.
struct GuiRect {
  float x = 0.0f;       ///< left edge, pixels from the screen's left
  float y = 0.0f;       ///< top edge, pixels from the screen's top
  float width = 0.0f;   ///< pixels
  float height = 0.0f;  ///< pixels
};

/// How one kind of control draws.
struct GuiStyle {
  float fontSize = 0.0f;  ///< text height, pixels; 0 = the backend's default (16)
};

/// The styles the layout controls draw with. Changes stay for the rest of the app run.
struct GuiSkin {
  GuiStyle label;   ///< Gui::Label
  GuiStyle button;  ///< Gui::Button
};

/// What draws the controls: the platform's immediate-mode GUI, installed only while its pass
/// runs. Every call receives the style and tint in force.
class GuiBackend {
 public:
  virtual ~GuiBackend() = default;
  /// Starts a layout area; controls stack from its top-left corner downwards.
  virtual void BeginArea(const GuiRect& pixels) = 0;
  /// Ends the innermost area.
  virtual void EndArea() = 0;
  /// A button as wide as its area; true in the pass where it reports a press.
  virtual bool Button(std::string_view text, const GuiStyle& style, Color tint) = 0;
  /// A line of text.
  virtual void Label(std::string_view text, const GuiStyle& style, Color tint) = 0;
};

/// The immediate-mode GUI as game code sees it, from OnGui: a skin, a global tint, layout areas
/// at pixel rectangles, and layout buttons and labels stacked inside them.
///
/// Outside a GUI pass, and in runs without a GUI (headless), drawing calls do nothing and
/// Button reports no press; the skin and the tint are kept either way.
class Gui {
 public:
  /// The current skin; its styles may be changed at any time.
  static GuiSkin& Skin();
  /// The tint every control is multiplied by (default white: no tint).
  static void SetColor(Color tint);
  static Color GetColor();

  /// Starts a layout area at `pixels`; pair with EndArea. Areas left open close with the pass.
  static void BeginArea(const GuiRect& pixels);
  static void EndArea();
  /// A layout button; true in the pass in which it reports a press (the press released over it).
  static bool Button(std::string_view text);
  /// A layout label.
  static void Label(std::string_view text);

  /// True while a GUI pass runs and controls really draw.
  static bool IsDrawing() { return backend != nullptr; }
  /// Installs the backend for the length of a pass (nullptr: none). Platforms only.
  static void SetBackend(GuiBackend* drawing) { backend = drawing; }

 private:
  static inline GuiBackend* backend = nullptr;
};

}  // namespace sr
