#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/math/Math.h"
#include "engine/platform/FingerSlots.h"

struct EmscriptenTouchEvent;
struct EmscriptenMouseEvent;
struct EmscriptenWheelEvent;
struct EmscriptenKeyboardEvent;
struct EmscriptenFocusEvent;
struct EmscriptenVisibilityChangeEvent;

namespace sr {

class GlRenderer;
class GuiLayer;
class Runtime;

/// The web platform: a WebGL2 context on the page's canvas (emscripten's HTML5 API, no SDL),
/// the renderer and the immediate-mode GUI on it, and the browser's animation-frame callback as
/// the loop.
///
/// Events: touches are fingers 1 and up (the first one down is the game's primary touch), the
/// mouse's main button is finger 0, as on the desktop; a press the GUI takes never reaches the
/// game. Touch and mouse events on the canvas are consumed, so the page neither scrolls, zooms
/// nor makes mouse copies of touches. Keys go to the game by their names (Escape, letters).
/// The page being hidden (another tab, the phone's home screen, unloading) pauses the app
/// (OnAppPause(true)) and showing it resumes it; the window losing or gaining focus goes out as
/// OnAppFocus and lets go of every held input.
///
/// Size: each frame the canvas's drawing buffer is matched to its CSS size times the device pixel
/// ratio, and Screen follows it; Screen::dpi is 160 per CSS pixel ratio, as phones count.
/// Frames: real time between frames is the browser's frame time stamp difference. Sound needs
/// nothing here: emscripten's OpenAL resumes its audio context on the first touch or key.
class WebPlatform {
 public:
  /// Works on `runtime`, which must outlive the platform.
  explicit WebPlatform(Runtime& runtime);
  /// Stops the loop, takes the renderer and GUI out of the scene and drops the context.
  ~WebPlatform();
  WebPlatform(const WebPlatform&) = delete;
  WebPlatform& operator=(const WebPlatform&) = delete;

  /// Creates the WebGL2 context on the canvas `canvasSelector`, the renderer and the GUI, hooks
  /// the page's events and writes Screen. False with `error` saying why.
  bool Open(const std::string& canvasSelector, std::string& error);
  /// Hands the loop to the browser and returns at once; every animation frame then runs one
  /// frame of the app run, and `afterFrame` (if any) after it.
  void Start(std::function<void()> afterFrame = {});

  /// Sets `window.spellrun` to the JSON object `json`, for the page and its tests to read.
  static void PublishState(const std::string& json);

  GlRenderer& Renderer() { return *renderer; }

 private:
  static int OnAnimationFrame(double timeMs, void* self);
  static int OnTouch(int type, const EmscriptenTouchEvent* event, void* self);
  static int OnMouse(int type, const EmscriptenMouseEvent* event, void* self);
  static int OnWheel(int type, const EmscriptenWheelEvent* event, void* self);
  static int OnKey(int type, const EmscriptenKeyboardEvent* event, void* self);
  static int OnVisibility(int type, const EmscriptenVisibilityChangeEvent* event, void* self);
  static int OnFocus(int type, const EmscriptenFocusEvent* event, void* self);

  void HookEvents();
  void UnhookEvents();
  void Frame(double timeMs);
  void UpdateCanvasSize();
  void HandleTouch(int type, const EmscriptenTouchEvent& event);
  void HandleMouse(int type, const EmscriptenMouseEvent& event);
  void HandleWheel(const EmscriptenWheelEvent& event);
  void SetPaused(bool paused);
  void SetFocused(bool focused);
  Vec2 CssToPixels(double x, double y) const;

  Runtime& runtime;
  std::string canvas;
  intptr_t context = 0;  // the WebGL context handle; 0 = none
  std::unique_ptr<GlRenderer> renderer;
  std::unique_ptr<GuiLayer> gui;
  std::function<void()> afterFrame;

  bool running = false;
  bool paused = false;
  double lastFrameMs = -1.0;  // the previous frame's time stamp; below 0 = no frame yet
  Vec2 cssSize{0.0f};         // the canvas's CSS size at the last check
  double pixelRatio = 1.0;    // device pixels per CSS pixel at the last check
  bool mouseDown = false;
  bool mouseTakenByGui = false;
  FingerSlots<long> fingers;  // by browser touch identifier
};

}  // namespace sr
