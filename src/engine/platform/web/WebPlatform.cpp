#include "engine/platform/web/WebPlatform.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/platform/GuiLayer.h"
#include "engine/platform/Runtime.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/services/Social.h"

namespace sr {
namespace {

constexpr double kFirstFrame = 1.0 / 60.0;   // real seconds of the first frame, which has no past
constexpr double kLongestFrame = 0.25;       // a frame after the tab slept counts as this long, s
constexpr float kDpiPerPixelRatio = 160.0f;  // a phone's CSS pixel is a 160-dpi point
const char* const kWindow = EMSCRIPTEN_EVENT_TARGET_WINDOW;

WebPlatform& Self(void* self) {
  return *static_cast<WebPlatform*>(self);
}

}  // namespace

WebPlatform::WebPlatform(Runtime& run) : runtime(run) {}

WebPlatform::~WebPlatform() {
  running = false;
  UnhookEvents();
  if (gui != nullptr) runtime.GetScene().RemoveSystem(*gui);
  if (renderer != nullptr) runtime.GetScene().RemoveSystem(*renderer);
  gui.reset();  // GL objects go while their context is still current
  renderer.reset();
  if (context != 0) emscripten_webgl_destroy_context(context);
}

bool WebPlatform::Open(const std::string& canvasSelector, std::string& error) {
  canvas = canvasSelector;
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;  // WebGL2 is OpenGL ES 3.0, the renderer's GL
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  // A phone's 2-3 device pixels per CSS pixel smooth edges well enough; multisampling would
  // cost as much again per pixel.
  attributes.antialias = EM_FALSE;
  context = emscripten_webgl_create_context(canvas.c_str(), &attributes);
  if (context <= 0) {
    context = 0;
    error = "this browser cannot make a WebGL2 context on " + canvas;
    return false;
  }
  emscripten_webgl_make_context_current(context);
  UpdateCanvasSize();
  renderer = std::make_unique<GlRenderer>(runtime.GetScene());
  if (!renderer->Initialise()) {
    error = "the WebGL2 context cannot run the renderer (see the log)";
    renderer.reset();
    return false;
  }
  runtime.GetScene().AddSystem(*renderer);
  gui = std::make_unique<GuiLayer>(true);
  runtime.GetScene().AddSystem(*gui);  // after the renderer: the GUI draws over the scene
  HookEvents();
  return true;
}

void WebPlatform::Start(std::function<void()> frameHook) {
  afterFrame = std::move(frameHook);
  running = true;
  emscripten_request_animation_frame_loop(&WebPlatform::OnAnimationFrame, this);
}

void WebPlatform::PublishState(const std::string& json) {
  EM_ASM({ window.spellrun = JSON.parse(UTF8ToString($0)); }, json.c_str());
}

int WebPlatform::OnAnimationFrame(double timeMs, void* self) {
  WebPlatform& platform = Self(self);
  if (!platform.running) return EM_FALSE;
  platform.Frame(timeMs);
  return EM_TRUE;
}

void WebPlatform::Frame(double timeMs) {
  double delta = lastFrameMs < 0.0 ? kFirstFrame : (timeMs - lastFrameMs) / 1000.0;
  if (delta <= 0.0) delta = kFirstFrame;
  if (delta > kLongestFrame) delta = kLongestFrame;
  lastFrameMs = timeMs;
  UpdateCanvasSize();
  runtime.Tick(delta);
  if (afterFrame) afterFrame();
}

// The drawing buffer follows the canvas's CSS box at the device's pixel density, so a phone's
// picture is sharp and a rotated or resized page is redrawn at its new size.
void WebPlatform::UpdateCanvasSize() {
  double cssWidth = 0.0, cssHeight = 0.0;
  if (emscripten_get_element_css_size(canvas.c_str(), &cssWidth, &cssHeight) !=
          EMSCRIPTEN_RESULT_SUCCESS ||
      cssWidth <= 0.0 || cssHeight <= 0.0)
    return;  // not laid out (hidden): keep the last real size
  const double ratio =
      emscripten_get_device_pixel_ratio() > 0.0 ? emscripten_get_device_pixel_ratio() : 1.0;
  const Vec2 size(static_cast<float>(cssWidth), static_cast<float>(cssHeight));
  if (size == cssSize && ratio == pixelRatio) return;
  cssSize = size;
  pixelRatio = ratio;
  const int width = static_cast<int>(cssWidth * ratio + 0.5);
  const int height = static_cast<int>(cssHeight * ratio + 0.5);
  emscripten_set_canvas_element_size(canvas.c_str(), width, height);
  Screen::width = width;
  Screen::height = height;
  Screen::dpi = kDpiPerPixelRatio * static_cast<float>(ratio);
  if (gui != nullptr) gui->SetView(size, Vec2(static_cast<float>(ratio)));
}

Vec2 WebPlatform::CssToPixels(double x, double y) const {
  const float sx = cssSize.x > 0.0f ? static_cast<float>(Screen::width) / cssSize.x : 1.0f;
  const float sy = cssSize.y > 0.0f ? static_cast<float>(Screen::height) / cssSize.y : 1.0f;
  return Vec2(static_cast<float>(x) * sx, static_cast<float>(y) * sy);
}

void WebPlatform::HookEvents() {
  const char* target = canvas.c_str();
  emscripten_set_touchstart_callback(target, this, EM_TRUE, &WebPlatform::OnTouch);
  emscripten_set_touchmove_callback(target, this, EM_TRUE, &WebPlatform::OnTouch);
  emscripten_set_touchend_callback(target, this, EM_TRUE, &WebPlatform::OnTouch);
  emscripten_set_touchcancel_callback(target, this, EM_TRUE, &WebPlatform::OnTouch);
  emscripten_set_mousedown_callback(target, this, EM_TRUE, &WebPlatform::OnMouse);
  // Moves and the release count outside the canvas too, so a drag that leaves it still ends.
  emscripten_set_mousemove_callback(kWindow, this, EM_TRUE, &WebPlatform::OnMouse);
  emscripten_set_mouseup_callback(kWindow, this, EM_TRUE, &WebPlatform::OnMouse);
  emscripten_set_mouseleave_callback(target, this, EM_TRUE, &WebPlatform::OnMouse);
  emscripten_set_wheel_callback(target, this, EM_TRUE, &WebPlatform::OnWheel);
  emscripten_set_keydown_callback(kWindow, this, EM_TRUE, &WebPlatform::OnKey);
  emscripten_set_keyup_callback(kWindow, this, EM_TRUE, &WebPlatform::OnKey);
  emscripten_set_visibilitychange_callback(this, EM_TRUE, &WebPlatform::OnVisibility);
  emscripten_set_blur_callback(kWindow, this, EM_TRUE, &WebPlatform::OnFocus);
  emscripten_set_focus_callback(kWindow, this, EM_TRUE, &WebPlatform::OnFocus);
}

void WebPlatform::UnhookEvents() {
  if (canvas.empty()) return;
  const char* target = canvas.c_str();
  emscripten_set_touchstart_callback(target, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchmove_callback(target, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchend_callback(target, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchcancel_callback(target, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousedown_callback(target, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousemove_callback(kWindow, nullptr, EM_TRUE, nullptr);
  emscripten_set_mouseup_callback(kWindow, nullptr, EM_TRUE, nullptr);
  emscripten_set_mouseleave_callback(target, nullptr, EM_TRUE, nullptr);
  emscripten_set_wheel_callback(target, nullptr, EM_TRUE, nullptr);
  emscripten_set_keydown_callback(kWindow, nullptr, EM_TRUE, nullptr);
  emscripten_set_keyup_callback(kWindow, nullptr, EM_TRUE, nullptr);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, nullptr);
  emscripten_set_blur_callback(kWindow, nullptr, EM_TRUE, nullptr);
  emscripten_set_focus_callback(kWindow, nullptr, EM_TRUE, nullptr);
}

int WebPlatform::OnTouch(int type, const EmscriptenTouchEvent* event, void* self) {
  Self(self).HandleTouch(type, *event);
  return EM_TRUE;  // no scrolling, zooming or mouse copies of the touch
}

void WebPlatform::HandleTouch(int type, const EmscriptenTouchEvent& event) {
  const bool down = type == EMSCRIPTEN_EVENT_TOUCHSTART;
  const TouchPhase phase = down                                 ? TouchPhase::Down
                           : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? TouchPhase::Move
                                                                : TouchPhase::Up;
  for (int i = 0; i < event.numTouches; ++i) {
    const EmscriptenTouchPoint& touch = event.touches[i];
    if (!touch.isChanged) continue;
    const int slot = fingers.Find(touch.identifier, down);
    if (slot < 0) continue;  // more fingers than slots, or one we never saw go down
    const Vec2 points(static_cast<float>(touch.targetX), static_cast<float>(touch.targetY));
    if (gui != nullptr) {
      if (phase == TouchPhase::Move)
        gui->PointerMoved(points);
      else
        gui->PointerButton(points, down);
    }
    if (down) fingers.TakenByGui(slot) = gui != nullptr && gui->WantsPress(points);
    if (phase == TouchPhase::Up) fingers.Release(slot);
    if (fingers.TakenByGui(slot)) continue;
    runtime.GetInput().PushTouch(
        phase, InputSystem::FromTopLeft(CssToPixels(touch.targetX, touch.targetY)), slot + 1);
  }
}

int WebPlatform::OnWheel(int, const EmscriptenWheelEvent* event, void* self) {
  Self(self).HandleWheel(*event);
  return EM_TRUE;  // the page itself does not scroll under the game
}

void WebPlatform::HandleWheel(const EmscriptenWheelEvent& event) {
  const EmscriptenMouseEvent& mouse = event.mouse;
  const Vec2 points(static_cast<float>(mouse.targetX), static_cast<float>(mouse.targetY));
  if (gui != nullptr && gui->WantsPress(points)) return;
  // The browser reports pixels, lines or pages, and down-the-page as positive; a notch is about
  // 100 pixels or 3 lines in the common browsers.
  const double perNotch = event.deltaMode == DOM_DELTA_PIXEL  ? 100.0
                          : event.deltaMode == DOM_DELTA_LINE ? 3.0
                                                              : 1.0;
  runtime.GetInput().PushWheel(Vec2(static_cast<float>(event.deltaX / perNotch),
                                    static_cast<float>(-event.deltaY / perNotch)));
}

int WebPlatform::OnMouse(int type, const EmscriptenMouseEvent* event, void* self) {
  Self(self).HandleMouse(type, *event);
  return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

void WebPlatform::HandleMouse(int type, const EmscriptenMouseEvent& event) {
  const Vec2 points(static_cast<float>(event.targetX), static_cast<float>(event.targetY));
  InputSystem& input = runtime.GetInput();
  if (type == EMSCRIPTEN_EVENT_MOUSELEAVE) {
    if (gui != nullptr) gui->PointerLeft();
    return;
  }
  // Window-wide moves and releases are measured from the canvas's corner all the same.
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    if (gui != nullptr) gui->PointerMoved(points);
    if (!mouseTakenByGui)
      input.PushTouch(TouchPhase::Move,
                      InputSystem::FromTopLeft(CssToPixels(event.targetX, event.targetY)), 0);
    return;
  }
  if (event.button != 0) return;  // the main button is the finger
  const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
  if (!down && !mouseDown) return;  // a release of a press that began elsewhere on the page
  mouseDown = down;
  if (gui != nullptr) gui->PointerButton(points, down);
  const Vec2 pixels = InputSystem::FromTopLeft(CssToPixels(event.targetX, event.targetY));
  if (down) {
    mouseTakenByGui = gui != nullptr && gui->WantsPress(points);
    if (!mouseTakenByGui) input.PushTouch(TouchPhase::Down, pixels, 0);
    return;
  }
  if (mouseTakenByGui) {
    mouseTakenByGui = false;
    return;
  }
  input.PushTouch(TouchPhase::Up, pixels, 0);
}

int WebPlatform::OnKey(int type, const EmscriptenKeyboardEvent* event, void* self) {
  if (event->repeat) return EM_FALSE;  // auto-repeat is not a new press
  const KeyCode key = KeyFromName(event->key);
  if (key == KeyCode::None) return EM_FALSE;  // the page keeps keys the game has no use for
  Self(self).runtime.GetInput().PushKey(key, type == EMSCRIPTEN_EVENT_KEYDOWN);
  return EM_TRUE;
}

int WebPlatform::OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* self) {
  Self(self).SetPaused(event->hidden != 0);
  return EM_FALSE;
}

int WebPlatform::OnFocus(int type, const EmscriptenFocusEvent*, void* self) {
  Self(self).SetFocused(type == EMSCRIPTEN_EVENT_FOCUS);
  return EM_FALSE;
}

// Pause reaches the game at once, not at the next frame: a hidden page may get no more frames,
// and the game flushes its stored progress on pause.
void WebPlatform::SetPaused(bool pause) {
  if (pause == paused) return;
  paused = pause;
  runtime.GetScene().NotifyAppPause(pause);
  runtime.GetScene().DeliverAppEvents();
  Social::NotifyAppHidden(pause);
  lastFrameMs = -1.0;  // the hidden time is not a frame
}

void WebPlatform::SetFocused(bool focused) {
  if (!focused) {
    // Releases happen elsewhere now and never arrive: nothing stays held.
    runtime.GetInput().Reset();
    mouseDown = false;
    mouseTakenByGui = false;
    fingers.ReleaseAll();
  }
  runtime.GetScene().NotifyAppFocus(focused);
}

}  // namespace sr
